// What each added instance of the plug-in costs a host that puts it on many
// tracks: the built .vst3 loaded through the framework's VST3 hosting (as
// tools/host does), N = 1, 8, 32, 64 instances in one process, each created,
// given a saved state, prepared and run for a few blocks as a host loading a
// project does. Prints, at each N, the resident memory and the heap in use,
// the time per instance of each loading step, and the slope (memory per added
// instance) between the counts.
//
// With an X display (Xvfb, say) and --editors, the editors of all instances
// are then opened at once and closed again, twice, and the memory is shown
// while they are open and after they closed.
//
// Usage: instance_scale_benchmark [PLUGIN.vst3] [--counts 1,8,32,64] [--state FILE]
//                                 [--editors] [--hold-at N]
// (--hold-at N waits for a line on stdin once N instances are loaded, so that
// a profiler or `ps` can look at the process.)

#include "../tools/host/HostCommon.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <vector>

#include <unistd.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerInstance = 8;

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

struct Memory
{
    double residentMB = 0.0;    // what the process holds in RAM
    double heapInUseMB = 0.0;   // what malloc has handed out and not got back
};

Memory measureMemory()
{
    // Freed heap goes back to the system first, so that resident memory
    // counts what is in use rather than what malloc keeps for later.
    malloc_trim (0);

    Memory memory;
    long pages = 0, resident = 0;

    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }

    memory.residentMB = (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
    const auto info = mallinfo2();
    memory.heapInUseMB = (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    return memory;
}

// One host track: the instance and the buffers its host hands it.
struct Track
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

struct StepTimes
{
    double create = 0.0, restore = 0.0, prepare = 0.0, process = 0.0;
    int count = 0;

    double total() const { return create + restore + prepare + process; }
};

// A playhead that plays at 120 bpm from the start, so that the pattern runs
// in the blocks each instance processes.
class PlayingHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeInSamples (samples);
        info.setPpqPosition ((double) samples / sampleRate * 2.0);
        return info;
    }

    juce::int64 samples = 0;
};

void addTrack (host::LoadedPlugin& plugin, const juce::MemoryBlock& state, PlayingHead& playHead,
               std::vector<Track>& tracks, StepTimes& times)
{
    Track track;

    auto start = Clock::now();
    track.instance = plugin.createInstance (sampleRate, blockSize);
    times.create += millisecondsSince (start);

    start = Clock::now();
    host::setComponentState (*track.instance, state);
    times.restore += millisecondsSince (start);

    start = Clock::now();
    track.instance->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    track.instance->prepareToPlay (sampleRate, blockSize);
    times.prepare += millisecondsSince (start);

    start = Clock::now();
    track.instance->setPlayHead (&playHead);
    track.buffer.setSize (2, blockSize);
    track.midi.ensureSize (256);
    for (int block = 0; block < blocksPerInstance; ++block)
    {
        track.midi.clear();
        track.instance->processBlock (track.buffer, track.midi);
    }
    times.process += millisecondsSince (start);

    ++times.count;
    tracks.push_back (std::move (track));
}

#if JUCE_LINUX
int ignoreXError (::Display*, XErrorEvent*) { return 0; }
#endif

// Opens every instance's editor on the desktop, lets the windows paint, and
// closes them again; prints the memory with the windows open and after.
void openAndCloseEditors (std::vector<Track>& tracks, const Memory& before)
{
   #if JUCE_LINUX
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::cout << "editors: skipped (no X display; set DISPLAY, e.g. to an Xvfb server)\n";
        return;
    }
    XSetErrorHandler (ignoreXError);

    // Window-manager atoms a bare X server lacks (see tools/host/Snapshot.cpp).
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                              "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS" })
        XInternAtom (display, name, False);
    XSync (display, False);
   #endif

    const auto runLoop = [] (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    };

    // Opens every editor, lets the windows paint, measures, closes them all
    // and measures again; returns the time per editor to open it.
    const auto openAndClose = [&] (Memory& open, Memory& closed)
    {
        std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors;
        const auto start = Clock::now();

        for (auto& track : tracks)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (track.instance->createEditorIfNeeded());
            if (editor == nullptr)
                continue;
            editor->setTopLeftPosition ((int) editors.size() % 8 * 20, (int) editors.size() % 8 * 20);
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);
            editors.push_back (std::move (editor));
        }

        const auto openMs = millisecondsSince (start);
        runLoop (2000);
        open = measureMemory();

        editors.clear();
        runLoop (1000);
        closed = measureMemory();
        return openMs / (double) juce::jmax<size_t> (1, tracks.size());
    };

    // The second round shows whether anything stays behind per opening.
    Memory open, closed, openAgain, closedAgain;
    const auto openMs = openAndClose (open, closed);
    openAndClose (openAgain, closedAgain);

    const auto n = (double) juce::jmax<size_t> (1, tracks.size());
    const auto row = [&] (const char* name, const Memory& m, const char* per)
    {
        std::printf ("  %-28s %8.1f MB %8.1f MB", name, m.residentMB, m.heapInUseMB);
        if (per != nullptr)
            std::printf ("  (%+.2f / %+.2f MB %s)", (m.residentMB - before.residentMB) / n,
                         (m.heapInUseMB - before.heapInUseMB) / n, per);
        std::printf ("\n");
    };

    std::printf ("\neditors of %d instances opened at once, twice (%.1f ms per editor to open)\n", (int) tracks.size(), openMs);
    std::printf ("  %-28s %11s %11s\n", "", "resident", "heap");
    row ("before opening", before, nullptr);
    row ("open", open, "per open editor");
    row ("closed", closed, "left per instance");
    row ("open again", openAgain, "per open editor");
    row ("closed again", closedAgain, "left per instance");

   #if JUCE_LINUX
    XCloseDisplay (display);
   #endif
}

juce::String defaultBundle()
{
    return VELMARINO_BENCHMARK_BUNDLE;
}

int run (const juce::StringArray& args)
{
    juce::String bundle = defaultBundle(), statePath;
    std::vector<int> counts { 1, 8, 32, 64 };
    bool editors = false;
    int holdAt = -1;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto value = [&]
        {
            if (i + 1 >= args.size())
                host::fail ("option " + arg + " needs a value");
            return args[++i];
        };

        if (arg == "--counts")
        {
            counts.clear();
            for (const auto& text : juce::StringArray::fromTokens (value(), ",", {}))
                counts.push_back ((int) host::parseInteger ("--counts", text));
            std::sort (counts.begin(), counts.end());
            if (counts.empty() || counts.front() < 1)
                host::fail ("--counts needs counts of at least 1");
        }
        else if (arg == "--state")   statePath = value();
        else if (arg == "--editors") editors = true;
        else if (arg == "--hold-at") holdAt = (int) host::parseInteger ("--hold-at", value());
        else if (arg.startsWith ("--")) host::fail ("unknown option " + arg);
        else bundle = arg;
    }

    const auto baseline = measureMemory();
    host::LoadedPlugin plugin (bundle);
    PlayingHead playHead;

    // The state every track restores: the one given, or a fresh instance's.
    // Every parameter the plug-in lists costs memory in both the plug-in and
    // the host, so their number is printed with the figures.
    juce::MemoryBlock state;
    int numParameters = 0;
    {
        auto first = plugin.createInstance (sampleRate, blockSize);
        numParameters = first->getParameters().size();
        state = statePath.isNotEmpty() ? host::readFileOrFail (statePath, "state file")
                                       : host::getComponentState (*first);
    }

    std::vector<Track> tracks;
    tracks.reserve ((size_t) counts.back());

    std::printf ("%s: %d host-visible parameters per instance\n%d-sample blocks at %.0f Hz, %d blocks per instance; state of %d bytes\n",
                 plugin.getDescription().name.toRawUTF8(), numParameters, blockSize, sampleRate, blocksPerInstance, (int) state.getSize());
    std::printf ("framework and bundle loaded: %.1f MB resident (%.1f MB before), %.1f MB heap\n\n",
                 measureMemory().residentMB, baseline.residentMB, measureMemory().heapInUseMB);
    std::printf ("%5s %10s %10s %12s %12s | %s\n", "N", "resident", "heap", "MB/added res", "MB/added heap",
                 "ms per added instance: create + restore + prepare + process = total");

    Memory first {}, previous {};
    int previousCount = 0;

    for (const auto count : counts)
    {
        StepTimes times;
        while ((int) tracks.size() < count)
            addTrack (plugin, state, playHead, tracks, times);

        const auto memory = measureMemory();
        const auto added = count - previousCount;

        if (previousCount == 0)
        {
            first = memory;
            std::printf ("%5d %7.1f MB %7.1f MB %12s %12s |", count, memory.residentMB, memory.heapInUseMB, "-", "-");
        }
        else
        {
            std::printf ("%5d %7.1f MB %7.1f MB %12.3f %12.3f |", count, memory.residentMB, memory.heapInUseMB,
                         (memory.residentMB - previous.residentMB) / added, (memory.heapInUseMB - previous.heapInUseMB) / added);
        }

        const auto perInstance = [&] (double ms) { return ms / juce::jmax (1, times.count); };
        std::printf (" %.2f + %.2f + %.2f + %.2f = %.2f\n", perInstance (times.create), perInstance (times.restore),
                     perInstance (times.prepare), perInstance (times.process), perInstance (times.total()));

        previous = memory;
        previousCount = count;

        if (count == holdAt)
        {
            std::printf ("holding with %d instances (pid %d); press Enter to go on\n", count, (int) getpid());
            std::fflush (stdout);
            std::string line;
            std::getline (std::cin, line);
        }
    }

    if (counts.size() > 1)
    {
        const auto span = (double) (counts.back() - counts.front());
        std::printf ("\nslope %d..%d: %.3f MB resident, %.3f MB heap per added instance\n", counts.front(), counts.back(),
                     (previous.residentMB - first.residentMB) / span, (previous.heapInUseMB - first.heapInUseMB) / span);
    }

    if (editors)
        openAndCloseEditors (tracks, measureMemory());

    for (auto& track : tracks)
        track.instance->releaseResources();
    tracks.clear();
    std::fflush (stdout);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        try
        {
            result = run (args);
        }
        catch (const std::exception& error)
        {
            std::cerr << "instance_scale_benchmark: error: " << error.what() << std::endl;
        }
    }
    return result;
}
