#include "platform/sdl/desktop.h"

// X11's headers define words such as None and Status; they stay in this file.
#include <SDL2/SDL_syswm.h>

#include <filesystem>

namespace engine::sdl {

bool windowManagerTakesFullscreen(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        // A window manager that follows the desktop conventions names its own
        // window on the root; full screen is one of the requests it handles.
        Display* display = info.info.x11.display;
        Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == None) return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        bool named =
            XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                               &type, &format, &count, &left, &data) == Success &&
            type == XA_WINDOW && count == 1;
        if (data) XFree(data);
        return named;
    }
#endif
    return true;
}

bool mayHaveGpu() {
#if defined(__linux__)
    std::error_code ec;
    for (const char* node : {"/dev/dri", "/dev/nvidiactl"})
        if (std::filesystem::exists(node, ec)) return true;
    return false;
#else
    return true;
#endif
}

}  // namespace engine::sdl
