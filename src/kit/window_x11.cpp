// Xlib's own handlers end the process from inside whichever call met the
// error, in the middle of a frame, and its exit then runs destructors that
// call into the display again. The window destroyed by another program
// becomes a close instead, and other failed requests are reported and
// passed over.
#include "kit/window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "kit/system.h"

namespace kit {

namespace {

std::atomic<unsigned long> g_window{0};
std::atomic<bool> g_windowLost{false};
std::atomic<int> g_errorsReported{0};
constexpr int kErrorsReported = 8;

int OnError(Display*, XErrorEvent* e) {
    const unsigned long window = g_window.load();
    if (window != 0 && e->resourceid == window && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
        if (!g_windowLost.exchange(true)) LogToStderr("kit: the window was destroyed by another program; the game closes");
        return 0;
    }
    if (g_errorsReported.fetch_add(1) < kErrorsReported) {
        char what[96];
        std::snprintf(what, sizeof what, "kit: the display refused a request (error %d, request %d); passed over",
                      static_cast<int>(e->error_code), static_cast<int>(e->request_code));
        LogToStderr(what);
    }
    return 0;
}

// Nothing can be shown or asked any more, and destructors would call into
// the dead connection again, so the process ends here. Every file the
// engine writes goes to a temporary first and replaces the old one by a
// rename, so an end in the middle of a write leaves the old file whole.
int OnConnectionLost(Display*) {
    LogToStderr("kit: the connection to the display was lost; the game ends");
    std::fflush(nullptr);
    std::_Exit(1);
}

Display* X11Display(SDL_Window* window, unsigned long* id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    if (id != nullptr) *id = static_cast<unsigned long>(info.info.x11.window);
    return info.info.x11.display;
}

}  // namespace

void WatchXWindow(SDL_Window* window) {
    unsigned long id = 0;
    if (X11Display(window, &id) == nullptr) return;
    g_window = id;
    g_windowLost = false;
    XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnConnectionLost);
}

void SettleXErrors(SDL_Window* window) {
    // SDL puts Xlib's own handler back as its video ends.
    if (Display* display = X11Display(window, nullptr)) XSync(display, False);
}

bool XWindowLost() { return g_windowLost.load(); }

void ForgetXWindow() { g_window = 0; }

}  // namespace kit
