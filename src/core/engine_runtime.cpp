/*
 * Returns one function-local static runtime, made on the first call and shared by every caller.
 */
#include "core/engine_runtime.h"

namespace tsuzuri {

EngineRuntime& GetEngineRuntime() {
    static EngineRuntime runtime;
    return runtime;
}

}  // namespace tsuzuri
