// The demo game's checkpoints: named moments of a run of the demo, each
// reached from a fresh start by a few input steps, where the composed frame
// is compared with a stored picture (tests/golden/NAME.png). The golden-frame
// test, the real-display check and the whole-engine benchmarks all read this
// one table, so re-pointing a checkpoint when the demo changes is one edit
// here and a refresh of its picture (see README, "Golden frames").
//
// Header only and free of test libraries: the benchmarks include it too.
#pragma once

#include <string_view>
#include <vector>

namespace demo_checkpoints {

enum class StepKind {
    Frames,  // let `count` frames run
    Click,   // a left click at game point (x, y), the button held for a few frames
    Key,     // a key pressed and released (the kit's scan code)
};

struct Step {
    StepKind kind = StepKind::Frames;
    int count = 0;  // Frames
    int x = 0;      // Click
    int y = 0;
    int scanCode = 0;  // Key
};

inline constexpr Step Frames(int count) { return {StepKind::Frames, count, 0, 0, 0}; }
inline constexpr Step Click(int x, int y) { return {StepKind::Click, 0, x, y, 0}; }
inline constexpr Step Key(int scanCode) { return {StepKind::Key, 0, 0, 0, scanCode}; }

// A player's click lasts a few frames; the display check holds the button
// as long.
inline constexpr int kClickHoldFrames = 4;

struct Checkpoint {
    std::string_view name;  // also the golden picture's file name
    std::vector<Step> steps;
};

// Each checkpoint's steps start from the demo's start. End every list with
// enough frames for the scene to settle (nothing animating), so the frame
// does not depend on how fast a real display runs.
inline const std::vector<Checkpoint>& DemoCheckpoints() {
    static const std::vector<Checkpoint> table = {
        // The start script's greeting, waiting for the first click.
        {"welcome", {Frames(30)}},
        // The title, after the click that leaves the greeting.
        {"title", {Frames(30), Click(400, 300), Frames(20)}},
    };
    return table;
}

// The checkpoint the real-display check drives with X input events.
inline constexpr std::string_view kRealDisplayCheckpoint = "title";

}  // namespace demo_checkpoints
