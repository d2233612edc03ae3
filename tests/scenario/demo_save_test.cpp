// A game of the demo saved in the middle of its story and loaded by a new
// run of the engine shows the same picture once the load's transition has
// ended: sprites, the face, a manga symbol, the message window, with the
// music and the looping sound playing again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/engine_state.h"
#include "core/scene_names.h"
#include "kit/registry.h"
#include "presentation/manpu.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "screens/save_files.h"
#include "support/demo_checkpoints.h"
#include "support/demo_game.h"
#include "support/scenario.h"

namespace {

using namespace tsuzuri;
using scenario_testing::Scenario;
namespace dc = demo_checkpoints;

// The click-wait icon cycles while a stop waits: a whole cycle of frames,
// so that a frame of the loaded game can be matched whatever its phase.
constexpr int kIconCycleFrames = 32;

std::vector<std::vector<std::uint32_t>> FramesOfOneCycle(Scenario& s) {
    std::vector<std::vector<std::uint32_t>> frames;
    for (int i = 0; i < kIconCycleFrames; ++i) {
        s.RunFrames(1);
        frames.push_back(s.Frame());
    }
    return frames;
}

TEST(DemoSave, ALoadedGameShowsTheFrameItWasSavedWith) {
    Scenario s;
    // Stop 11: the study at night, Shiori and Sumimaru, music 2 and the
    // crickets (which the scene keeps on the second loop channel); the
    // face, the twinkle beside Shiori and the rain's loop join them. The
    // face comes at stop 10, before stop 11's text is laid out beside it,
    // as a FACE command stands before its line.
    ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, {"save", dc::StoryTo(10)}));
    SetFace("FC_SHIORI_SMILE", -1);
    s.Click(dc::kNextClickX, dc::kNextClickY, 1, dc::kClickHoldFrames);
    s.RunFrames(dc::kClickHoldFrames + 1 + dc::kStopSettleFrames[11]);
    LoadManpu("SPARK", 0, 0);
    PlayLoopSe("LOOP_RAIN", 0);
    s.RunFrames(120);  // the twinkle runs to its last frame and holds
    ASSERT_FALSE(GetSceneNames().sprites[0].empty());
    ASSERT_FALSE(GetSceneNames().loopSeChannel0.empty());
    ASSERT_NE(GetEngineStateWord(engine_state::kMusicPlaying), 0);
    const std::vector<std::vector<std::uint32_t>> before = FramesOfOneCycle(s);
    const SceneNames savedNames = GetSceneNames();
    const int music = GetEngineStateWord(engine_state::kMusicPlaying);
    WriteSaveFile(5);

    s.Stop();
    kit::ReloadRegistry();
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(30);
    LoadSaveFile(5);
    s.RunFrames(120);  // the load's transition, then the twinkle again
    EXPECT_EQ(GetSceneNames().sprites, savedNames.sprites);
    EXPECT_EQ(GetSceneNames().face, savedNames.face);
    EXPECT_NE(GetFaceImage().shown, 0);
    EXPECT_EQ(GetSceneNames().manpu, savedNames.manpu);
    EXPECT_EQ(GetSceneNames().loopSeChannel0, savedNames.loopSeChannel0);
    EXPECT_EQ(GetEngineStateWord(engine_state::kMusicPlaying), music);
    EXPECT_GE(GetSoundChannels().loopSe[0].handle, 0);

    const std::vector<std::vector<std::uint32_t>> after = FramesOfOneCycle(s);
    bool matched = false;
    for (const auto& frame : before) matched = matched || frame == after.front();
    EXPECT_TRUE(matched) << "the loaded game's frame is none of the saved game's";
}

}  // namespace
