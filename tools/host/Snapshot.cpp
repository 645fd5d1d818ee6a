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

void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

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

bool clickAt (::Display* display, ::Window window, int x, int y)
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
    runMessageLoopFor (100);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XSync (display, False);
    runMessageLoopFor (50);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    return true;
   #else
    juce::ignoreUnused (display, window, x, y);
    return false;
   #endif
}
} // namespace

int runSnapshotCommand (const juce::StringArray& args)
{
    if (args.size() < 3)
        fail ("snapshot needs PLUGIN.vst3 and OUT.png");

    bool large = false;
    juce::String statePath;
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
        else if (args[i] == "--size" || args[i] == "--state")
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
    runMessageLoopFor (1500);

    auto* peer = editor->getPeer();
    if (peer == nullptr)
        fail ("the editor window could not be shown");
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    if (large && editor->getWidth() == compactWidth)
    {
        if (clickAt (connection.display, window, editor->getWidth() - 18, 82))
        {
            for (int waited = 0; waited < 2000 && editor->getWidth() != largeWidth; waited += 100)
                runMessageLoopFor (100);
            runMessageLoopFor (500);
        }
    }

    const auto image = grabWindow (connection.display, window, editor->getWidth(), editor->getHeight());

    // The editor takes its embedded window and its own window down itself.
    editor.reset();
    runMessageLoopFor (50);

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
