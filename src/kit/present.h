// Showing the back buffer: scaled into the window with its aspect kept
// (letterbox), at the output's own resolution, paced to the display.
#pragma once

namespace kit {

// Shows the back buffer and returns at the display's next refresh: by vsync
// where the system honours it, else by sleeping to the next tick of the
// refresh rate (headless: the virtual clock moves to that tick). A frame
// that did not change since the last present is not uploaded again.
// 0, or -1 when the kit is not running.
int PresentBackBuffer();

}  // namespace kit
