// Confirmation panels, name entry and the start-up message box, registered
// by their owner; until then the rows do nothing.
#pragma once

#include <string_view>

namespace tsuzuri {

struct ConfirmPanelEntries {
    void (*openConfirmPanel)(std::string_view text, int kind) = [](std::string_view, int) {};  // `OpenConfirmPanel`
    void (*handleConfirmPanelClick)(int flags) = [](int) {};                 // `HandleConfirmPanelClick`
    void (*updateConfirmPanelHover)() = [] {};                               // `UpdateConfirmPanelHover`
    void (*setNameEntryIndex)(int index) = [](int) {};                       // `NameEntryIndex`
    // Draws the message and waits for a key; nullptr shows a message box.
    void (*showBlockingMessageBox)(std::string_view text) = nullptr;         // `ShowBlockingMessageBox`
};

ConfirmPanelEntries& GetConfirmPanelEntries();

}  // namespace tsuzuri
