/*
 * Holds the one SkipState record shared by every layer, created on first use.
 */
#include "core/skip_state.h"

namespace tsuzuri {

SkipState& GetSkipState() {
    static SkipState state;
    return state;
}

}  // namespace tsuzuri
