// Rule masks and screen transitions, registered by their owner; until then
// the rows do nothing.
#pragma once

#include <string_view>

namespace tsuzuri {

struct TransitionEntries {
    // A click ends the running transition: its type becomes 0 and the
    // captured previous screen is deleted.
    void (*cutTransitionShort)() = [] {};                                    // `CutTransitionShort`
    // Loads the picture again as the fade mask.
    void (*loadFadeMask)(std::string_view name) = [](std::string_view) {};   // `LoadArchiveImage` as the fade mask
};

TransitionEntries& GetTransitionEntries();

}  // namespace tsuzuri
