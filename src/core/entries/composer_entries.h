// The screen composer, registered by its owner; until then the frame draws
// nothing.
#pragma once

namespace tsuzuri {

struct ComposerEntries {
    void (*composeFrame)() = [] {};                                          // `ComposeFrame`
};

ComposerEntries& GetComposerEntries();

}  // namespace tsuzuri
