// The paced frame loop and the refresh rate it paces by. The logic runs in
// 16 ms steps whatever the display: fast displays are slowed by sleeping,
// slow ones run two or three logic frames per presented frame, and a slow
// frame is made up by catch-up steps.
#pragma once

#include <cstdint>

namespace tsuzuri {

// `PacingClass` by refresh rate (after a rate below 20 is raised to 20).
enum PacingClass : int {
    kPacingSleep = 0,        // 120 Hz and more: present, then sleep out the 16 ms
    kPacingFast = 1,         // 61 to 119: present
    kPacingExact = 2,        // 59 and 60: present
    kPacingDouble = 3,       // 29 to 58: two logic frames per present
    kPacingDoubleTriple = 4, // 24 to 28: two, and three on every fourth pass
    kPacingSlowSleep = 5,    // 20 to 23: as class 0
};

int PacingClassForRate(int refreshRate);

// Reads the display's rate: EngineState word 16 keeps it as reported,
// refreshRate is at least 20, and pacingClass follows it.
void MeasureRefreshRate();

// What one pass calls; the kit's and RunFrame by default. Tests put in
// their own to count calls and to move a fake clock.
struct FrameLoopServices {
    void (*runFrame)();
    int (*pumpWindowMessages)();   // -1 ends the loop
    int (*presentBackBuffer)();
    void (*sleepMs)(int ms);
    // After a pass that changed no pixel: frames sure to change nothing
    // (0 when unsure), and the wait through them that input ends early,
    // returning how many of their times came. Both or neither.
    int (*quietFramesAhead)() = nullptr;
    int (*waitFramesOrInput)(int frames) = nullptr;
    std::uint64_t (*frameChangeCount)() = nullptr;  // moves with every changed pixel
};
FrameLoopServices DefaultFrameLoopServices();

// One pass: the frame, the message pump, pacing and the frame counter.
// False when the message pump reported the end (nothing paced or counted).
bool RunFrameLoopPass(const FrameLoopServices& services);

// Frames that are sure to change nothing are slept through and run late,
// together, when their last one's time comes or input ends the wait: the
// same frames run in the same order, the process only wakes less. Returns
// false when the pump reported the end.
bool RunQuietFrames(const FrameLoopServices& services);

// Passes until quitRequested is set at the top of a pass or the pump ends;
// after each pass that changed no pixel, RunQuietFrames.
void RunFrameLoop(const FrameLoopServices& services);

}  // namespace tsuzuri
