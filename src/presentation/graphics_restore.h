// Graph re-creation: the kit may lose every graph at once (a lost device, a
// screen-mode change), and the script's chain and memory-clearing commands
// drop them on purpose. RecreateGraphics makes them again in a fixed order
// from the soft images that the modules keep, and asks each module that
// holds pictures to re-make its own.
#pragma once

namespace tsuzuri {

// full 1 also rebuilds the open system screen, the manga symbols and the
// scene of the scene mode; with 0 the caller rebuilds the scene itself.
void RecreateGraphics(int full);

// The kit calls it after it has rebuilt a lost graphics device.
void OnGraphicsLost();

// The 1 x 1 graph that the composer draws every frame to notice a lost
// device; -1 before the first re-creation.
int GetGraphicsProbe();

}  // namespace tsuzuri
