// A player's evening with the demo, over two runs of the program that share
// one game folder (its saves and system data) and one settings folder. The
// first run plays to the choice, quick-saves, changes the text speed and
// the music volume on the settings screen, reads back in the scene backlog,
// saves to slot 3 on the save screen and quits by the window's close
// button. The second run (this test program started again, running the
// child half below) finds the settings as they were left, loads slot 3 from
// the title, sees exactly the frame the first run saw when it saved, gives
// its name at the name entry, reads the story through the duel and the
// staff roll and, back on the title, finds the gallery's pictures unlocked
// and replays a scene. Every step is the player's input on the virtual
// clock. Each run prints its peak resident memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "kit/clock.h"
#include "kit/headless.h"
#include "kit/png_writer.h"
#include "kit/sjis.h"
#include "presentation/message_window.h"
#include "screens/backlog.h"
#include "screens/confirm_panel.h"
#include "screens/gallery.h"
#include "screens/gallery_definition.h"
#include "support/child_processes.h"
#include "support/demo_checkpoints.h"
#include "support/demo_game.h"
#include "support/scenario.h"
#include "support/temp_folder.h"

namespace {

using namespace tsuzuri;
using scenario_testing::Scenario;
namespace dc = demo_checkpoints;
namespace fs = std::filesystem;

// What the first run hands the second: the shared folder, and the settings
// it left.
constexpr const char* kFolderVariable = "TSUZURI_EVENING_FOLDER";
constexpr const char* kTextSpeedVariable = "TSUZURI_EVENING_TEXT_SPEED";
constexpr const char* kMusicVolumeVariable = "TSUZURI_EVENING_MUSIC_VOLUME";
constexpr const char* kRevealSpeedVariable = "TSUZURI_EVENING_REVEAL_SPEED";
// The frame the first run saw when it saved, as a picture in the folder.
constexpr const char* kSavedFrameFile = "saved-frame.png";

// The player settings' words: the text speed and the music's volume.
constexpr int kTextSpeedWord = 58;
constexpr int kMusicVolumeWord = 91;
// `SystemScreenState` while the scene backlog, the settings or the save and
// load screen is open.
constexpr int kSceneBacklogState = 3;
constexpr int kSettingsState = 4;
constexpr int kSaveLoadScreenState = 5;

// The settings screen of the demo (demo/config.txt): the text speed slider
// (entry 81), the music volume slider (entry 24) and "keep" (entry 64).
constexpr int kTextSpeedSliderY = 182;
constexpr int kMusicSliderY = 166;
constexpr int kSettingsKeepX = 909;
constexpr int kSettingsKeepY = 701;
// The right-click menu's items are 20 pixels high under its 1-pixel top
// edge; the fifth is the quick save.
constexpr int kPopupItemHeight = 20;
constexpr int kQuickSaveItem = 5;
// The title menu's "つづきから"; the gallery's second scene.
constexpr int kTitleLoadX = 147;
constexpr int kTitleLoadY = 672;
constexpr int kSecondSceneX = 704;
constexpr int kSecondSceneY = 288;
// The newest quick save: the first file of the quick-save page.
std::string QuickSaveFile() {
    const GameConfig& config = GetGameConfig();
    const int slots = config.Cell(kCellSaveSlotColumns) * config.Cell(kCellSaveSlotRows);
    char name[32];
    std::snprintf(name, sizeof name, "save/save%02d.sav", (config.Cell(kCellQuickSavePage) - 1) * slots + 1);
    return name;
}

// A click as a player makes it: the pointer rests on the place, the button
// stays down a few frames; then `frames` frames for what it started.
void ClickAt(Scenario& s, int x, int y, int frames, int button = 1) {
    s.MoveMouse(x, y);
    s.RunFrames(dc::kOptionHoverFrames);
    s.Click(x, y, button, dc::kClickHoldFrames);
    s.RunFrames(dc::kClickHoldFrames + 1 + frames);
}

// The text of the page the message window shows (UTF-8).
std::string ShownText() {
    std::string text;
    for (const std::string& line : GetMessageLines()) text += kit::Cp932ToUtf8Lossy(line);
    return text;
}

// The read message the scene backlog shows (UTF-8).
std::string SceneBacklogText() {
    const std::vector<std::string>& texts = GetBacklogLists().text;
    const int index = static_cast<int>(texts.size()) - GetSceneBacklogPosition();
    if (index < 0 || index >= static_cast<int>(texts.size())) return "";
    return kit::Cp932ToUtf8Lossy(texts[static_cast<std::size_t>(index)]);
}

// This process's peak resident memory in kB, from /proc/self/status.
long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Saves show the date and time they were made: one fixed moment, as in the
// demo's checkpoints.
const kit::LocalDateTime kEveningMoment{2026, 4, 1, 20, 30, 0, 0, 3};

// The second run: skipped unless the first started it.
TEST(EveningSecondRun, LoadsFinishesTheStoryAndOpensTheGallery) {
    const char* folder = std::getenv(kFolderVariable);
    const char* textSpeed = std::getenv(kTextSpeedVariable);
    const char* musicVolume = std::getenv(kMusicVolumeVariable);
    const char* revealSpeed = std::getenv(kRevealSpeedVariable);
    if (folder == nullptr || textSpeed == nullptr || musicVolume == nullptr || revealSpeed == nullptr)
        GTEST_SKIP() << "the second run of the evening runs only when its first run starts it";
    Scenario s(folder);
    kit::SetLocalDateTimeForTest(&kEveningMoment);
    ASSERT_TRUE(s.Start()) << s.StartupMessage();

    // The settings are as the first run left them, the text speed in force.
    EXPECT_EQ(GetUserConfigurationWord(kTextSpeedWord), std::atoi(textSpeed));
    EXPECT_EQ(GetUserConfigurationWord(kMusicVolumeWord), std::atoi(musicVolume));
    EXPECT_EQ(GetRevealSpeed(), std::atoi(revealSpeed));

    // The logo, the title, "つづきから" and slot 3 on the load screen.
    s.RunFrames(30);
    ClickAt(s, 512, 384, 60);
    ASSERT_EQ(s.MainScriptName(), "TITLE");
    ClickAt(s, kTitleLoadX, kTitleLoadY, dc::kSaveScreenOpenFrames);
    ASSERT_EQ(GetModeWords().systemScreenState, kSaveLoadScreenState) << "the load screen is open";
    ClickAt(s, dc::kSaveSlots[2][0], dc::kSaveSlots[2][1], 30);
    ASSERT_EQ(GetModeWords().confirmPanelKind, kPanelLoadSave);
    ClickAt(s, dc::kPanelYesX, dc::kPanelButtonY, 240);
    EXPECT_EQ(s.MainScriptName(), "SCENE");
    ASSERT_EQ(s.SceneMode(), kSceneChoices) << "the game is back at the choice";

    // The frame the first run saw with the pointer where it was.
    s.MoveMouse(dc::kSaveButtonX, dc::kSaveButtonY);
    s.RunFrames(30);
    testing_support::Picture saved;
    ASSERT_TRUE(testing_support::ReadPicture(std::string(folder) + "/" + kSavedFrameFile, saved));
    int width = 0, height = 0;
    const std::vector<std::uint32_t> frame = s.Frame(&width, &height);
    EXPECT_EQ(width, saved.width);
    EXPECT_EQ(height, saved.height);
    if (frame != saved.pixels) {
        const std::string out = testing_support::GoldenOutputFolder() + "/evening_";
        kit::SaveArgbPixelsAsPng(out + "loaded.png", frame.data(), width, height, width);
        fs::copy_file(std::string(folder) + "/" + kSavedFrameFile, out + "saved.png", fs::copy_options::overwrite_existing);
        ADD_FAILURE() << "the loaded game's frame differs from the saved one: " << out << "loaded.png, " << out
                      << "saved.png";
    }

    // The story on from the choice, as the checkpoints read it, to the
    // name entry, where the player gives a name of their own.
    int x = 0, y = 0;
    ASSERT_TRUE(testing_support::OpenOptionMiddle(s, dc::kStoryOption, x, y));
    ClickAt(s, x, y, dc::kStopSettleFrames[9]);
    for (int stop = 9; stop < 17; ++stop) {
        if (stop == 12) ClickAt(s, dc::kMapHoverX, dc::kMapHoverY, dc::kStopSettleFrames[13]);
        else if (stop == 13) {
            ASSERT_TRUE(testing_support::OpenOptionMiddle(s, dc::kStoryRegion, x, y)) << "the click map";
            ClickAt(s, x, y, dc::kStopSettleFrames[14]);
        } else {
            ClickAt(s, dc::kNextClickX, dc::kNextClickY, dc::kStopSettleFrames[static_cast<std::size_t>(stop + 1)]);
        }
        ASSERT_FALSE(s.Quit());
    }
    ASSERT_EQ(GetModeWords().confirmPanelKind, kPanelChangeName) << "the name entry";
    s.CommitText("ゆき");
    s.RunFrames(10);
    ClickAt(s, dc::kPanelNoX, dc::kPanelButtonY, dc::kStopSettleFrames[18]);
    EXPECT_EQ(GetConfigurationState().playerNames[0], kit::Sj("ゆき"));
    EXPECT_NE(ShownText().find("ゆきっていうんだね。"), std::string::npos) << ShownText();

    // The challenge, the duel lost by a player who does not attack, its
    // last line, the story's last and the staff roll to its end, back on
    // the title.
    ClickAt(s, dc::kNextClickX, dc::kNextClickY, dc::kStopSettleFrames[19]);
    ClickAt(s, dc::kNextClickX, dc::kNextClickY, dc::kStopSettleFrames[20]);
    EXPECT_EQ(s.SceneMode(), kSceneBattle);
    s.RunFrames(3000);
    EXPECT_EQ(s.V(100), 2) << "the duel is lost";
    ClickAt(s, dc::kNextClickX, dc::kNextClickY, 300);
    ClickAt(s, dc::kNextClickX, dc::kNextClickY, 60);
    bool rolled = false;
    for (int n = 0; n < 20000 && !(rolled && s.MainScriptName() == "TITLE" && s.SceneMode() == kSceneClickMap);
         ++n) {
        rolled = rolled || s.SceneMode() == kSceneStaffRoll;
        ASSERT_EQ(s.RunFrames(1), 1);
    }
    EXPECT_TRUE(rolled) << "the staff roll ran";
    ASSERT_EQ(s.MainScriptName(), "TITLE");
    s.RunFrames(60);

    // The gallery: every picture the story showed is open.
    ClickAt(s, dc::kGalleryMenuX, dc::kGalleryMenuY, 90);
    ASSERT_EQ(s.SceneMode(), kSceneGallery);
    for (const char* name : {"LOGO", "TITLE", "#STUDYRD", "#STUDYRN", "BG_GARDEN", "BG_SKY"})
        EXPECT_TRUE(IsGalleryPictureSeen(name)) << name;
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(GetGalleryPage().sets[0].items[static_cast<std::size_t>(n)].status, GalleryItemStatus::kComplete)
            << "item " << n + 1;

    // The scene page: the replay of the story read to its end is open, and
    // replays from the story's first line.
    ClickAt(s, dc::kGalleryScenesTabX, dc::kGalleryTabY, 90);
    ASSERT_EQ(GetGalleryScreen().page, 2);
    EXPECT_EQ(GetGalleryPage().sets[0].items[1].status, GalleryItemStatus::kComplete);
    ClickAt(s, kSecondSceneX, kSecondSceneY, 240);
    EXPECT_EQ(s.MainScriptName(), "SCENE");
    EXPECT_EQ(s.S(1), 2) << "the story replays in replay mode";
    EXPECT_NE(ShownText().find("春の午後。書斎には墨の香りがただよっている。"), std::string::npos) << ShownText();

    std::cout << "second run: peak resident memory " << PeakResidentKb() / 1024 << " MB" << std::endl;
}

// The first run, which starts the second.
TEST(EveningTest, APlayersEveningKeepsItsSettingsSavesAndUnlocks) {
    testing_support::TempFolder temp;
    const std::string root = temp.path();
    int textSpeed = 0, musicVolume = 0, revealSpeed = 0;
    {
        Scenario s(root);
        ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, {"evening", dc::StoryTo(8)}));
        ASSERT_EQ(s.SceneMode(), kSceneChoices);

        // Quick save from the right-click menu, which opens where the
        // pointer is; the notice fades by itself. The menu offers it when
        // the game has a quick-save page, as the demo's configuration sets.
        ASSERT_NE(GetGameConfig().Cell(kCellQuickSavePage), 0);
        ClickAt(s, dc::kNextClickX, dc::kNextClickY, 10, 2);
        ClickAt(s, dc::kNextClickX + 40,
                dc::kNextClickY + 1 + (kQuickSaveItem - 1) * kPopupItemHeight + kPopupItemHeight / 2, 10);
        EXPECT_EQ(GetModeWords().confirmPanelKind, kPanelQuickSaved);
        EXPECT_TRUE(s.HasGameFile(QuickSaveFile()));
        s.RunFrames(240);
        EXPECT_EQ(GetModeWords().confirmPanelKind, 0);

        // The settings: the text speed and the music volume by their
        // sliders, kept.
        const int textSpeedBefore = GetUserConfigurationWord(kTextSpeedWord);
        const int musicBefore = GetUserConfigurationWord(kMusicVolumeWord);
        const int revealBefore = GetRevealSpeed();
        ClickAt(s, dc::kSettingsButtonX, dc::kSettingsButtonY, 30);
        ASSERT_EQ(GetModeWords().systemScreenState, kSettingsState);
        ClickAt(s, 384, kTextSpeedSliderY, 10);
        ClickAt(s, 717, kMusicSliderY, 10);
        textSpeed = GetUserConfigurationWord(kTextSpeedWord);
        musicVolume = GetUserConfigurationWord(kMusicVolumeWord);
        EXPECT_NE(textSpeed, textSpeedBefore);
        EXPECT_NE(musicVolume, musicBefore);
        ClickAt(s, kSettingsKeepX, kSettingsKeepY, 30);
        ASSERT_EQ(s.SceneMode(), kSceneChoices);
        revealSpeed = GetRevealSpeed();
        EXPECT_NE(revealSpeed, revealBefore);

        // The scene backlog: the wheel turned back shows the line before
        // the choice's; turned forward it leaves, and the scene is as it
        // was.
        s.MoveMouse(dc::kNextClickX, dc::kNextClickY);
        s.RunFrames(10);
        const std::vector<std::uint32_t> beforeBacklog = s.Frame();
        EXPECT_NE(ShownText().find("どうしよう"), std::string::npos) << ShownText();
        s.TurnWheel(1);
        s.RunFrames(60);
        EXPECT_EQ(GetModeWords().systemScreenState, kSceneBacklogState);
        EXPECT_NE(SceneBacklogText().find("そとへ行こう。雨の音もいいよ。"), std::string::npos) << SceneBacklogText();
        EXPECT_NE(s.Frame(), beforeBacklog);
        s.TurnWheel(-1);
        s.RunFrames(60);
        EXPECT_EQ(GetModeWords().systemScreenState, 0);
        EXPECT_EQ(s.Frame(), beforeBacklog);

        // Slot 3 on the save screen; the frame the player sees as the
        // save button is clicked is the one the save keeps.
        s.MoveMouse(dc::kSaveButtonX, dc::kSaveButtonY);
        s.RunFrames(30);
        int width = 0, height = 0;
        const std::vector<std::uint32_t> frame = s.Frame(&width, &height);
        ASSERT_TRUE(kit::SaveArgbPixelsAsPng(root + "/" + kSavedFrameFile, frame.data(), width, height, width));
        ClickAt(s, dc::kSaveButtonX, dc::kSaveButtonY, dc::kSaveScreenOpenFrames);
        ASSERT_EQ(GetModeWords().systemScreenState, kSaveLoadScreenState);
        ClickAt(s, dc::kSaveSlots[2][0], dc::kSaveSlots[2][1], 10);
        EXPECT_TRUE(s.HasGameFile("save/save03.sav"));
        ClickAt(s, dc::kSaveCloseX, dc::kSaveCloseY, 30);

        // The window's close button: the frame loop ends, and the program
        // with it (the harness's Stop, as the scope ends, runs its exit
        // steps).
        kit::HeadlessPushClose();
        kit::HeadlessPushFrameBreak();
        EXPECT_LT(s.RunFrames(30), 30);
    }
    const long firstPeak = PeakResidentKb();
    std::cout << "first run: peak resident memory " << firstPeak / 1024 << " MB" << std::endl;
    RecordProperty("first_run_peak_kb", static_cast<int>(firstPeak));
    if (HasFailure()) return;

    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string log = root + "/second-run.log";
    child_processes::Child child;
    ASSERT_TRUE(child.Spawn({self, "--gtest_filter=EveningSecondRun.*"},
                            child_processes::Environment({{kFolderVariable, root},
                                                          {kTextSpeedVariable, std::to_string(textSpeed)},
                                                          {kMusicVolumeVariable, std::to_string(musicVolume)},
                                                          {kRevealSpeedVariable, std::to_string(revealSpeed)}},
                                                         {}),
                            "", log));
    EXPECT_TRUE(child_processes::WaitUntil([&] { return !child.Running(); }, std::chrono::minutes(10)));
    const int status = child.Stop();
    const std::string output = ReadAll(log);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    const std::size_t peak = output.find("second run: peak resident memory");
    if (peak != std::string::npos) std::cout << output.substr(peak, output.find('\n', peak) - peak) << std::endl;
}

}  // namespace
