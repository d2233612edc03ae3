// The message window, registered by its owner; until then the rows do
// nothing.
#pragma once

namespace tsuzuri {

struct MessageWindowEntries {
    // The message lines and the four backlog lists.
    void (*createMessageLists)() = [] {};                                    // `CreateMessageLists`
    void (*clearMessage)() = [] {};                                          // `ClearMessage`
    void (*finishGlyphReveal)() = [] {};                                     // `FinishGlyphReveal`
    void (*finishGlyphRevealIfShowing)() = [] {};                            // `FinishGlyphRevealIfShowing`
    void (*skipPendingControlDelay)() = [] {};                               // `SkipPendingControlDelay`
};

MessageWindowEntries& GetMessageWindowEntries();

}  // namespace tsuzuri
