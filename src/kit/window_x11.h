// The SDL backend's watch over its X11 window (nothing on other displays).
#pragma once

struct SDL_Window;

namespace kit {

// Takes over Xlib's error handlers for the window's display: the window
// destroyed by another program is noted, other failed requests are
// reported and passed over, and a lost connection ends the process.
void WatchXWindow(SDL_Window* window);
// The errors of the requests sent so far are taken in now, while the
// handlers above are still in place.
void SettleXErrors(SDL_Window* window);
// True once another program destroyed the watched window.
bool XWindowLost();
void ForgetXWindow();

}  // namespace kit
