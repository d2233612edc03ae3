// Showing the back buffer: scaled into the window with its aspect kept
// (letterbox), at the output's own resolution, paced to the display.
#pragma once

namespace kit {

// Shows the back buffer and returns at the display's next refresh: by vsync
// where the system honours it, else by sleeping to the next tick of the
// refresh rate (headless: the virtual clock moves to that tick). When neither
// the frame nor the window (size, menu strip, uncovered) changed since the
// last present, nothing is painted and the call only sleeps to the next tick.
// 0, or -1 when the kit is not running.
int PresentBackBuffer();

// For frames known to show and play nothing new, run late and together:
// waits on the same tick grid, right after a present, until the time of
// the frame `frames` + 1 from now, or less when a window event comes (left
// waiting for the pump). Returns how many of those frames' times came,
// 0 to frames (the next one's time has always come).
int WaitFramesOrInput(int frames);

}  // namespace kit
