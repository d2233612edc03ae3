/*
 * Gives the one hooks table, a static built on first use.
 */
#include "script/interpreter_hooks.h"

namespace tsuzuri {

InterpreterHooks& GetInterpreterHooks() {
    static InterpreterHooks hooks;
    return hooks;
}

}  // namespace tsuzuri
