// The settings screen on the headless kit: which word each entry's click
// sets, the slider arithmetic, cancel and keep, the defaults with and
// without sound slots, a volume and a mute heard through the mixer, and the font
// chooser's layout, apply and cancel. The entries are defined in each test;
// the sheets are left out, so nothing here depends on pictures.
#include "screens/config_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/window_backend.h"
#include "kit/glyph_canvas.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "kit/sound.h"
#include "presentation/interface_parts.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "screens/font_chooser.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/system_definitions.h"
#include "support/entry_defaults.h"
#include "support/headless_kit.h"
#include "support/scenario.h"
#include "support/scope_exit.h"
#include "support/temp_folder.h"

namespace {

using namespace tsuzuri;
namespace es = engine_state;

// Each call the setScreenMode stub receives, as text; SetUp clears it and tests compare the whole
// vector, so an unexpected extra call fails the test as surely as a missing one.
std::vector<std::string> g_calls;

std::int32_t Word(int n) { return GetUserConfigurationWord(n); }
void SetWord(int n, std::int32_t v) { SetUserConfigurationWord(n, v); }

// Entry n at (x1, y1)-(x2, y2).
void Define(int n, int x1, int y1, int x2, int y2, int kind = 1) {
    // The whole rectangle is reset first, so fields other than the corners and kind never leak
    // from an earlier test or case; kind 1 is what a plain entry gets, and opening the screen may
    // change it (the arrow test sees 2).
    RegionRect& r = GetGameConfig().regionRects[static_cast<std::size_t>(n)];
    r = RegionRect{};
    r.x1 = x1;
    r.y1 = y1;
    r.x2 = x2;
    r.y2 = y2;
    r.kind = kind;
}

// Every entry the click table uses, each a 10 x 10 square in a grid of 20.
int GridX(int n) { return 20 * (n % 30) + 5; }
// Thirty entries to a row, 20 pixels apart, each starting 5 in: entry 74 sits at (285, 45) and
// entry 290 at (405, 185), so every entry in the tables fits the 800 x 600 screen without
// overlapping another.
int GridY(int n) { return 20 * (n / 30) + 5; }
void DefineOnGrid(int n) { Define(n, GridX(n), GridY(n), GridX(n) + 10, GridY(n) + 10); }

// Hover is only recomputed here, and the click handlers are called right after it, so every click
// in these tests is preceded by a move through this helper.
void MouseAt(int x, int y) {
    GetEngineRuntime().mouseX = x;
    GetEngineRuntime().mouseY = y;
    UpdateConfigScreenHover();
}

// A press followed by a release; the drag test shows that a press on its own keeps the slider
// following the mouse, so single clicks must release.
void LeftClick() {
    HandleConfigScreenClick(1);
    ReleaseConfigScreenButton();
}

void ClickEntryOnGrid(int n) {
    // Two pixels inside the 10-pixel square, well clear of its edges.
    MouseAt(GridX(n) + 2, GridY(n) + 2);
    // Hover is the entry number plus one, 0 meaning nothing; a failed ASSERT returns only from
    // this helper, so the click is skipped and the caller's later checks report it.
    ASSERT_EQ(GetConfigScreen().hover, n + 1) << "entry " << n;
    LeftClick();
}

// Every test runs on an 800 x 600 headless back buffer, with the save directory in a fresh
// temporary folder so system data written by closing the screen lands where the tests can read it.
class ConfigScreenTest : public testing_support::HeadlessKitTest<800, 600> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        testing_support::RestoreEntryDefaults();
        SetScriptMessagesQuiet(true);
        SetSaveDirectory(folder.path());
        GetModeWords() = ModeWords{};
        GetModeWords().sceneMode = kSceneScript;
        GetScriptVariables() = ScriptVariables{};
        SetEngineStateWord(es::kGameMode, 1);
        GetGameConfig() = GameConfig{};
        GetSystemLayout() = SystemLayout{};
        GetConfigurationState().screenMode = 0;
        GetEngineRuntime() = EngineRuntime{};
        GetEngineRuntime().gameWidth = 800;
        GetEngineRuntime().gameHeight = 600;
        g_calls.clear();
        // The stub both records the call and updates screenMode, so cancel has a changed mode to
        // put back and tests can see the order of calls.
        GetDriverEntries().setScreenMode = [](int mode) {
            g_calls.push_back("setScreenMode(" + std::to_string(mode) + ")");
            GetConfigurationState().screenMode = mode;
            return 0;
        };
    }
    void TearDown() override {
        // State 4 is the settings screen and 5 the save/load screen, the one the keep-and-save
        // entry switches to; whichever a test left open is closed before the defaults are
        // restored.
        if (GetModeWords().systemScreenState == 4) CloseConfigScreen(1);
        if (GetModeWords().systemScreenState == 5) CloseSaveLoadScreen();
        CloseFontChooser(0);
        testing_support::RestoreEntryDefaults();
        HeadlessKitTest::TearDown();
    }
    testing_support::TempFolder folder;
};

TEST_F(ConfigScreenTest, ClicksSetTheirWordsByTable) {
    struct Case {
        const char* what;
        int entry;
        int word;
        std::int32_t before;
        std::int32_t after;
        bool slotMode = false;
    };
    const Case cases[] = {
        {"instant text on", 4, 61, 0, 1},
        {"fast effects on", 6, 62, 0, 1},
        {"voice goes on over a click", 8, 63, 0, 1},
        {"small cache off", 9, 64, 1, 0},
        {"skip style 2", 13, 65, 0, 2},
        {"right-click action 3", 17, 66, 0, 3},
        {"voices muted", 20, 96, 0, 1},
        {"system sounds unmuted", 22, 98, 1, 0},
        {"free toggle", 31, 68, 0, 1},
        {"character voice 1 off", 33, 71, 0, 1},
        {"character voice 1 off, slot mode: its bit", 33, 70, 0, 2, true},
        {"named choice 1 takes value 1", 53, 87, 0, 1},
        {"named choice 3 takes value 3", 63, 89, 0, 3},
        {"second voice folder off", 72, 59, 0, 1},
        {"read-text colour on", 74, 54, 0, 1},
        {"skip after choice off", 75, 55, 1, 0},
        {"wheel opens the text backlog", 78, 56, 0, 1},
        {"sound while inactive", 80, 57, 0, 1},
        {"tint on", 83, 49, 0, 1},
        {"text speed button 2", 92, 58, 0, 2},
        {"auto speed button 4", 99, 69, 0, 4},
        {"cursor to choices", 229, 60, 0, 1},
        {"all sound off", 230, 53, 0, 1},
        {"free choice 1", 232, 82, 0, 1},
        {"movie type 2", 235, 52, 0, 2},
        {"window fully clear", 237, 67, 200, 0},
        {"preset: text speed 255", 275, 58, 3, 255},
        {"preset: skip style 1", 275, 65, 0, 1},
        {"slot 1 up 16, held at 255", 281, 72, 250, 255},
        {"slot 0 down 16, held at 0", 290, 71, 10, 0},
        {"slot 2 up 16", 282, 73, 100, 116},
    };
    // Entries defined in earlier cases stay defined, since Define touches only its own rectangle;
    // each case differs only in the entry clicked, and entry 275 appears twice to check two of the
    // words its preset writes.
    for (const Case& c : cases) {
        // Slot mode changes only what entry 33 writes: without it word 71 goes from 0 to 1, with
        // it word 70 takes the value 2.
        GetGameConfig().cells[kCellSoundSlotMode] = c.slotMode ? 1 : 0;
        DefineOnGrid(c.entry);
        SetWord(c.word, c.before);
        OpenConfigScreen(1);
        ClickEntryOnGrid(c.entry);
        EXPECT_EQ(Word(c.word), c.after) << c.what;
        CloseConfigScreen(0);
    }
}

// Word 45 is a bit per voice: bit 1 voice 1, bit 2 voice 2, bit 3 voice 3. fltFollow[2] = 1 makes
// voice 2 follow voice 1, so the off button sets bits 1 and 2 (0b0110) and the on button clears
// both.
TEST_F(ConfigScreenTest, VoiceMutesTakeTheirPairAndPassToHiddenFollowers) {
    // Voice 1 has an on and an off button; voice 3 one toggle; voice 2 is a
    // hidden entry that follows voice 1.
    for (int n : {166, 167, 170}) DefineOnGrid(n);
    GetSystemLayout().fltFollow[2] = 1;
    OpenConfigScreen(1);
    ClickEntryOnGrid(167);
    EXPECT_EQ(Word(45), 0b0110) << "off: voice 1 and its follower";
    ClickEntryOnGrid(170);
    EXPECT_EQ(Word(45), 0b1110) << "the lone button toggles voice 3 off";
    ClickEntryOnGrid(170);
    ClickEntryOnGrid(166);
    EXPECT_EQ(Word(45), 0) << "on again";
}

// After a screen-mode change clicks are refused for ten steps: each of the ten loop passes clicks
// then steps once, and only the click after the tenth step sets word 61.
TEST_F(ConfigScreenTest, ScreenModeButtonsAndTheTenFrameLock) {
    DefineOnGrid(1);
    DefineOnGrid(4);
    OpenConfigScreen(1);
    ClickEntryOnGrid(1);
    EXPECT_EQ(g_calls, std::vector<std::string>{"setScreenMode(1)"});
    for (int frame = 0; frame < 10; ++frame) {
        MouseAt(GridX(4) + 2, GridY(4) + 2);
        LeftClick();
        EXPECT_EQ(Word(61), 0) << "frame " << frame << ": the click is ignored";
        StepConfigScreen();
    }
    ClickEntryOnGrid(4);
    EXPECT_EQ(Word(61), 1);
}

// A track of 100 to 356 with a 20-pixel knob lets the knob's centre range over 110 to 346, 236
// pixels: 228 is 118 in, half the range, so 127; 346 gives 255 and anything left of 110 gives 0.
TEST_F(ConfigScreenTest, SliderValuesByTable) {
    struct Case {
        const char* what;
        int knob;    // width of the knob picture
        int barStyle;  // VOLUME_KNOB
        int x1, x2;
        int mouseX;
        int value;  // the word before
        int expected;
    };
    // With the bar style the knob counts for nothing and the full 256 pixels map to 0..255, so the
    // last pixel, 255 in, comes out 254 rather than 255.
    const Case cases[] = {
        {"left of the knob's half", 20, 0, 100, 356, 109, 50, 0},
        {"the first position", 20, 0, 100, 356, 110, 50, 0},
        {"the middle", 20, 0, 100, 356, 228, 50, 127},
        {"the last knob's half", 20, 0, 100, 356, 346, 50, 255},
        {"bar style: the knob counts 0", 20, 4, 100, 356, 100, 50, 0},
        {"bar style: the last pixel never gives 255", 20, 4, 100, 356, 355, 50, 254},
        {"a track no wider than the knob keeps the value", 11, 0, 100, 111, 105, 77, 77},
        {"a knob wider than the track", 30, 0, 100, 110, 109, 77, 0},
    };
    for (const Case& c : cases) {
        Define(23, c.x1, 100, c.x2, 120);
        GetSystemLayout().volumeKnob = c.barStyle;
        OpenConfigScreen(1);
        GetConfigScreen().knobWidth = c.knob;
        MouseAt(c.mouseX, 110);
        EXPECT_EQ(GetConfigSliderValue(23, c.value), c.expected) << c.what;
        CloseConfigScreen(0);
    }
    // After the loop entry 24 was never defined, so the value passed in (99) is ignored and 0
    // comes back.
    EXPECT_EQ(GetConfigSliderValue(24, 99), 0) << "an entry that is not defined";
}

// arrowParts gives the minus part 20 pixels left of the slider and the plus part beyond its right
// end, which is why x 365 (past 356) is the plus part and x 85 the minus part.
TEST_F(ConfigScreenTest, ArrowPartsStepBySixteenOncePerClick) {
    // Minus part 20 pixels left of the slider, plus part right of it.
    GetGameConfig().arrowParts = {-20, 0, 256, 0, 16, 20};
    Define(23, 100, 100, 356, 120);
    SetWord(90, 250);
    OpenConfigScreen(1);
    EXPECT_EQ(GetGameConfig().regionRects[23].kind, 2) << "opening gives the slider its arrows";
    MouseAt(365, 110);
    EXPECT_EQ(GetConfigScreen().arrowPart, 2);
    // Only a press, no release: 250 + 16 would be 266, held at 255.
    HandleConfigScreenClick(1);
    EXPECT_EQ(Word(90), 255) << "held at 255";
    MouseAt(85, 110);
    // Moving onto the minus part while the button is still down must not count as a second press;
    // only the full click after it steps down by 16, 255 to 239.
    MouseAt(86, 110);  // moved while held over the minus part
    ReleaseConfigScreenButton();
    EXPECT_EQ(Word(90), 255) << "a held button does not repeat";
    LeftClick();
    EXPECT_EQ(Word(90), 239);
}

// Word 67 is the window alpha slider (entry 29); the mouse updates drive the value only between
// the press and the release.
TEST_F(ConfigScreenTest, DraggingFollowsTheMouseUntilRelease) {
    Define(29, 100, 100, 356, 120);
    OpenConfigScreen(1);
    MouseAt(100, 110);
    HandleConfigScreenClick(1);
    EXPECT_EQ(Word(67), 0);
    MouseAt(228, 110);
    EXPECT_EQ(Word(67), 127);
    ReleaseConfigScreenButton();
    MouseAt(355, 110);
    EXPECT_EQ(Word(67), 127) << "released: the slider stays";
}

// Entry 89 switches pages; entry 100 is voice 0's slider, which lives on the second page only, so
// at (110, 110) on the first page nothing is hovered.
TEST_F(ConfigScreenTest, TheVoicePageHoldsTheVoiceEntriesOnly) {
    Define(89, 700, 10, 780, 40);  // the page switch
    DefineOnGrid(4);
    Define(100, 100, 100, 356, 120);  // voice 0's slider, over entry 4's spot
    OpenConfigScreen(1);
    MouseAt(110, 110);
    EXPECT_EQ(GetConfigScreen().hover, 0) << "first page: the voice slider is not hovered";
    MouseAt(710, 20);
    LeftClick();
    EXPECT_EQ(GetConfigScreen().page, 1);
    MouseAt(GridX(4) + 2, GridY(4) + 2);
    EXPECT_EQ(GetConfigScreen().hover, 0) << "voice page: first-page entries are not hovered";
    MouseAt(228, 110);
    LeftClick();
    // Word 10 holds voice 0's volume; the middle of the 256-pixel track gives 127.
    EXPECT_EQ(Word(10), 127);
    // A right click on the voice page only leaves it; state 4 shows the settings screen is still
    // open.
    HandleConfigScreenClick(2);
    EXPECT_EQ(GetConfigScreen().page, 0) << "a right click goes back to the first page";
    EXPECT_EQ(GetModeWords().systemScreenState, 4);
}

TEST_F(ConfigScreenTest, CancelPutsBackEveryWordAndWhatTheyDrive) {
    // The text window picture, as the window mode loads it.
    SetInterfaceImageLoader([](std::string_view name) {
        if (name != "sys_tw") return -1;
        const int image = kit::CreateArgbSoftImage(8, 4);
        kit::FillSoftImageColor(image, 0x80FFFFFF);
        return image;
    });
    LoadTextWindowImage(1);
    for (int n : {1, 4, 83, 230, 65}) DefineOnGrid(n);
    Define(84, 100, 300, 356, 320);  // red of the tint
    // A value the screen never writes, so comparing the whole array after cancel also proves words
    // outside the clicked entries come back untouched.
    GetScriptVariables().userConfiguration[0] = 1234;
    const auto before = GetScriptVariables().userConfiguration;
    OpenConfigScreen(1);
    // Entry 1 changes the screen mode and starts the ten-step click lock, so the steps after it
    // are needed before the tint slider's click is taken.
    for (int n : {4, 83, 230, 1}) ClickEntryOnGrid(n);
    for (int i = 0; i < 10; ++i) StepConfigScreen();
    // The last pixel of the red slider gives 254, which is why the tinted pixel reads 0xFE in red
    // with green and blue at 0 and alpha kept at 0x80.
    MouseAt(356 - 1, 310);
    LeftClick();
    EXPECT_EQ(kit::GetSoftImageRow(GetInterfacePictures().window, 0)[0], 0x80FE0000u) << "tinted at once";
    g_calls.clear();
    // Entry 65 is defined, so the right click cancels: every word returns, the screen mode goes
    // back through the driver to 0, and the window picture is untinted.
    HandleConfigScreenClick(2);
    EXPECT_EQ(GetModeWords().systemScreenState, 0);
    EXPECT_EQ(GetScriptVariables().userConfiguration, before);
    EXPECT_EQ(g_calls, std::vector<std::string>{"setScreenMode(0)"});
    EXPECT_EQ(kit::GetSoftImageRow(GetInterfacePictures().window, 0)[0], 0x80FFFFFFu) << "the window untinted";
}

// Without entry 65 defined, the same right click keeps the changes and writes the system data file
// instead of cancelling.
TEST_F(ConfigScreenTest, ARightClickWithoutACancelEntryKeepsAndStoresTheChanges) {
    DefineOnGrid(74);
    OpenConfigScreen(1);
    ClickEntryOnGrid(74);
    HandleConfigScreenClick(2);
    EXPECT_EQ(GetModeWords().systemScreenState, 0);
    EXPECT_EQ(Word(54), 1);
    // The system data file holds the kept word.
    GetScriptVariables().userConfiguration.fill(0);
    std::vector<std::uint8_t> bytes;
    {
        const std::string text = folder.read("save00.sav");
        bytes.assign(text.begin(), text.end());
    }
    // The user configuration block is at least 100 four-byte words long; word 54 starts 216 bytes
    // into it and its first byte holds the value 1.
    ASSERT_GE(bytes.size(), static_cast<std::size_t>(kSystemDataUserConfigurationOffset + 400));
    const std::size_t at = kSystemDataUserConfigurationOffset + 54 * 4;
    EXPECT_EQ(bytes[at], 1);
}

TEST_F(ConfigScreenTest, KeepClosesOpenTheSaveScreenAndChoicesReachTheScriptAtClose) {
    for (int n : {50, 69}) DefineOnGrid(n);
    // Only the first choice maps to a script variable, V20; entry 50 writes 2 to word 86, which
    // reaches V20 only when the screen closes through entry 69.
    GetGameConfig().choiceVariableNumbers = {0, 0, 0, 0};
    GetGameConfig().choiceVariableNumbers[0] = 20;  // V20
    // The save screen's pages: 5 x 2 slots, 10 of them.
    GetGameConfig().cells[kCellSaveSlotColumns] = 5;
    GetGameConfig().cells[kCellSaveSlotRows] = 2;
    GetGameConfig().cells[kCellSavePageCount] = 10;
    OpenConfigScreen(1);
    ClickEntryOnGrid(50);
    EXPECT_EQ(Word(86), 2);
    EXPECT_EQ(GetScriptVariables().bankV[20], 0) << "not before the screen closes";
    ClickEntryOnGrid(69);
    EXPECT_EQ(GetScriptVariables().bankV[20], 2);
    // The settings gave way to the save screen, which opened with its transition.
    EXPECT_EQ(GetModeWords().systemScreenState, 5);
    EXPECT_EQ(GetSaveLoadScreen().isSaveScreen, 1);
    // effectBusy set means the save screen opened with its transition running; no setScreenMode
    // call shows the mode was left alone.
    EXPECT_NE(GetModeWords().effectBusy, 0);
    EXPECT_EQ(g_calls, std::vector<std::string>{});
}

TEST_F(ConfigScreenTest, DefaultsWithAndWithoutSoundSlots) {
    GameConfig& config = GetGameConfig();
    config.cells[kCellDefaultRightClickAction] = 2;
    config.cells[kCellDefaultWindowAlpha] = 200;
    config.cells[kCellDefaultTextSpeed] = 3;
    config.cells[kCellDefaultVolumes + 1] = 180;
    config.cells[kCellDefaultVoiceVolumes + 4] = 90;
    // In slot mode word 71 takes the first slot default (10) and word 80 the last (100).
    GetSystemLayout().slotDefaults = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    struct Expect {
        int word;
        std::int32_t plain;
        std::int32_t slots;
    };
    const Expect expected[] = {
        {66, 2, 2},     {67, 200, 200}, {58, 3, 3},   {91, 180, 180}, {14, 90, 90},
        {61, 0, 0},     {62, 0, 0},     {64, 0, 0},   {68, 0, 0},     {53, 0, 0},
        {95, 0, 0},     {98, 0, 0},     {45, 0, 0},   {86, 0, 0},     {89, 0, 0},
        {70, 0, 0},     {71, 0, 10},    {80, 0, 100}, {81, 0, 0},     {82, 0, 7},
        {85, 0, 7},     {42, 7, 7},     {43, 7, 7},   {49, 7, 7},     {52, 7, 7},
        {59, 7, 7},     {60, 7, 7},     {0, 7, 7},
    };
    for (bool slots : {false, true}) {
        config.cells[kCellSoundSlotMode] = slots ? 1 : 0;
        // Filling with 7 shows which words the reset leaves alone: those stay 7 in both modes,
        // while words 82 and 85 are reset to 0 only without slots.
        GetScriptVariables().userConfiguration.fill(7);
        ResetUserConfiguration();
        for (const Expect& e : expected)
            EXPECT_EQ(Word(e.word), slots ? e.slots : e.plain) << "word " << e.word << (slots ? " with slots" : "");
    }
}

// A constant loop, mixed by the headless kit.
std::int16_t MixedLevel() {
    const std::vector<std::int16_t> out = kit::HeadlessMixAudio(4800);
    return out[out.size() - 2];
}

TEST_F(ConfigScreenTest, AVolumeSliderChangesWhatTheMixerPlaysAndCancelBringsItBack) {
    GetSoundChannels().windowActive = 1;
    SetWord(90, 255);  // master
    SetWord(94, 255);  // looping sound effects
    std::vector<std::int16_t> pcm(2 * 4800, 10000);
    const int sound = kit::CreateSoundFromPcm(pcm.data(), 4800, kit::kMixRate, 2);
    // Registering the sound as looping effect 0 at full loop level is what lets ApplyVolumes scale
    // it by word 94 and the master word 90.
    GetSoundChannels().loopSe[0] = {sound, kFullLoopLevel, 0};
    ApplyVolumes();
    kit::PlaySoundHandle(sound, kit::kSoundPlayLoop);
    const std::int16_t full = MixedLevel();
    ASSERT_GT(full, 0);

    // Entry 27 is the looping-effect volume slider; the middle of its track sets word 94 to 127,
    // which the mixer must play quieter than 255 yet not silent.
    Define(27, 100, 100, 356, 120);
    DefineOnGrid(65);
    OpenConfigScreen(1);
    MouseAt(228, 110);
    LeftClick();
    EXPECT_EQ(Word(94), 127);
    const std::int16_t half = MixedLevel();
    EXPECT_LT(half, full);
    EXPECT_GT(half, 0);
    MouseAt(100, 110);
    LeftClick();
    EXPECT_EQ(MixedLevel(), 0) << "volume 0 is silence";

    // Entry 65 cancels: word 94 returns to 255 and the mixer gives back exactly the level measured
    // before the screen opened.
    ClickEntryOnGrid(65);  // cancel
    EXPECT_EQ(Word(94), 255);
    EXPECT_EQ(MixedLevel(), full);
    GetSoundChannels().loopSe[0] = {};
    kit::DeleteSoundHandle(sound);
}

// A mute is heard at once; cancelling the screen takes it back and the music
// plays again.
TEST_F(ConfigScreenTest, AMuteTakenBackByCancelIsHeardAgain) {
    GetSoundChannels().windowActive = 1;
    SetWord(90, 255);  // master
    SetWord(91, 255);  // music
    std::vector<std::int16_t> pcm(2 * 4800, 10000);
    const int sound = kit::CreateSoundFromPcm(pcm.data(), 4800, kit::kMixRate, 2);
    GetSoundChannels().bgm = sound;
    // Clears the music channel and deletes the sound even when an ASSERT below ends the test
    // early.
    const testing_support::ScopeExit forget([sound] {
        GetSoundChannels().bgm = -1;
        kit::DeleteSoundHandle(sound);
    });
    GetEngineRuntime().bgmStreamState = 1;
    ApplyVolumes();
    kit::PlaySoundHandle(sound, kit::kSoundPlayLoop);
    const std::int16_t playing = MixedLevel();
    ASSERT_GT(playing, 0);

    for (int n : {19, 65}) DefineOnGrid(n);
    OpenConfigScreen(1);
    // Entry 19 mutes the music through word 95; the mixer falls silent while the screen is still
    // open.
    ClickEntryOnGrid(19);  // music muted
    EXPECT_EQ(Word(95), 1);
    EXPECT_EQ(MixedLevel(), 0);
    ClickEntryOnGrid(65);  // cancel
    EXPECT_EQ(Word(95), 0);
    EXPECT_EQ(MixedLevel(), playing);
}

// ---- the font chooser ----

std::vector<std::string> FontNames(int count) {
    std::vector<std::string> names;
    // Distinct Shift-JIS names numbered from 0, so the chooser has exactly count entries to lay
    // out.
    for (int i = 0; i < count; ++i) names.push_back(kit::Sj("フォント") + std::to_string(i));
    return names;
}

// Offsets are relative to the chooser panel's top-left corner, and hover goes through the settings
// screen's own update, as it does while the chooser sits over the screen.
void HoverChooser(int x, int y) {
    GetEngineRuntime().mouseX = GetFontChooser().x + x;
    GetEngineRuntime().mouseY = GetFontChooser().y + y;
    UpdateConfigScreenHover();
}

// Fonts run down a column of up to 16 rows starting at y 40, 20 apart, then into the next column
// 200 to the right: font 17 is at (210, 40) and font 48 at (410, 340).
TEST_F(ConfigScreenTest, ChooserLayoutByFontCount) {
    struct Case {
        int fonts;
        int columns;
        int rows;
        int pages;
        int lastFontX, lastFontY;  // where the page's last font is hovered
        int lastId;
        int emptyX, emptyY;  // a place with no font
    };
    const Case cases[] = {
        {0, 2, 0, 1, -1, -1, 0, 10, 40},
        {1, 2, 1, 1, 10, 40, 1, 210, 40},
        {16, 2, 16, 1, 10, 340, 16, 210, 40},
        {17, 2, 16, 1, 210, 40, 17, 210, 60},
        {48, 3, 16, 2, 410, 340, 48, -1, -1},
        {49, 3, 16, 2, 410, 340, 48, -1, -1},
    };
    for (const Case& c : cases) {
        GetEngineRuntime().fontNames = FontNames(c.fonts);
        OpenFontChooser();
        const FontChooser& f = GetFontChooser();
        EXPECT_EQ(f.columns, c.columns) << c.fonts << " fonts";
        EXPECT_EQ(f.rows, c.rows) << c.fonts << " fonts";
        EXPECT_EQ(f.pageCount, c.pages) << c.fonts << " fonts";
        int w = 0, h = 0;
        kit::GetSoftImageDimensions(f.image, &w, &h);
        EXPECT_EQ(w, c.columns * 200);
        EXPECT_EQ(h, c.rows * 20 + 32);
        // The panel is centred, its width the columns plus 16 and its height the rows plus 32: two
        // columns of 16 rows give x (800 - 416) / 2 = 192.
        EXPECT_EQ(f.x, (800 - c.columns * 200 - 16) / 2);
        EXPECT_EQ(f.y, (600 - c.rows * 20 - 32) / 2);
        if (c.lastFontX >= 0) {
            HoverChooser(c.lastFontX, c.lastFontY);
            EXPECT_EQ(f.hover, c.lastId) << c.fonts << " fonts";
        }
        if (c.emptyX >= 0) {
            HoverChooser(c.emptyX, c.emptyY);
            EXPECT_EQ(f.hover, 0) << c.fonts << " fonts: no font there";
        }
        // (380, 10) is the next-page button, which answers only when there is more than one page.
        HoverChooser(380, 10);
        EXPECT_EQ(f.hover, c.pages > 1 ? kFontChooserHoverNext : 0) << c.fonts << " fonts: next page";
        CloseFontChooser(1);
    }
}

TEST_F(ConfigScreenTest, ChooserPagesWrapAndTheSecondPageHoldsTheRest) {
    GetEngineRuntime().fontNames = FontNames(49);
    OpenFontChooser();
    // (360, 10) is the previous-page button; on the first page it wraps to the last.
    HoverChooser(360, 10);
    HandleFontChooserClick(1);
    EXPECT_EQ(GetFontChooser().page, 1) << "from the first page back to the last";
    HoverChooser(10, 40);
    // Hover counts from 1 on each page, while the selection is the index in the whole list: the
    // first font of the second page is font 49.
    EXPECT_EQ(GetFontChooser().hover, 1);
    HandleFontChooserClick(1);
    EXPECT_EQ(GetFontChooser().selected, 49);
    HoverChooser(10, 60);
    EXPECT_EQ(GetFontChooser().hover, 0) << "the list ends at the 49th";
    HoverChooser(380, 10);
    HandleFontChooserClick(1);
    EXPECT_EQ(GetFontChooser().page, 0) << "from the last page to the first";
}

TEST_F(ConfigScreenTest, ChooserCancelPathsPutTheBoldFlagBack) {
    struct Case {
        const char* what;
        int flags;
        int x, y;
    };
    const Case cases[] = {
        {"a right click", 2, 260, 10},
        {"a left click on nothing", 1, 100, 10},
    };
    // Entry 30 opens the font chooser; (260, 10) in the chooser toggles bold and adjust is changed
    // by hand, so both cancel paths must put back bold and adjust alike.
    DefineOnGrid(30);
    GetEngineRuntime().fontNames = FontNames(3);
    FontSettings& font = GetConfigurationState().fontSettings;
    for (const Case& c : cases) {
        font.bold = 0;
        font.adjust = 2;
        OpenConfigScreen(1);
        ClickEntryOnGrid(30);
        ASSERT_TRUE(GetFontChooser().open);
        HoverChooser(260, 10);
        HandleConfigScreenClick(1);
        EXPECT_EQ(font.bold, 1) << c.what << ": bold toggled";
        font.adjust = 5;
        HoverChooser(c.x, c.y);
        // Closing the chooser this way is a cancel, and the settings screen underneath stays open.
        HandleConfigScreenClick(c.flags);
        EXPECT_FALSE(GetFontChooser().open) << c.what;
        EXPECT_EQ(GetModeWords().systemScreenState, 4) << c.what << ": the settings stay open";
        EXPECT_EQ(font.bold, 0) << c.what;
        EXPECT_EQ(font.adjust, 2) << c.what;
        CloseConfigScreen(0);
    }
}

TEST_F(ConfigScreenTest, AScreenResetClosesTheChooserAndPutsTheBoldFlagBack) {
    DefineOnGrid(30);
    GetEngineRuntime().fontNames = FontNames(3);
    GetConfigurationState().fontSettings.bold = 0;
    OpenConfigScreen(1);
    ClickEntryOnGrid(30);
    HoverChooser(260, 10);
    HandleConfigScreenClick(1);
    // Closing the settings screen with 1 also closes the chooser, frees its image (the handle
    // becomes -1) and undoes the bold toggle.
    CloseConfigScreen(1);
    EXPECT_FALSE(GetFontChooser().open);
    EXPECT_EQ(GetFontChooser().image, -1);
    EXPECT_EQ(GetConfigurationState().fontSettings.bold, 0);
}

TEST_F(ConfigScreenTest, ApplyingWithNothingSelectedKeepsTheFaceAndTheBoldChange) {
    // The working directory moves into the temporary folder so the rebuilt atlas is written there.
    folder.enter();  // the rebuilt atlas is written beside the game
    GetEngineRuntime().fontNames = FontNames(3);
    FontSettings& font = GetConfigurationState().fontSettings;
    font.faceName = kit::Sj("どこにもない書体");
    OpenFontChooser();
    EXPECT_EQ(GetFontChooser().selected, 0) << "a face not installed selects nothing";
    HoverChooser(260, 10);
    HandleFontChooserClick(1);
    // (300, 10) applies; with no font selected the face name is kept but the bold change stands.
    HoverChooser(300, 10);
    HandleFontChooserClick(1);
    EXPECT_FALSE(GetFontChooser().open);
    EXPECT_EQ(font.faceName, kit::Sj("どこにもない書体"));
    EXPECT_EQ(font.bold, 1);
}

TEST_F(ConfigScreenTest, ApplyingAChosenFontRebuildsTheAtlasWithIt) {
    folder.enter();
    // The test relies on the machine's installed Japanese fonts, since the atlas is built from a
    // real face.
    const std::vector<std::string> installed = kit::ListInstalledJapaneseFonts();
    ASSERT_GE(installed.size(), 2u) << "the test machine has two Japanese faces";
    GetEngineRuntime().fontNames = installed;
    FontSettings& font = GetConfigurationState().fontSettings;
    font.faceName = installed[0];
    OpenFontChooser();
    // The selection is 1-based: the current face, first in the list, selects 1.
    EXPECT_EQ(GetFontChooser().selected, 1);
    HoverChooser(10, 60);  // the second font
    HandleFontChooserClick(1);
    HoverChooser(300, 10);
    HandleFontChooserClick(1);
    EXPECT_FALSE(GetFontChooser().open);
    EXPECT_EQ(font.faceName, installed[1]);
    EXPECT_EQ(ReadGameRegistryText("FONT_NAME", ""), installed[1]) << "stored by the atlas build";
}

// The atlas takes a while to build: before it starts, the panel is put on
// the screen again with "適用終了" lit as a switch that is on (green in the
// debug font), so the click is seen to be taken while the panel waits.
TEST_F(ConfigScreenTest, ApplyShowsThePanelAgainBeforeTheAtlasIsBuilt) {
    folder.enter();
    const std::vector<std::string> installed = kit::ListInstalledJapaneseFonts();
    ASSERT_GE(installed.size(), 2u) << "the test machine has two Japanese faces";
    GetEngineRuntime().fontNames = installed;
    GetConfigurationState().fontSettings.faceName = installed[0];
    OpenFontChooser();
    const int x = GetFontChooser().x, y = GetFontChooser().y;
    HoverChooser(10, 60);  // the second font
    HandleFontChooserClick(1);
    // Clearing the target and the counters first means the panel pixel and the single present can
    // only come from the redraw made during apply.
    kit::ClearDrawTarget();
    kit::ResetPresentCounters();
    HoverChooser(300, 10);
    HandleFontChooserClick(1);
    ASSERT_FALSE(GetFontChooser().open);
    EXPECT_EQ(kit::GetPresentCounters().presents, 1u) << "no frame shown before the build";
    const kit::BackBufferView view = kit::GetBackBuffer();
    // 0x404040 is the panel's colour at ten pixels in from its corner; the message is printed only
    // when the redraw did not happen.
    EXPECT_EQ(view.pixels[(y + 10) * view.pitch + x + 10] & 0xFFFFFF, 0x404040u) << "the panel is not on the screen";
}

// The settings of a game, changed on the screen through the engine's own
// input routing, are in force again after a restart.
TEST(ConfigScreenScenario, SettingsSurviveARestart) {
    scenario_testing::GameSources game;
    game.config += "region 4 = 100 100 140 120\n"     // instant text
                   "region 74 = 200 100 240 120\n"    // read text in its colour
                   "region 29 = 100 200 356 220\n"    // window alpha
                   "region 64 = 700 550 780 580\n";   // keep and close
    // Each target gets two frames for the hover to register, then the click and four frames for it
    // to be taken; (228, 210) is the middle of the alpha slider, 127.
    game.scripts["_start"] = {"!V1=1", "@STOP"};
    scenario_testing::Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(5);
    OpenConfigScreen(1);
    s.RunFrames(2);
    for (auto [x, y] : {std::pair{120, 110}, std::pair{220, 110}, std::pair{228, 210}, std::pair{740, 560}}) {
        s.MoveMouse(x, y);
        s.RunFrames(2);
        s.Click(x, y);
        s.RunFrames(4);
    }
    EXPECT_EQ(GetModeWords().systemScreenState, 0);
    s.Stop();
    // Clearing memory before the restart leaves the saved system data as the only source of the
    // three words checked after it.
    GetScriptVariables().userConfiguration.fill(0);
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(GetUserConfigurationWord(61), 1);
    EXPECT_EQ(GetUserConfigurationWord(54), 1);
    EXPECT_EQ(GetUserConfigurationWord(67), 127);
    EXPECT_EQ(GetRevealSpeed(), 255) << "instant text in force";
}

// CONFIG opens the screen; the script waits at the next record until the
// screen closes.
TEST(ConfigScreenScenario, TheConfigCommandOpensTheScreenAndTheScriptWaits) {
    scenario_testing::GameSources game;
    game.scripts["_start"] = {"@CONFIG", "!V1=1", "@STOP"};
    scenario_testing::Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(5);
    EXPECT_EQ(GetModeWords().systemScreenState, 4);
    // V1 stays 0 while the screen is open, since the script waits at the record after CONFIG.
    EXPECT_EQ(s.V(1), 0);
    CloseConfigScreen(0);
    s.RunFrames(5);
    EXPECT_EQ(s.V(1), 1);
}

// A single-colour picture of w x h pixels, all in one colour.
scenario_testing::ScenarioPicture Sheet(const std::string& name, int w, int h, std::uint32_t colour) {
    return {name, w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), colour)};
}

// The screen composed from plain sheets: blue base, red lit parts, a green
// knob 10 pixels wide; the master volume at 128, instant text on, and the
// mouse on the instant-text "off" button, which has no highlight sheet.
TEST(ConfigScreenScenario, SheetsLitEntriesKnobsAndBarsInTheFrame) {
    struct Case {
        const char* what;
        std::vector<std::string> system;
        std::vector<std::pair<int, std::uint32_t>> alongSlider;  // x at y 110
    };
    constexpr std::uint32_t kBlue = 0xFF0000FF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00;
    // The track is 256 wide and the knob 10, so the knob's left edge travels 246 pixels: 128 x 246
    // / 256 = 123, putting green at 223 to 232 with blue on both sides.
    const Case cases[] = {
        {"the knob at 100 + 128 x 246 / 256", {"#RULE_ETC"},
         {{222, kBlue}, {223, kGreen}, {232, kGreen}, {233, kBlue}}},
        {"bars of 4 pixels: 128 pixels lit", {"#RULE_ETC", "VOLUME_KNOB,4"},
         {{100, kRed}, {227, kRed}, {228, kBlue}}},
    };
    for (const Case& c : cases) {
        scenario_testing::GameSources game;
        game.config += "region 3 = 300 300 340 320\n"
                       "region 4 = 350 300 390 320\n"
                       "region 23 = 100 100 356 120\n"
                       "default_volumes = 128 255 255 255 255\n";
        game.scripts["_start"] = {"@STOP"};
        game.scripts["_system"] = c.system;
        game.pictures = {Sheet("sys_cfg1", 640, 480, kBlue), Sheet("sys_cfg2", 640, 480, kRed),
                         Sheet("sys_cfg3", 10, 20, kGreen)};
        scenario_testing::Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(3);
        // Word 61 set means instant text is on, so entry 4 is drawn from the red lit sheet.
        SetUserConfigurationWord(61, 1);
        OpenConfigScreen(1);
        s.MoveMouse(310, 310);
        s.RunFrames(3);
        int w = 0;
        const std::vector<std::uint32_t> frame = s.Frame(&w);
        const auto at = [&](int x, int y) { return frame[static_cast<std::size_t>(y * w + x)]; };
        EXPECT_EQ(at(300, 50), kBlue) << c.what;
        EXPECT_EQ(at(360, 310), kRed) << c.what << ": instant text lit";
        // Entry 3 has no highlight sheet, so its hovered pixel comes out halfway between the blue
        // base and the red lit sheet, about 128 red and 127 blue.
        const std::uint32_t hovered = at(310, 310);
        EXPECT_NEAR(static_cast<int>(hovered >> 16 & 0xFF), 128, 2) << c.what << ": half the lit sheet";
        EXPECT_NEAR(static_cast<int>(hovered & 0xFF), 127, 2) << c.what;
        for (auto [x, colour] : c.alongSlider) EXPECT_EQ(at(x, 110), colour) << c.what << " at x " << x;
        CloseConfigScreen(1);
    }
}

}  // namespace
