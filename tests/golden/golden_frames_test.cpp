// Golden frames: the demo game, built as the build makes it, runs headless on
// the virtual clock to each checkpoint of the table in
// support/demo_checkpoints.h, and its composed frame must equal the stored
// picture tests/golden/NAME.png exactly. A mismatch writes the actual,
// expected and difference pictures into the build's golden-output folder.
// TSUZURI_UPDATE_GOLDEN=1 stores the frames as the new pictures instead.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/frame_function.h"
#include "kit/back_buffer.h"
#include "kit/png_writer.h"
#include "support/demo_game.h"
#include "support/frame_compare.h"

namespace demo_checkpoints {
// Test names and failures show the checkpoint by its name.
void PrintTo(const Checkpoint& checkpoint, std::ostream* out) { *out << checkpoint.name; }
}  // namespace demo_checkpoints

namespace {

using demo_checkpoints::Checkpoint;
using namespace testing_support;

bool UpdateRequested() {
    const char* v = std::getenv("TSUZURI_UPDATE_GOLDEN");
    return v && *v && std::string(v) != "0";
}

class GoldenFrames : public ::testing::TestWithParam<Checkpoint> {};

TEST_P(GoldenFrames, DemoFrameEqualsItsStoredPicture) {
    const Checkpoint& checkpoint = GetParam();
    const std::string golden = GoldenPath(checkpoint.name);
    Picture expected;
    const bool stored = ReadPicture(golden, expected);

    scenario_testing::Scenario s;
    ASSERT_TRUE(RunDemoToCheckpoint(s, checkpoint));
    int width = 0, height = 0;
    const std::vector<std::uint32_t> frame = s.Frame(&width, &height);
    ASSERT_GT(width, 0);

    if (UpdateRequested()) {
        ASSERT_TRUE(kit::SaveArgbPixelsAsPng(golden, frame.data(), width, height, width)) << golden;
        std::cout << "stored " << golden << "\n";
        return;
    }
    if (!stored) {
        const std::string actual = GoldenOutputFolder() + "/" + std::string(checkpoint.name) + "-actual.png";
        kit::SaveArgbPixelsAsPng(actual, frame.data(), width, height, width);
        FAIL() << "no golden picture " << golden << " (the frame is in " << actual
               << "); store it with TSUZURI_UPDATE_GOLDEN=1 ctest --preset test -R GoldenFrames";
    }
    ASSERT_EQ(expected.width, width) << golden << " has another size than the frame";
    ASSERT_EQ(expected.height, height) << golden << " has another size than the frame";
    EXPECT_TRUE(FramesEqual(std::string(checkpoint.name), frame.data(), width, expected.pixels.data(), width, width,
                            height, GoldenOutputFolder()))
        << "if the change is meant, refresh with TSUZURI_UPDATE_GOLDEN=1 ctest --preset test -R GoldenFrames";

    // The frames the loop sleeps through without showing them must not
    // change a pixel. As the loop does: after a shown frame that changed
    // nothing, it asks how many frames ahead stay the same and runs them.
    for (int pass = 0; pass < 24; ++pass) {
        const std::uint64_t shown = kit::GetBackBufferChangeCount();
        s.RunFrames(1);
        if (kit::GetBackBufferChangeCount() != shown) continue;
        const int quiet = tsuzuri::QuietFramesAhead();
        s.RunFrames(quiet);
        EXPECT_EQ(kit::GetBackBufferChangeCount(), shown) << quiet << " quiet frames after pass " << pass;
    }
}

INSTANTIATE_TEST_SUITE_P(Demo, GoldenFrames, ::testing::ValuesIn(demo_checkpoints::DemoCheckpoints()),
                         [](const ::testing::TestParamInfo<Checkpoint>& param) {
                             std::string name;
                             for (char c : param.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
