// A text line waiting for its click rests: the frame is composed again (and
// sent to the window) only when the click-wait icon's picture changes, on
// the virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <set>
#include <vector>

#include "core/mode_words.h"
#include "kit/headless.h"
#include "support/scenario.h"

namespace {

using scenario_testing::GameSources;
using scenario_testing::Scenario;
using scenario_testing::ScenarioPicture;

// Four 16 x 16 frames side by side, each its own colour.
ScenarioPicture ClickWaitStrip() {
    ScenarioPicture strip{"SYS_CLICKW", 64, 16, {}};
    const std::uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) strip.pixels.push_back(colours[x / 16]);
    return strip;
}

TEST(TextWait, AWaitingLineIsComposedOnlyWhenTheIconChangesItsPicture) {
    struct Case {
        const char* what;
        int pingPong, step;
        int changesIn240Frames;  // one per step of the icon's index
    };
    const Case cases[] = {
        {"ping-pong, a new picture every 8 frames", 1, 8, 30},
        {"straight, every 5 frames", 0, 5, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSources game;
        game.config += "cell 85 = " + std::to_string(c.pingPong) + "\ncell 86 = 4\ncell 87 = " +
                       std::to_string(c.step) + "\ncell 88 = 20\ncell 89 = 20\n";
        game.pictures.push_back(ClickWaitStrip());
        game.scripts["_start"] = {"待っている一行です。", "!V1=1"};
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(240);  // the line revealed whole, the window settled
        ASSERT_EQ(s.WaitState(), 1);

        const std::uint64_t before = kit::GetHeadlessWindowState().uploads;
        std::uint64_t seen = before;
        std::set<std::vector<std::uint32_t>> pictures;
        for (int frame = 0; frame < 240; ++frame) {
            s.RunFrames(1);
            const std::uint64_t uploads = kit::GetHeadlessWindowState().uploads;
            if (uploads != seen) pictures.insert(s.Frame());
            seen = uploads;
        }
        EXPECT_EQ(seen - before, static_cast<std::uint64_t>(c.changesIn240Frames));
        // The frames sent still move the icon through all its pictures.
        EXPECT_EQ(pictures.size(), 4u);
        EXPECT_EQ(s.V(1), 0);  // still waiting
    }
}

// A script may set clicks ignored (word 20) to anything; the next line makes
// it the auto factor and works out its wait from the line's length. Near the
// top of 32 bits and after a long line the wait is held to what its count
// holds, with no overflow on the way.
TEST(TextWait, ClicksIgnoredSetByAScriptToItsTopWaitWithinBound) {
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    const struct {
        const char* factor;
        std::int32_t expected;
    } cases[] = {
        {"2147483647", top},
        {"2147483000", top},
        {"1000", (120 / 15 + 5) * 1001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        GameSources game;
        std::string line;
        for (int i = 0; i < 60; ++i) line += "あ";  // 120 bytes
        game.scripts["_start"] = {"@TITLEMODE 0", std::string("!S20=") + c.factor, line, "!V1=1", "@STOP"};
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        const tsuzuri::ModeWords& modes = tsuzuri::GetModeWords();
        for (int frame = 0; frame < 600 && modes.messageRevealState != 0; ++frame) s.RunFrames(1);
        s.RunFrames(2);
        EXPECT_EQ(modes.autoMode, std::stoll(c.factor));
        EXPECT_GT(modes.autoWaitFrames, 0);
        EXPECT_LE(modes.autoWaitFrames, c.expected);
        EXPECT_GE(modes.autoWaitFrames, c.expected - 3);  // counted down since the line was whole
        EXPECT_EQ(s.V(1), 0);  // the line still waits
        EXPECT_FALSE(s.Quit());
    }
}

}  // namespace
