// The demo game as the build makes it (demo/build.sh into the build folder's
// demo-game), run headless to its checkpoints, and the golden pictures of
// those checkpoints.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/clock.h"
#include "support/demo_checkpoints.h"
#include "support/scenario.h"

namespace testing_support {

// The built demo game's folder.
std::string DemoGameFolder();

// The middle of option `option` (from 1) of the choice menu or click map
// open in `s`, in game coordinates; false when none is open, it has no such
// option or the option lies off the screen.
bool OpenOptionMiddle(const scenario_testing::Scenario& s, int option, int& x, int& y);

// Starts the demo in `s` (a copy of the built folder) and runs the
// checkpoint's steps; fails when the demo cannot start or quits on the way.
// Saves carry `moment` (the demo's fixed one when null); beforeStep, when
// given, sees the run before each step, by the step's index.
::testing::AssertionResult RunDemoToCheckpoint(scenario_testing::Scenario& s,
                                               const demo_checkpoints::Checkpoint& checkpoint,
                                               const kit::LocalDateTime* moment = nullptr,
                                               const std::function<void(std::size_t)>& beforeStep = {});

// A player of the demo's duel: whether it guards Sumimaru's strikes (every
// one, or only the heavy second attack), the brush level it spends the
// gauge on (0: none), and whether it strikes with 一閃 once it lights.
struct DuelPlayer {
    enum class Guard { kNever, kEveryStrike, kHeavyStrike };
    Guard guard = Guard::kNever;
    int brushLevel = 0;
    bool finishes = false;
};
struct DuelOutcome {
    int result = 0;     // V100: 1 won, 2 lost, 0 still running
    int frames = 0;     // from the call to the duel's end
    int hits = 0;       // Shiori's strokes that landed
    int guarded = 0;    // Sumimaru's strikes met by the guard
};
// Plays the open duel in `s` as that player until it ends (at most
// maxFrames): the guard is held from the last 700 ms of a strike's timer
// until the strike is over; a lit button is pressed for a few frames with
// the pointer on it.
DuelOutcome PlayDemoDuel(scenario_testing::Scenario& s, const DuelPlayer& player, int maxFrames = 6000);

// The stored picture of a checkpoint, and where failure pictures go.
std::string GoldenPath(std::string_view checkpoint);
std::string GoldenOutputFolder();

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, packed rows
};
// False when the file is missing or not a picture.
bool ReadPicture(const std::string& hostPath, Picture& out);

}  // namespace testing_support
