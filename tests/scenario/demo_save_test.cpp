// A game of the demo saved in the middle of its story and loaded by a new
// run of the engine shows the same picture once the load's transition has
// ended: sprites, the face, a manga symbol, the message window, with the
// music and the looping sound playing again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "kit/registry.h"
#include "kit/soft_image.h"
#include "presentation/manpu.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "screens/confirm_panel.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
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

// The load screen covers the scene it opens over: opened over two different
// lines of the story, with no saves to show, it looks the same.
TEST(DemoSave, TheLoadScreenHidesTheSceneUnderIt) {
    Scenario s;
    std::vector<dc::Step> steps = dc::StoryTo(2);
    steps.insert(steps.end(), {dc::Click(dc::kLoadButtonX, dc::kSaveButtonY), dc::Frames(dc::kSaveScreenOpenFrames)});
    ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, {"load over stop 2", steps}));
    ASSERT_EQ(GetModeWords().systemScreenState, 5);
    const std::vector<std::uint32_t> overStop2 = s.Frame();
    s.Click(dc::kSaveCloseX, dc::kSaveCloseY, 1, dc::kClickHoldFrames);
    s.RunFrames(10);
    s.Click(dc::kNextClickX, dc::kNextClickY, 1, dc::kClickHoldFrames);
    s.RunFrames(dc::kStopSettleFrames[3]);
    s.MoveMouse(dc::kLoadButtonX, dc::kSaveButtonY);
    s.Click(dc::kLoadButtonX, dc::kSaveButtonY, 1, dc::kClickHoldFrames);
    s.RunFrames(dc::kSaveScreenOpenFrames);
    ASSERT_EQ(GetModeWords().systemScreenState, 5);
    EXPECT_TRUE(s.Frame() == overStop2) << "the story's line shows through the load screen";
}

// Rows of a picture that hold the body of a glyph (not only its shadow).
std::vector<bool> InkRows(int image) {
    int width = 0, height = 0;
    kit::GetSoftImageDimensions(image, &width, &height);
    std::vector<bool> rows(static_cast<std::size_t>(std::max(height, 0)), false);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = kit::GetSoftImageRow(image, y);
        for (int x = 0; x < width; ++x) rows[static_cast<std::size_t>(y)] = rows[static_cast<std::size_t>(y)] || (row[x] & 0xFFFFFF) != 0;
    }
    return rows;
}

// A damaged save, the latest, on the load screen: its slot reads the whole
// mark inside the slot, shows no latest-save badge, and the panel that
// refuses its load keeps its two lines apart.
TEST(DemoSave, ADamagedSavesSlotShowsItsWholeMarkAndNoBadge) {
    Scenario s;
    // Saves into slots 1 to 3; the third is the latest.
    ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, {"saves", dc::SavesAtStops2To4()}));
    const std::string path = s.GameFile("save/save03.sav");
    std::string bytes = s.ReadGameFile("save/save03.sav");
    ASSERT_GT(bytes.size(), 4096u);
    // The caption stays; the rest is noise.
    std::mt19937 random(3);
    for (std::size_t i = 256; i < bytes.size(); ++i) bytes[i] = static_cast<char>(random());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    s.MoveMouse(dc::kLoadSwitchX, dc::kLoadSwitchY);
    s.Click(dc::kLoadSwitchX, dc::kLoadSwitchY, 1, dc::kClickHoldFrames);
    s.RunFrames(10);
    SaveLoadScreen& screen = GetSaveLoadScreen();
    ASSERT_EQ(screen.isSaveScreen, 0);
    ASSERT_TRUE(screen.slotUnreadable[2]);
    ASSERT_EQ(screen.latestSave, 3);

    // The mark's ink keeps off the slot's right edge: no glyph is cut.
    const int slot = screen.slotPictures[2].image;
    int width = 0, height = 0;
    kit::GetSoftImageDimensions(slot, &width, &height);
    int edgeInk = 0;
    for (int y = 0; y < height; ++y) edgeInk += kit::GetSoftImageRow(slot, y)[width - 1] != 0;
    EXPECT_EQ(edgeInk, 0) << "the mark is cut at the slot's edge";

    // The frame is the one the screen shows with no latest save at all.
    s.MoveMouse(dc::kSaveCloseX - 200, dc::kSaveCloseY);
    s.RunFrames(5);
    const std::vector<std::uint32_t> withDamagedLatest = s.Frame();
    screen.latestSave = 0;
    s.MoveMouse(dc::kSaveSlots[0][0], dc::kSaveSlots[0][1]);  // a hover, so the frame is drawn again
    s.RunFrames(5);
    s.MoveMouse(dc::kSaveCloseX - 200, dc::kSaveCloseY);
    s.RunFrames(5);
    EXPECT_TRUE(s.Frame() == withDamagedLatest) << "the damaged slot shows the latest-save badge";
    screen.latestSave = 3;

    // Its load is refused in a panel of two lines with room between them.
    s.MoveMouse(dc::kSaveSlots[2][0], dc::kSaveSlots[2][1]);
    s.Click(dc::kSaveSlots[2][0], dc::kSaveSlots[2][1], 1, dc::kClickHoldFrames);
    s.RunFrames(20);
    s.MoveMouse(dc::kPanelYesX, dc::kPanelButtonY);
    s.Click(dc::kPanelYesX, dc::kPanelButtonY, 1, dc::kClickHoldFrames);
    s.RunFrames(60);
    ASSERT_EQ(GetConfirmPanel().text, RefusedLoadText());
    const std::vector<bool> rows = InkRows(GetConfirmPanel().message.image);
    // The blank rows between the first band of ink and the second.
    std::size_t y = 0;
    while (y < rows.size() && !rows[y]) ++y;
    while (y < rows.size() && rows[y]) ++y;
    int gap = 0;
    while (y < rows.size() && !rows[y]) {
        ++y;
        ++gap;
    }
    ASSERT_LT(y, rows.size()) << "one band of ink: the two lines run into each other";
    EXPECT_GE(gap, 6) << "the panel's two lines almost touch";
}

}  // namespace
