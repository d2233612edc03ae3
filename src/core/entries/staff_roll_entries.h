// The staff roll's rows that the script and text commands feed it through
// from below it, registered by its owner; until then the rows do nothing.
#pragma once

#include <string_view>

namespace tsuzuri {

struct StaffRollEntries {
    void (*pauseStaffRoll)() = [] {};                                        // `PauseStaffRoll`
    void (*addStaffRollLine)(std::string_view text) = [](std::string_view) {};  // `AddStaffRollLine`; "" a blank line
    void (*setStaffRollBackground)(std::string_view name) = [](std::string_view) {};  // `SetStaffRollBackground`
};

StaffRollEntries& GetStaffRollEntries();

}  // namespace tsuzuri
