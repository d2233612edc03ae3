#include "engine/startup.h"

#include "core/engine_runtime.h"
#include "kit/window.h"

namespace tsuzuri {

// The full sequence is not built yet: only the kit is started, so that the
// window opens and the frame loop can run.
int InitializeEngine() {
    if (kit::InitializeKit() != 0) {
        GetEngineRuntime().quitRequested = 1;
        return -1;
    }
    return 0;
}

}  // namespace tsuzuri
