// JUCE's X11 layer looks the window-manager atoms up without creating them,
// and then names WM_PROTOCOLS and WM_STATE as window properties. A virtual
// display without a window manager has never seen those names, so the first
// top-level window (an alert, a dialog, a desktop window) dies of an X error.
// Creating the names before the tests start gives JUCE the display that a
// window manager would have given it. The connection stays open for the
// process's life: a server that loses its last client resets and forgets
// every name.

#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>

namespace
{
struct BARE_DISPLAY_ATOMS
{
    BARE_DISPLAY_ATOMS()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        using OpenDisplay = void* (*)(const char*);
        using InternAtom = unsigned long (*)(void*, const char*, int);
        const auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
        const auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
        if (open == nullptr || intern == nullptr)
            return;
        if (void* display = open(nullptr))
            for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW",
                                     "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE"})
                intern(display, name, 0);
    }
};

const BARE_DISPLAY_ATOMS bareDisplayAtoms;
} // namespace
