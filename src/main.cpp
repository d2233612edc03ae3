// The engine executable. The program entry proper (single instance,
// configuration, kit set-up, frame loop) lands with the engine core; until
// then the program checks the game folder it was started in, opens the
// window and keeps it up until it is closed.
#include <cstdio>

#include "kit/files.h"
#include "kit/present.h"
#include "kit/system.h"
#include "kit/window.h"

int main(int argc, char** argv) {
    // A missing layout record ends the program before any window opens.
    if (!kit::FileExists("_CONFIG.TRN")) {
        std::fprintf(stderr, "tsuzuri: no _CONFIG.TRN in the current folder; nothing to run\n");
        return 0;
    }
    kit::SetDisplayResolution(640, 480, 32, 60);
    kit::SetMainWindowTitle("Tsuzuri");
    if (kit::InitializeKit() != 0) return 0;
    // Headless, nothing can close the window: a short run shows the loop works.
    int framesLeft = kit::IsHeadless() ? 120 : -1;
    while (kit::PumpWindowMessages() == 0 && framesLeft != 0) {
        kit::PresentBackBuffer();
        if (framesLeft > 0) --framesLeft;
    }
    kit::ShutDownKit();
    return 0;
}
