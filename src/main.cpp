// The engine executable. The program entry proper (single instance,
// configuration, kit set-up, frame loop) lands with the engine core; until
// then the program checks the game folder it was started in and leaves.
#include <cstdio>

#include "kit/files.h"
#include "kit/sjis.h"

int main(int argc, char** argv) {
    // A missing layout record ends the program before any window opens.
    if (!kit::FileExists("_CONFIG.TRN")) {
        std::fprintf(stderr, "tsuzuri: no _CONFIG.TRN in the current folder; nothing to run\n");
        return 0;
    }
    std::fprintf(stderr, "tsuzuri: game folder found\n");
    return 0;
}
