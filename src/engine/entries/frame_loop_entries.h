// The frame loop's refresh-rate measure, which a screen-mode change calls.
// The program entry registers it; tests of the modes leave it doing
// nothing or put in their own.
#pragma once

namespace tsuzuri {

struct FrameLoopEntries {
    void (*measureRefreshRate)() = [] {};                                    // `MeasureRefreshRate`
};

FrameLoopEntries& GetFrameLoopEntries();

}  // namespace tsuzuri
