// Lets the GUI test program put components on the desktop under a bare X
// server (Xvfb without a window manager), as the tests do under CI.

#if defined(__linux__)

#include <dlfcn.h>
#include <initializer_list>

namespace
{
// Without a window manager the X server may not know the atoms that window
// managers define (WM_PROTOCOLS, WM_STATE, ...); the framework looks them up
// without creating them and then sets or reads window properties named by
// atom 0, which makes Xlib abort the program. Interning them first, as every
// window manager does, on a connection that stays open for the life of the
// process (so that the server cannot reset), lets desktop windows be created
// under a bare Xvfb. This serves every test of the GUI test program that puts
// a component on the desktop.
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        {
            using OpenDisplay = void* (*) (const char*);
            using InternAtom = unsigned long (*) (void*, const char*, int);
            auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
            auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

            if (openDisplay != nullptr && internAtom != nullptr)
                if (auto* display = openDisplay (nullptr))
                    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                        "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                        "_NET_WM_STATE_HIDDEN" })
                        internAtom (display, name, 0);
        }
    }
};

const WindowManagerAtoms windowManagerAtoms;

} // namespace

#endif
