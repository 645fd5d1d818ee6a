// The built Velmarino.clap as a CLAP host sees it before it plays anything:
// its entry, factory and descriptor, the note and audio ports it offers, its
// GUI in a window of the host's, and an entry that a host initialises, uses
// and deinitialises more than once in one process.
//
// The file is loaded as a host loads it (dlopen / LoadLibrary), through the
// CLAP C API alone. Its path is the test program's first argument (a Linux
// path is handed over unchanged to a Windows build running under wine, whose
// Z: drive maps the Linux root).

#include <clap/clap.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#if defined(_WIN32)
 #include <windows.h>
 #include <psapi.h>
 #include <tlhelp32.h>
#else
 #include <dirent.h>
 #include <dlfcn.h>
 #include <malloc.h>
 #include <X11/Xlib.h>
#endif

namespace
{
std::string clapPath;

constexpr const char* expectedId = "com.quenbar.velmarino";

// The loaded library: opened once for the whole program, as a host keeps a
// plug-in's library open across its instances.
class Library
{
public:
    static Library& get()
    {
        static Library library;
        return library;
    }

    const clap_plugin_entry* entry() const { return entryPoint; }

private:
    Library()
    {
       #if defined(_WIN32)
        auto path = clapPath;
        if (! path.empty() && path[0] == '/')
        {
            for (auto& c : path)
                if (c == '/')
                    c = '\\';
            path = "Z:" + path;
        }
        handle = LoadLibraryA (path.c_str());
        entryPoint = handle != nullptr ? reinterpret_cast<const clap_plugin_entry*> (GetProcAddress (handle, "clap_entry")) : nullptr;
       #else
        handle = dlopen (clapPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        entryPoint = handle != nullptr ? static_cast<const clap_plugin_entry*> (dlsym (handle, "clap_entry")) : nullptr;
       #endif
    }

   #if defined(_WIN32)
    HMODULE handle = nullptr;
   #else
    void* handle = nullptr;
   #endif
    const clap_plugin_entry* entryPoint = nullptr;
};

// A host that offers the plug-in no extensions: everything checked here must
// work without any.
const clap_host bareHost {
    CLAP_VERSION, nullptr, "Velmarino descriptor test", "Quenbar", "", "1.0.0",
    [] (const clap_host*, const char*) -> const void* { return nullptr; },
    [] (const clap_host*) {},
    [] (const clap_host*) {},
    [] (const clap_host*) {}
};

// The entry initialised for one test, and deinitialised after it.
class ClapEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        entry = Library::get().entry();
        ASSERT_NE (entry, nullptr) << "no clap_entry in " << clapPath;
        ASSERT_TRUE (entry->init (clapPath.c_str()));
        factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
        ASSERT_NE (factory, nullptr);
    }

    void TearDown() override
    {
        for (auto* plugin : plugins)
            plugin->destroy (plugin);
        if (entry != nullptr)
            entry->deinit();
    }

    const clap_plugin* createInitialised()
    {
        const auto* plugin = factory->create_plugin (factory, &bareHost, expectedId);
        if (plugin == nullptr)
            return nullptr;
        plugins.push_back (plugin);
        return plugin->init (plugin) ? plugin : nullptr;
    }

    template <typename Extension>
    static const Extension* extension (const clap_plugin* plugin, const char* id)
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;
    std::vector<const clap_plugin*> plugins;
};

TEST_F (ClapEntry, OffersOnePluginWithItsIdentity)
{
    EXPECT_TRUE (clap_version_is_compatible (entry->clap_version));
    EXPECT_EQ (entry->get_factory ("no.such.factory"), nullptr);
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);

    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_STREQ (descriptor->id, expectedId);
    EXPECT_STREQ (descriptor->name, "Velmarino");
    EXPECT_STREQ (descriptor->vendor, "Quenbar");
    EXPECT_STREQ (descriptor->version, VELMARINO_PLUGIN_VERSION);

    std::set<std::string> features;
    for (auto* const* feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
        features.insert (*feature);
    EXPECT_EQ (features, (std::set<std::string> { CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER }));
}

TEST_F (ClapEntry, CreatesOnlyItsOwnId)
{
    EXPECT_EQ (factory->create_plugin (factory, &bareHost, "com.quenbar.something-else"), nullptr);
    EXPECT_NE (createInitialised(), nullptr);
}

TEST_F (ClapEntry, TakesNotesInBothDialectsOnOneInputAndHasNoNoteOutput)
{
    const auto* plugin = createInitialised();
    ASSERT_NE (plugin, nullptr);
    const auto* notePorts = extension<clap_plugin_note_ports> (plugin, CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notePorts, nullptr);

    ASSERT_EQ (notePorts->count (plugin, true), 1u);
    EXPECT_EQ (notePorts->count (plugin, false), 0u);

    clap_note_port_info info {};
    ASSERT_TRUE (notePorts->get (plugin, 0, true, &info));
    EXPECT_NE (info.supported_dialects & CLAP_NOTE_DIALECT_CLAP, 0u);
    EXPECT_NE (info.supported_dialects & CLAP_NOTE_DIALECT_MIDI, 0u);
    EXPECT_NE (info.preferred_dialect & info.supported_dialects, 0u);
}

TEST_F (ClapEntry, HasOneStereoOutputAndNoAudioInput)
{
    const auto* plugin = createInitialised();
    ASSERT_NE (plugin, nullptr);
    const auto* audioPorts = extension<clap_plugin_audio_ports> (plugin, CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (audioPorts, nullptr);

    EXPECT_EQ (audioPorts->count (plugin, true), 0u);
    ASSERT_EQ (audioPorts->count (plugin, false), 1u);

    clap_audio_port_info info {};
    ASSERT_TRUE (audioPorts->get (plugin, 0, false, &info));
    EXPECT_EQ (info.channel_count, 2u);
    ASSERT_NE (info.port_type, nullptr);
    EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
    EXPECT_NE (info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
}

TEST_F (ClapEntry, OffersStateAndAnEmbeddableGui)
{
    const auto* plugin = createInitialised();
    ASSERT_NE (plugin, nullptr);
    EXPECT_NE (extension<clap_plugin_state> (plugin, CLAP_EXT_STATE), nullptr);

    const auto* gui = extension<clap_plugin_gui> (plugin, CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
   #if defined(_WIN32)
    EXPECT_TRUE (gui->is_api_supported (plugin, CLAP_WINDOW_API_WIN32, false));
   #else
    EXPECT_TRUE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false));
   #endif
}

//==============================================================================
// One 512-sample block through an active, processing plug-in: the given
// transport (or none) and input events; returns the left channel.
constexpr uint32_t blockSize = 512;

const clap_input_events noEvents {
    nullptr,
    [] (const clap_input_events*) -> uint32_t { return 0; },
    [] (const clap_input_events*, uint32_t) -> const clap_event_header* { return nullptr; }
};

std::vector<float> processOneBlock (const clap_plugin* plugin, const clap_event_transport* transport,
                                    const clap_input_events& events)
{
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };
    clap_audio_buffer output {};
    output.data32 = channels;
    output.channel_count = 2;

    clap_output_events discarded {};
    discarded.try_push = [] (const clap_output_events*, const clap_event_header*) { return true; };

    clap_process process {};
    process.frames_count = blockSize;
    process.transport = transport;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = &events;
    process.out_events = &discarded;
    EXPECT_NE (plugin->process (plugin, &process), CLAP_PROCESS_ERROR);
    return left;
}

//==============================================================================
// The editor in a window of the host's: it appears as a child of that window
// at the plug-in's size, and goes when the GUI is destroyed.
#if defined(_WIN32)
// A top-level window of the host's, as a DAW gives a plug-in's editor.
HWND createHostWindow()
{
    return CreateWindowExA (0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 600,
                            nullptr, nullptr, GetModuleHandleA (nullptr), nullptr);
}

clap_window asClapWindow (HWND parent)
{
    clap_window window {};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent;
    return window;
}

int countChildWindows (HWND parent)
{
    int count = 0;
    EnumChildWindows (parent, [] (HWND, LPARAM counter) { ++*reinterpret_cast<int*> (counter); return TRUE; },
                      reinterpret_cast<LPARAM> (&count));
    return count;
}

TEST_F (ClapEntry, ItsGuiLivesInTheHostsWindow)
{
    const auto* plugin = createInitialised();
    ASSERT_NE (plugin, nullptr);
    const auto* gui = extension<clap_plugin_gui> (plugin, CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);

    const auto parent = createHostWindow();
    ASSERT_NE (parent, nullptr);

    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_WIN32, false));
    uint32_t width = 0, height = 0;
    EXPECT_TRUE (gui->get_size (plugin, &width, &height));
    EXPECT_EQ (width, 700u);
    EXPECT_EQ (height, 500u);

    const auto window = asClapWindow (parent);
    EXPECT_TRUE (gui->set_parent (plugin, &window));
    EXPECT_TRUE (gui->show (plugin));
    EXPECT_GT (countChildWindows (parent), 0);

    gui->destroy (plugin);
    EXPECT_EQ (countChildWindows (parent), 0);
    DestroyWindow (parent);
}

// The window's pixels as the screen shows them (0x00RRGGBB, row by row).
std::vector<uint32_t> capture (HWND window, int width, int height)
{
    const auto screen = GetDC (window);
    const auto memory = CreateCompatibleDC (screen);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;   // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const auto bitmap = CreateDIBSection (memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const auto previous = SelectObject (memory, bitmap);
    BitBlt (memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    std::vector<uint32_t> pixels (static_cast<const uint32_t*> (bits), static_cast<const uint32_t*> (bits) + width * height);
    SelectObject (memory, previous);
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (window, screen);
    return pixels;
}

// The plug-in's window lives on this thread: its messages (paints, timers)
// arrive as the host's message loop dispatches them.
void runMessageLoop (DWORD milliseconds)
{
    const auto end = GetTickCount() + milliseconds;
    while (GetTickCount() < end)
    {
        MSG message;
        while (PeekMessageA (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageA (&message);
        }
        Sleep (10);
    }
}

// The column of the grid holding the most play-cursor pixels (bright yellow).
int cursorColumn (const std::vector<uint32_t>& pixels, int width)
{
    std::vector<int> counts ((size_t) width, 0);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const auto r = (pixels[i] >> 16) & 0xff, g = (pixels[i] >> 8) & 0xff, b = pixels[i] & 0xff;
        if (r > 200 && g > 200 && b < 80 && (int) (i % (size_t) width) < 560 && (int) (i / (size_t) width) < 390)
            ++counts[i % (size_t) width];
    }
    const auto best = std::max_element (counts.begin(), counts.end());
    return *best > 0 ? (int) (best - counts.begin()) : -1;
}

// With the host's transport rolling, the editor follows the play position on
// its own timer, driven by the host's message loop: the cursor moves to the
// step being played (beat 3.5 is step 14, 278 pixels from the window's left
// edge in the compact window).
TEST_F (ClapEntry, ItsGuiPaintsAndFollowsThePlayPosition)
{
    const auto* plugin = createInitialised();
    ASSERT_NE (plugin, nullptr);
    const auto* gui = extension<clap_plugin_gui> (plugin, CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);

    const auto parent = createHostWindow();
    ASSERT_NE (parent, nullptr);
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_WIN32, false));
    const auto window = asClapWindow (parent);
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    gui->show (plugin);
    runMessageLoop (1500);

    const auto editorWindow = GetWindow (parent, GW_CHILD);
    ASSERT_NE (editorWindow, nullptr);
    const auto stopped = capture (editorWindow, 700, 500);
    EXPECT_GT (std::set<uint32_t> (stopped.begin(), stopped.end()).size(), 20u) << "the editor paints itself";

    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, blockSize));
    ASSERT_TRUE (plugin->start_processing (plugin));
    clap_event_transport transport {};
    transport.header = { sizeof (clap_event_transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE
                    | CLAP_TRANSPORT_IS_PLAYING;
    transport.tempo = 120.0;
    transport.song_pos_beats = (clap_beattime) (3.5 * (double) CLAP_BEATTIME_FACTOR);
    transport.tsig_num = 4;
    transport.tsig_denom = 4;
    processOneBlock (plugin, &transport, noEvents);
    runMessageLoop (1000);

    // The framework's Windows windows hand their repaints to the system at the
    // display's vertical blank, which wine on a virtual X server never
    // reports; the window system's own repaint (as after the host window was
    // covered) shows what the editor holds now.
    InvalidateRect (editorWindow, nullptr, FALSE);
    runMessageLoop (300);

    const auto playing = capture (editorWindow, 700, 500);
    const auto column = cursorColumn (playing, 700);
    EXPECT_NEAR (column, 278, 1) << "the play cursor's column; it stood at " << cursorColumn (stopped, 700);

    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    gui->destroy (plugin);
    DestroyWindow (parent);
}
#else
int countChildWindows (Display* display, Window parent)
{
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;
    XSync (display, False);
    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) == 0)
        return -1;
    if (children != nullptr)
        XFree (children);
    return (int) count;
}

TEST_F (ClapEntry, ItsGuiLivesInTheHostsWindow)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "needs an X display";

    // The framework only looks up the window-manager atoms it sets; on a bare
    // X server (no window manager) they must exist first, as a desktop makes them.
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                              "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS" })
        XInternAtom (display, name, False);

    const auto* plugin = createInitialised();
    ASSERT_NE (plugin, nullptr);
    const auto* gui = extension<clap_plugin_gui> (plugin, CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);

    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 900, 600, 0, 0, 0);
    XMapWindow (display, parent);
    XSync (display, False);   // the plug-in's own connection must find the window

    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    uint32_t width = 0, height = 0;
    EXPECT_TRUE (gui->get_size (plugin, &width, &height));
    EXPECT_EQ (width, 700u);
    EXPECT_EQ (height, 500u);

    clap_window window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    EXPECT_TRUE (gui->set_parent (plugin, &window));
    EXPECT_TRUE (gui->show (plugin));
    EXPECT_EQ (countChildWindows (display, parent), 1);

    gui->destroy (plugin);
    EXPECT_EQ (countChildWindows (display, parent), 0);

    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}
#endif

//==============================================================================
// A host may initialise an entry, use it and deinitialise it, and do so again
// in the same process (rescanning, say). Each round creates an instance,
// plays a block and destroys it; after a few rounds, further rounds leave
// no thread and no memory behind.
#if defined(_WIN32)
int countThreads()
{
    const auto process = GetCurrentProcessId();
    const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread {};
    thread.dwSize = sizeof (thread);
    int count = 0;
    for (auto more = Thread32First (snapshot, &thread); more; more = Thread32Next (snapshot, &thread))
        if (thread.th32OwnerProcessID == process)
            ++count;
    CloseHandle (snapshot);
    return count;
}
// The working set: the heap as well as pages of code touched for the first
// time, which warm-up rounds take in.
std::size_t memoryInUse()
{
    PROCESS_MEMORY_COUNTERS counters {};
    counters.cb = sizeof (counters);
    return K32GetProcessMemoryInfo (GetCurrentProcess(), &counters, sizeof (counters)) ? counters.WorkingSetSize : 0;
}
#else
// The heap in use, small blocks and mapped large ones.
std::size_t memoryInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

int countThreads()
{
    int count = 0;
    if (auto* tasks = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (tasks))
            if (entry->d_name[0] != '.')
                ++count;
        closedir (tasks);
    }
    return count;
}
#endif

void playOneRound (const clap_plugin_entry& entry)
{
    ASSERT_TRUE (entry.init (clapPath.c_str()));
    const auto* factory = static_cast<const clap_plugin_factory*> (entry.get_factory (CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE (factory, nullptr);

    const auto* plugin = factory->create_plugin (factory, &bareHost, expectedId);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->init (plugin));
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, blockSize));
    ASSERT_TRUE (plugin->start_processing (plugin));

    const clap_event_note noteOn { { sizeof (clap_event_note), 10, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0 },
                                   -1, 0, 0, 60, 0.8 };
    clap_input_events events {};
    events.ctx = const_cast<clap_event_note*> (&noteOn);
    events.size = [] (const clap_input_events*) -> uint32_t { return 1; };
    events.get = [] (const clap_input_events* list, uint32_t) { return static_cast<const clap_event_header*> (list->ctx); };

    const auto left = processOneBlock (plugin, nullptr, events);
    bool sounded = false;
    for (const auto sample : left)
        sounded = sounded || sample != 0.0f;
    EXPECT_TRUE (sounded) << "a host note through the synthesiser";

    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    plugin->destroy (plugin);
    entry.deinit();
}

TEST (ClapEntryLifetime, InitialisesAndDeinitialisesAgainInOneProcess)
{
    const auto* entry = Library::get().entry();
    ASSERT_NE (entry, nullptr);

    // The first rounds load what stays for the process's life (the
    // framework's singletons, code paged in, a thread the system keeps for
    // the process); later rounds must not add to it.
    constexpr int warmUpRounds = 3, laterRounds = 10;
    for (int round = 0; round < warmUpRounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round + 1));
        playOneRound (*entry);
    }

    const auto threadsAfterWarmUp = countThreads();
    const auto memoryAfterWarmUp = memoryInUse();
    for (int round = 0; round < laterRounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (warmUpRounds + round + 1));
        playOneRound (*entry);
        EXPECT_EQ (countThreads(), threadsAfterWarmUp);
    }

    const auto growth = (double) memoryInUse() - (double) memoryAfterWarmUp;
    printf ("memory in use after %d more rounds: %+.0f KiB\n", laterRounds, growth / 1024.0);
   #if defined(_WIN32)
    constexpr double allowedGrowth = 1024.0 * 1024.0;   // the working set moves with wine's own bookkeeping
   #else
    constexpr double allowedGrowth = 64.0 * 1024.0;
   #endif
    EXPECT_LT (growth, allowedGrowth) << "memory stays behind round after round";
}
} // namespace

// usage: velmarino_clap_tests PATH/Velmarino.clap [gtest options]
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (argc >= 2)
        clapPath = argv[1];

    return RUN_ALL_TESTS();
}
