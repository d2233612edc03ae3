// The skip words of the message state, shared by the interpreter, the
// message window, the quick buttons and input routing: they sit in core so
// that every layer reads the same words.
#pragma once

#include <cstdint>

namespace tsuzuri {

struct SkipState {
    std::int32_t skipMode = 0;     // `SkipMode`: 1 while skipping, by Ctrl or by the player
    std::int32_t ctrlSkip = 0;     // `CtrlSkip`: 1 while Ctrl is held
    std::int32_t skipRequest = 0;  // `SkipRequest`: the player's standing request under skip style 1
};

SkipState& GetSkipState();

}  // namespace tsuzuri
