// The confirmation panel, opened from below it: the quick buttons open the
// exit, end-of-replay and quick-save panels. The panel fills the row at
// start-up; until then nothing opens.
#pragma once

#include <string_view>

namespace tsuzuri {

struct ConfirmPanelEntries {
    void (*openConfirmPanel)(std::string_view text, int kind) = [](std::string_view, int) {};  // `OpenConfirmPanel`
};

ConfirmPanelEntries& GetConfirmPanelEntries();

}  // namespace tsuzuri
