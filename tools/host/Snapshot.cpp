// The snapshot command: opens the plug-in's editor in a window of the host and
// writes what the X server shows of it as a PNG.
//
// The editor is the plug-in's own X window embedded into the host's window, so
// the host's component tree does not contain it and cannot paint it: the
// pixels are read back from the X server instead. For the same reason the
// host cannot look into the editor's components; the size toggle of the large
// layout is clicked at its place in the compact window (a 16 x 16 button
// 26 pixels from the right edge, 74 from the top), through the XTest extension
// like a real pointer, and the command checks that the window grew.

#include "Snapshot.h"

#include <cmath>
#include <iostream>

#if JUCE_LINUX

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#if VELMARINO_HOST_HAS_XTEST
 #include <X11/extensions/XTest.h>
#endif

namespace host
{
namespace
{
constexpr int compactWidth = 700;
constexpr int largeWidth = 839;

struct DisplayConnection
{
    DisplayConnection() : display (XOpenDisplay (nullptr)) {}
    ~DisplayConnection() { if (display != nullptr) XCloseDisplay (display); }

    ::Display* display;

    JUCE_DECLARE_NON_COPYABLE (DisplayConnection)
};

// Xlib's default handler ends the process on any protocol error, for example
// one caused by a window that went away while the plug-in still used it. A
// snapshot should rather go on; failures that matter show up as a missing
// window or image, which are reported.
int ignoreXError (::Display*, XErrorEvent*) { return 0; }

// Runs the framework's message loop while the editor is on screen.
//
// The framework (the host's copy and the plug-in's) dispatches X events when
// its X connection's socket becomes readable. Any Xlib call that waits for a
// reply, such as the check for finished shared-memory paints, moves whatever
// events have arrived into Xlib's own queue, and these then wait until more
// data arrives on the socket. On a bare X server nothing else arrives: no
// window manager, no pointer. JUCE 8's XEmbedComponent maps the window it
// gives the plug-in only once it has handled the event announcing the
// plug-in's window, so a stuck event leaves the editor unpainted (JUCE 7
// mapped that window unconditionally). Between short slices of the loop, an
// empty client message to every window of the editor lets each connection
// that owns one of them wake up and drain its queue.
class EditorMessageLoop
{
public:
    EditorMessageLoop (::Display* d, ::Window w)
        : display (d), window (w), wakeAtom (XInternAtom (d, "VELMARINO_HOST_WAKE", False)) {}

    void runFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        for (auto now = juce::Time::getMillisecondCounter(); now < end; now = juce::Time::getMillisecondCounter())
        {
            wake (window);
            XFlush (display);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmin (sliceMilliseconds, (int) (end - now)));
        }
    }

private:
    static constexpr int sliceMilliseconds = 20;

    // XSendEvent with an empty mask delivers to the client that created the
    // window; the framework ignores client messages it does not know.
    void wake (::Window target)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = wakeAtom;
        event.xclient.format = 32;
        XSendEvent (display, target, False, NoEventMask, &event);

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;
        if (XQueryTree (display, target, &root, &parent, &children, &numChildren) == 0)
            return;

        for (unsigned int i = 0; i < numChildren; ++i)
            wake (children[i]);

        if (children != nullptr)
            XFree (children);
    }

    ::Display* display;
    ::Window window;
    ::Atom wakeAtom;

    JUCE_DECLARE_NON_COPYABLE (EditorMessageLoop)
};

// Reads the window's pixels (its children included) from the X server.
juce::Image grabWindow (::Display* display, ::Window window, int width, int height)
{
    XSync (display, False);
    auto* image = XGetImage (display, window, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        fail ("cannot read the editor's pixels from the X server");

    juce::Image result (juce::Image::RGB, width, height, false);
    {
        juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

        const auto channel = [] (unsigned long pixel, unsigned long mask) -> juce::uint8
        {
            if (mask == 0)
                return 0;
            int shift = 0;
            while (((mask >> shift) & 1) == 0)
                ++shift;
            const auto maximum = mask >> shift;
            return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
        };

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                pixels.setPixelColour (x, y, juce::Colour (channel (pixel, image->red_mask),
                                                           channel (pixel, image->green_mask),
                                                           channel (pixel, image->blue_mask)));
            }
    }

    XDestroyImage (image);
    return result;
}

// The host plays one block from `beat` (120 bpm, 48 kHz), as a DAW does with
// its transport rolling, so that the editor follows the play position on its
// own timer.
void playOneBlockAt (juce::AudioPluginInstance& instance, double beat)
{
    struct PlayingHead final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return position; }
        PositionInfo position;
    } head;

    constexpr double sampleRate = 48000.0, bpm = 120.0;
    constexpr int blockSize = 512;

    head.position.setBpm (bpm);
    head.position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    head.position.setPpqPosition (beat);
    head.position.setPpqPositionOfLastBarStart (std::floor (beat / 4.0) * 4.0);
    head.position.setTimeInSamples ((juce::int64) std::llround (beat * 60.0 / bpm * sampleRate));
    head.position.setTimeInSeconds (beat * 60.0 / bpm);
    head.position.setIsPlaying (true);

    instance.prepareToPlay (sampleRate, blockSize);
    instance.setPlayHead (&head);

    juce::AudioBuffer<float> buffer (juce::jmax (1, instance.getTotalNumOutputChannels(), instance.getTotalNumInputChannels()), blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);

    instance.setPlayHead (nullptr);
}

bool clickAt (::Display* display, ::Window window, EditorMessageLoop& loop, int x, int y)
{
   #if VELMARINO_HOST_HAS_XTEST
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        return false;

    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);

    XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
    XSync (display, False);
    loop.runFor (100);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XSync (display, False);
    loop.runFor (50);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    return true;
   #else
    juce::ignoreUnused (display, window, loop, x, y);
    return false;
   #endif
}
} // namespace

int runSnapshotCommand (const juce::StringArray& args)
{
    if (args.size() < 3)
        fail ("snapshot needs PLUGIN.vst3 and OUT.png");

    bool large = false;
    juce::Optional<double> playingAt;
    juce::String statePath, holdPath, savedStatePath;
    for (int i = 3; i < args.size(); ++i)
    {
        if (args[i] == "--size" && i + 1 < args.size())
        {
            const auto size = args[++i];
            if (size == "large")        large = true;
            else if (size == "compact") large = false;
            else fail ("bad value for --size: '" + size + "' (compact or large)");
        }
        else if (args[i] == "--state" && i + 1 < args.size())
            statePath = args[++i];
        else if (args[i] == "--hold-until" && i + 1 < args.size())
            holdPath = args[++i];
        else if (args[i] == "--save-state" && i + 1 < args.size())
            savedStatePath = args[++i];
        else if (args[i] == "--playing-at" && i + 1 < args.size())
        {
            playingAt = parseDouble ("--playing-at", args[++i]);
            if (*playingAt < 0.0)
                fail ("bad value for --playing-at: " + args[i] + " (a beat at or after 0)");
        }
        else if (args[i] == "--size" || args[i] == "--state" || args[i] == "--hold-until" || args[i] == "--save-state"
                 || args[i] == "--playing-at")
            fail ("option " + args[i] + " needs a value");
        else
            fail ("unknown snapshot option " + args[i]);
    }

    juce::MemoryBlock restoredState;
    if (statePath.isNotEmpty())
        restoredState = readFileOrFail (statePath, "state file");

    const auto outputPath = args[2];
    auto out = openOutputOrFail (outputPath, "PNG file");

    DisplayConnection connection;
    if (connection.display == nullptr)
        fail ("snapshot needs an X display (set DISPLAY, for example to an Xvfb server)");

    XSetErrorHandler (ignoreXError);

    // The framework sets window-type properties through atoms it only looks
    // up; on a bare X server (Xvfb without a window manager) some are missing
    // and it would send a property change with atom 0, which is a fatal X
    // error. Creating them first keeps every such lookup valid.
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                              "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS" })
        XInternAtom (connection.display, name, False);
    XSync (connection.display, False);

    LoadedPlugin plugin (args[1]);
    auto instance = plugin.createInstance (48000.0, 512);

    if (statePath.isNotEmpty())
        setComponentState (*instance, restoredState);

    if (! instance->hasEditor())
        fail ("the plug-in has no editor");

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    if (editor == nullptr)
        fail ("the plug-in did not open its editor");

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);

    auto* peer = editor->getPeer();
    if (peer == nullptr)
        fail ("the editor window could not be shown");
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    EditorMessageLoop loop (connection.display, window);
    loop.runFor (1500);

    if (large && editor->getWidth() == compactWidth)
    {
        if (clickAt (connection.display, window, loop, editor->getWidth() - 18, 82))
        {
            for (int waited = 0; waited < 2000 && editor->getWidth() != largeWidth; waited += 100)
                loop.runFor (100);
            loop.runFor (500);
        }
    }

    // Held open for another X client (a drag source, say) to use the editor:
    // the window's id goes to stdout, then the loop runs until the hold file
    // appears (at most a minute).
    if (holdPath.isNotEmpty())
    {
        const auto holdFile = fileFromArgument (holdPath);
        std::cout << "editor window 0x" << juce::String::toHexString ((juce::int64) window) << std::endl;

        for (int waited = 0; waited < 60000 && ! holdFile.exists(); waited += 50)
            loop.runFor (50);

        loop.runFor (300);
    }

    if (playingAt.hasValue())
    {
        playOneBlockAt (*instance, *playingAt);
        loop.runFor (600);
    }

    const auto image = grabWindow (connection.display, window, editor->getWidth(), editor->getHeight());

    if (playingAt.hasValue())
        instance->releaseResources();

    if (savedStatePath.isNotEmpty())
    {
        const auto state = getComponentState (*instance);
        auto stateOut = openOutputOrFail (savedStatePath, "state file");
        const auto written = stateOut->write (state.getData(), state.getSize());
        stateOut->flush();
        if (! written || stateOut->getStatus().failed())
            fail ("cannot write state file " + savedStatePath);
    }

    // The editor takes its embedded window and its own window down itself.
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, *out))
        fail ("cannot write PNG file " + outputPath);
    out->flush();
    if (out->getStatus().failed())
        fail ("cannot write PNG file " + outputPath);

    std::cout << fileFromArgument (outputPath).getFullPathName() << " " << image.getWidth() << "x" << image.getHeight() << std::endl;
    return 0;
}
} // namespace host

#else

namespace host
{
// Reading the editor's pixels back needs an X server; elsewhere the command
// says so and fails.
int runSnapshotCommand (const juce::StringArray&)
{
    std::cerr << "snapshot: needs an X11 display; not available on this platform" << std::endl;
    return 1;
}
} // namespace host

#endif
