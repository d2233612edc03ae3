// The staff roll, registered by its owner; until then the rows do nothing.
#pragma once

#include <string_view>

namespace tsuzuri {

struct StaffRollEntries {
    void (*openStaffRoll)(int centreX, int interval, int lineHeight) = [](int, int, int) {};  // `OpenStaffRoll`
    void (*endStaffRoll)() = [] {};                                          // `EndStaffRoll`
    void (*pauseStaffRoll)() = [] {};                                        // `PauseStaffRoll`
    void (*addStaffRollLine)(std::string_view text) = [](std::string_view) {};  // `AddStaffRollLine`; "" a blank line
    void (*closeStaffRoll)() = [] {};                                        // `CloseStaffRoll`
    void (*stepStaffRoll)() = [] {};                                         // `StepStaffRoll`
    void (*handleStaffRollClick)(int flags) = [](int) {};                    // `HandleStaffRollClick`
};

StaffRollEntries& GetStaffRollEntries();

}  // namespace tsuzuri
