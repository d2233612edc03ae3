/*
 * Tests for reading the system definition tables: a message table of confirmation texts and a
 * layout table whose lines fill the system layout, the game config's region rectangles and cells,
 * the player's configuration words and the tables that drawing and sound read (quick button style,
 * auto speed table, gaiji table). ReadSystemDefinitions takes the message lines first and the
 * layout lines second, and LoadSystemDefinitions finds both as source files through the script
 * name and path lists. Every global these readers touch is reset before and after each test, so
 * tests do not depend on their order. Bad lines are reported as script messages, which the fixture
 * keeps quiet and collects so a test can check what was reported.
 */
#include "screens/system_definitions.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "data/data_archive.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/font_atlas.h"
#include "presentation/interface_parts.h"
#include "presentation/sound_channels.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "script/source_compiler.h"
#include "support/data_folder.h"
#include "support/definition_tables.h"
#include "support/headless_kit.h"
#include "support/temp_folder.h"
#include "writers/compressed_image_writer.h"

namespace {

using namespace tsuzuri;

// Config cell that, when nonzero, switches the settings page to slot volume mode.
constexpr int kSlotModeCell = 465;
constexpr int kTextSpeedCell = 258;
constexpr int kAutoSpeedCell = 257;
// Cell kVoiceVolumeCell + n takes the default volume given by line FLTn.
constexpr int kVoiceVolumeCell = 214;
// Word kVoiceVolumeWord + n is the player's volume for voice filter entry n; kSlotVolumeWord + n
// is the player's volume for slot n.
constexpr int kVoiceVolumeWord = 10;
constexpr int kSlotVolumeWord = 71;
// When this word is nonzero, voices whose names start with a filter name are muted.
constexpr int kFilterMuteWord = 45;

using Lines = std::vector<std::string>;

class SystemDefinitions : public testing_support::HeadlessKitTest<64, 48> {
protected:
    // Cleaning first drops whatever an earlier test left in the globals, and clearing the recent
    // messages means Reported sees only this test's reports.
    void SetUp() override {
        HeadlessKitTest::SetUp();
        Clean();
        SetScriptMessagesQuiet(true);
        ClearRecentScriptMessages();
    }
    void TearDown() override {
        // The script lists are emptied before cleaning, so no later load follows paths into the
        // temporary folder, which goes with the fixture.
        WriteTables({});
        Clean();
        HeadlessKitTest::TearDown();
    }
    // The tables as source files the script list names, as a developer's
    // folder of sources has them.
    void WriteTables(const std::map<std::string, std::string>& tables) const {
        // Both lists are rebuilt together so that a name and its path share an index.
        ScriptNameList.clear();
        ScriptPathList.clear();
        for (const auto& [name, text] : tables) {
            // The name "_SYSTEM", for example, is written to "table_SYSTEM.txt".
            const std::string file = "table" + name + ".txt";
            folder_.write(file, text);
            ScriptNameList.push_back(name);
            ScriptPathList.push_back(folder_.file(file));
        }
    }
    static void Clean() {
        // Reading two empty tables brings back the built-in confirm texts and layout defaults, as
        // the confirm test shows; the rest are replaced by default-constructed values.
        ReadSystemDefinitions({}, {});
        GetGameConfig() = GameConfig{};
        GetScriptVariables() = ScriptVariables{};
        GetConfigurationState() = ConfigurationState{};
        GetSoundLayout() = SoundLayout{};
        GetQuickButtonStyle() = QuickButtonStyle{};
        GetAutoSpeedTable() = SpeedTable{};
        GetGaijiTable() = GaijiTable{};
    }
    static void ReadSystem(const Lines& lines) { ReadSystemDefinitions({}, lines); }
    static const RegionRect& Region(int n) { return GetGameConfig().regionRects[static_cast<std::size_t>(n)]; }
    static std::vector<int> Rect(int n) {
        const RegionRect& r = Region(n);
        // The kind comes last; the tests treat kind 0 as a region that is switched off.
        return {r.x1, r.y1, r.x2, r.y2, r.kind};
    }
    // True when a report names the line.
    static bool Reported(std::string_view line) {
        // A substring match, so a test can pass the whole line or only its key.
        for (const ScriptMessage& m : GetRecentScriptMessages())
            if (m.text.find(line) != std::string::npos) return true;
        return false;
    }
    testing_support::TempFolder folder_;
};

TEST_F(SystemDefinitions, ConfirmTextsStartAtTheBuiltInTextsAndTakeExactKeys) {
    EXPECT_EQ(GetConfirmText(kConfirmTextExit), kit::Sj("ゲームを終了しますか？"));
    EXPECT_EQ(GetConfirmText(kConfirmTextQuickSave), kit::Sj("Ｑセーブしました"));
    const std::string changed = kit::Sj("やめますか");
    // The keys must match exactly: "confirm_load" stays at its built-in text, a colon also
    // separates key from text, the empty line is skipped and the unknown key changes nothing.
    ReadSystemDefinitions(Lines{"CONFIRM_EXIT," + changed, "CONFIRM_TITLE,Back, really?", "confirm_load,lower case",
                                "CONFIRM_QS:saved", "", "CONFIRM_GRA,10,-20,1", "UNKNOWN,1"},
                          {});
    struct Case {
        const char* key;
        std::string text;
    } cases[] = {
        {"CONFIRM_EXIT", changed},
        {"CONFIRM_TITLE", "Back"},                             // the text ends at a comma
        {"CONFIRM_LOAD", kit::Sj("ロードしますか？")},       // keys keep their case
        {"CONFIRM_QS", "saved"},
        {"CONFIRM_DELETE", kit::Sj("削除しますか？")},
        {"CONFIRM_GRA", ""},                                   // not a text
    };
    // The lookup by key name reaches the same texts as the lookup by constant.
    for (const Case& c : cases) EXPECT_EQ(GetConfirmText(std::string_view(c.key)), c.text) << c.key;
    // CONFIRM_GRA fills the panel layout, not a text; its negative offset is kept as given.
    EXPECT_EQ(GetConfirmPanelLayout().x, 10);
    EXPECT_EQ(GetConfirmPanelLayout().y, -20);
    EXPECT_EQ(GetConfirmPanelLayout().centred, 1);

    // Read again without the table: the built-in texts come back.
    ReadSystemDefinitions({}, {});
    EXPECT_EQ(GetConfirmText(kConfirmTextExit), kit::Sj("ゲームを終了しますか？"));
    EXPECT_EQ(GetConfirmPanelLayout().x, 0);
}

TEST_F(SystemDefinitions, SystemLinesFillTheirFields) {
    const SystemLayout& l = GetSystemLayout();
    struct Case {
        const char* line;
        std::function<std::vector<int>()> field;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"volume_knob,4", [&] { return std::vector<int>{l.volumeKnob}; }, {4}},
        {"TW_SAMPLE_TYPE,2", [&] { return std::vector<int>{l.sampleWindowType}; }, {2}},
        {"SAVE_DEL_RECT,1,2,3,4", [&] { auto r = l.saveDeleteRect; return std::vector<int>{r.x1, r.y1, r.x2, r.y2}; }, {1, 2, 3, 4}},
        {"QB_TYPE,1", [&] { return std::vector<int>{l.quickButtonType}; }, {1}},
        {"QB_OM_OFS,-3,5", [&] { return std::vector<int>{l.quickButtonPopupOffset.dx, l.quickButtonPopupOffset.dy}; }, {-3, 5}},
        {"BLOG_DARK,1,2,3,$80", [&] { return std::vector<int>(l.backlogDark.begin(), l.backlogDark.end()); }, {1, 2, 3, 128}},
        {"BLOG_TYPE,2", [&] { return std::vector<int>{l.backlogType}; }, {2}},
        {"BLOG_EXIT,5,6,7,8", [&] { auto r = l.backlogExit; return std::vector<int>{r.x1, r.y1, r.x2, r.y2}; }, {5, 6, 7, 8}},
        {"FILTER_REVERSE,1", [&] { return std::vector<int>{l.filterReverse}; }, {1}},
        {"FILTER_MATCH,1", [&] { return std::vector<int>{l.filterMatch}; }, {1}},
        {"FILTER_PAGE,10,20,30,40", [&] { return Rect(89); }, {10, 20, 30, 40, 1}},
        {"VOL_BAR_SIZE,100,10", [&] { return std::vector<int>{l.volumeBarSize.w, l.volumeBarSize.h}; }, {100, 10}},
        {"VOL_BTN+,1,2", [&] { return std::vector<int>{l.volumePlusOffset.dx, l.volumePlusOffset.dy}; }, {1, 2}},
        {"VOL_BTN-,3,4", [&] { return std::vector<int>{l.volumeMinusOffset.dx, l.volumeMinusOffset.dy}; }, {3, 4}},
        // Matched by the beginning, in order: VOL_SETTING is VOL_SET, whose
        // default 0 means full volume.
        {"VOL_SETTING,3,50,60,0,1,2,3,4,5,6", [&] {
             // The fields after the slot number are x 50, y 60, the default 0 (stored as 255),
             // then mute 1,2, second 3,4 and pair size 5,6.
             auto s = l.slots[3];
             return std::vector<int>{s.x, s.y, s.muteX, s.muteY, s.secondX, s.secondY, s.pairW, s.pairH, l.slotDefaults[3]};
         }, {50, 60, 1, 2, 3, 4, 5, 6, 255}},
        {"VOL_SET,4,1,1,99", [&] { return std::vector<int>{l.slotDefaults[4]}; }, {99}},
        {"VOL_SE,4", [&] { return std::vector<int>{l.categorySlot[3]}; }, {4}},
        {"VOL_BGCV,9", [&] { return std::vector<int>{l.categorySlot[6]}; }, {9}},
        {"VOL_TEST_SIZE,30,20", [&] { return std::vector<int>{l.testButtonSize.w, l.testButtonSize.h}; }, {30, 20}},
        {"VOL_TEST_LPSE,7,8", [&] { return std::vector<int>{l.testButtons[2].x, l.testButtons[2].y}; }, {7, 8}},
    };
    for (const Case& c : cases) {
        // Each case reads its line alone, and the field is checked straight after.
        ReadSystem({c.line});
        EXPECT_EQ(c.field(), c.expected) << c.line;
    }
    ClearRecentScriptMessages();
    // Layout lines are upper-cased whole, so the lower-case key is still found; a test button
    // given no name gets the built-in sample's name.
    ReadSystem({"VOL_TEST_SE,5,6", "vol_test_cv,1,2,voice_a"});
    EXPECT_EQ(l.testButtons[1].name, "TEST_SE");  // no name: the built-in sample
    EXPECT_EQ(l.testButtons[0].name, "VOICE_A");  // upper-cased with the line
    // No reports: both lines are well-formed.
    EXPECT_TRUE(GetRecentScriptMessages().empty());
}

TEST_F(SystemDefinitions, SpeedTablesSetTheirButtonsAndDefaults) {
    // Region 93 is set beforehand to see that a button past the count of 3 is left alone.
    GetGameConfig().regionRects[93].kind = 3;
    // TEXT_SPD is count 3, default 2, button size 40 by 20, then x, y, value for each button; the
    // first button at (10,100) becomes the rectangle 10,100 to 50,120. AUTO_SPD's buttons would
    // start at region 95.
    ReadSystem({"TEXT_SPD,3,2,40,20,10,100,5,60,100,50,110,100,200", "AUTO_SPD,0,7,1,1,9,9,9"});
    const SystemLayout& l = GetSystemLayout();
    EXPECT_EQ(l.textSpeedCount, 3);
    EXPECT_EQ(std::vector<int>(l.textSpeedValues.begin(), l.textSpeedValues.begin() + 3), (std::vector<int>{5, 50, 200}));
    EXPECT_EQ(GetGameConfig().Cell(kTextSpeedCell), 2);
    EXPECT_EQ(Rect(90), (std::vector<int>{10, 100, 50, 120, 1}));
    EXPECT_EQ(Rect(92), (std::vector<int>{110, 100, 150, 120, 1}));
    EXPECT_EQ(Region(93).kind, 3);  // beyond the count: untouched
    // A count of 0 leaves the table off but still sets the default.
    EXPECT_EQ(l.autoSpeedCount, 0);
    EXPECT_EQ(GetGameConfig().Cell(kAutoSpeedCell), 7);
    EXPECT_EQ(Region(95).kind, 0);
}

TEST_F(SystemDefinitions, VoicePageEntriesPlaceTheirControls) {
    // Region 176 starts on, the on button of entry 6 (FLT06), which the test checks stays on.
    GetGameConfig().regionRects[176].kind = 1;
    // FILTER_BUTTON is size 20 by 10 with the on button at offset (0,0) and the off button at
    // (30,0); FILTER_VOLUME is size 100 by 8 at offset (0,20); FILTER_TEST is 16 by 16 at
    // (110,20). FLT03 at (100,200) thus gets on 100..120, off 130..150, slider 100..200 at y 220
    // and test 210..226.
    ReadSystem({"FILTER_BUTTON,20,10,0,0,30,0", "FILTER_VOLUME,100,8,0,20", "FILTER_TEST,16,16,110,20",
                "FLT03,Aoi,100,200,180", "FLT5,Same,10,10,0", "FILTER_BUTTON,20,10,0,0,0,0", "FLT06,Twin,0,0,0",
                "FLT07,Mob,-1,3,0"});
    const SystemLayout& l = GetSystemLayout();
    EXPECT_EQ(GetVoiceFilterNames()[3], "AOI");
    EXPECT_EQ(l.fltX[3], 100);
    EXPECT_EQ(l.fltY[3], 200);
    EXPECT_EQ(GetGameConfig().Cell(kVoiceVolumeCell + 3), 180);
    EXPECT_EQ(Rect(164 + 6), (std::vector<int>{100, 200, 120, 210, 1}));  // on
    EXPECT_EQ(Rect(165 + 6), (std::vector<int>{130, 200, 150, 210, 1}));  // off
    EXPECT_EQ(Rect(100 + 3), (std::vector<int>{100, 220, 200, 228, 2}));  // slider with arrows
    EXPECT_EQ(Rect(132 + 3), (std::vector<int>{210, 220, 226, 236, 1}));  // test
    EXPECT_EQ(GetVoiceFilterNames()[5], "SAME");  // one digit is enough
    // One toggle where the off button sits on the on button.
    EXPECT_EQ(Region(164 + 12).kind, 1);
    EXPECT_EQ(Region(165 + 12).kind, 0);
    // Hidden: no controls, and the volume of entry 3.
    for (int n : {100 + 7, 132 + 7, 164 + 14, 165 + 14}) EXPECT_EQ(Region(n).kind, 0) << n;
    EXPECT_EQ(l.fltFollow[7], 3);
    EXPECT_EQ(l.fltFollow[3], 0);
}

TEST_F(SystemDefinitions, MalformedLinesAreReportedAndLeaveSaneState) {
    // Region 299 starts on so that the CFG_OM case can show only its popup picture changes.
    GetGameConfig().regionRects[299].kind = 1;
    struct Case {
        const char* line;
        std::function<bool()> sane;
    };
    const SystemLayout& l = GetSystemLayout();
    const auto namesEmpty = [] {
        for (const std::string& n : GetVoiceFilterNames())
            if (!n.empty()) return false;
        return true;
    };
    const Case cases[] = {
        {"FLTAB,X,1,1,1", namesEmpty},
        {"FLT,X,1,1,1", namesEmpty},
        {"FLT1A,X,1,1,1", namesEmpty},
        {"FLT32,X,1,1,1", namesEmpty},
        {"FLT123,X,1,1,1", namesEmpty},
        {"FLT05,X,-1,77", [&] { return l.fltFollow[5] == 31; }},
        {"VOL_SET,12,1,1,1", [&] { return l.slotDefaults == decltype(l.slotDefaults){}; }},
        {"VOL_SET,-1,1,1,1", [&] { return l.slotDefaults == decltype(l.slotDefaults){}; }},
        {"VOL_BGM,10", [&] { return l.categorySlot[1] == 0; }},
        {"TEXT_SPD,9,0,1,1,1,1,11,2,2,22,3,3,33,4,4,44,5,5,55,6,6,66",
         [&] { return l.textSpeedCount == 5 && l.textSpeedValues[4] == 55 && Region(95).kind == 0; }},
        {"AUTO_SPD,-2,0", [&] { return l.autoSpeedCount == 0; }},
        {"CFG_OM,298,5,7,1,2", [&] { return Region(299).popupPicture == 7 && Region(299).kind == 1; }},
        {"CFG_OM,-3,4,7,1,2", [&] { return Region(0).popupPicture == 7 && Region(1).popupPicture == 0; }},
    };
    for (const Case& c : cases) {
        ClearRecentScriptMessages();
        ReadSystem({c.line});
        EXPECT_TRUE(Reported(c.line)) << c.line;
        EXPECT_TRUE(c.sane()) << c.line;
    }
}

TEST_F(SystemDefinitions, PictureCharactersComeFromTheirPicturesAndOnlyDoubleByteOnesCount) {
    archive_testing::DataFolder data;
    // The two double-byte characters are given as raw bytes; the first also names a 2 by 1 picture
    // in the archive.
    const std::string star = "\x81\x9A";
    const std::string heart = "\x81\x9B";
    const std::uint32_t pixels[] = {0xFF123456u, 0xFF123456u};
    data.writeArchive("tn_scr.trn", writers::DataArchiveWriteKind::ScriptPlain, {{"A", {0}, 0, 0}});
    data.writeArchive("tn_gra.trn", writers::DataArchiveWriteKind::Picture,
                      {{star, writers::EncodeCompressedImage(reinterpret_cast<const std::uint8_t*>(pixels), 2, 1, 8)}});
    ASSERT_EQ(LoadArchiveIndexes(), 0);

    // The lower-case "x" is upper-cased with the line, then dropped and reported as single-byte.
    ReadSystem({"GAIJI," + star + "x" + heart});
    const SystemLayout& l = GetSystemLayout();
    EXPECT_EQ(l.gaijiText, star + heart);
    EXPECT_TRUE(Reported("GAIJI"));  // the single-byte "X" is left out
    ASSERT_GE(l.gaijiImages[0], 0);
    EXPECT_EQ(kit::GetSoftImageRow(l.gaijiImages[0], 0)[0], 0xFF123456u);
    // The heart has no picture and gets -1; slot 2, beyond the two characters, stays -1 as well.
    EXPECT_EQ(l.gaijiImages[1], -1);  // no picture: the font draws it
    EXPECT_EQ(l.gaijiImages[2], -1);
    // The font atlas draws from the same table.
    EXPECT_EQ(GetGaijiTable().text, star + heart);
    EXPECT_EQ(GetGaijiTable().images, (std::vector<int>{l.gaijiImages[0], -1}));

    // More than the table holds: the first 100 are kept.
    std::string many;
    // 101 double-byte characters are 202 bytes; 100 are kept, 200 bytes, and the overflow is
    // reported.
    for (int i = 0; i < 101; ++i) many += star;
    ClearRecentScriptMessages();
    ReadSystem({"GAIJI," + many});
    EXPECT_EQ(l.gaijiText.size(), 200u);
    EXPECT_EQ(GetGaijiTable().images.size(), 100u);
    EXPECT_TRUE(Reported("GAIJI"));
    // The folder goes with the test; so do the indexes that point into it.
    PictureArchives = {};
    ScriptArchives = {};
}

TEST_F(SystemDefinitions, ADefaultVoiceVolumeReplacesAZeroOnlyWhenTheSettingsAreDefaults) {
    struct Case {
        bool defaulted;  // no system data file was read
        int before;
        int after;
    };
    // The FLT03 default of 180 replaces the player's 0 only when no system data file was read; a
    // nonzero volume is always kept.
    const Case cases[] = {{true, 0, 180}, {false, 0, 0}, {true, 90, 90}, {false, 90, 90}};
    for (const Case& c : cases) {
        GetConfigurationState().systemDataDefaulted = c.defaulted;
        SetUserConfigurationWord(kVoiceVolumeWord + 3, c.before);
        ReadSystem({"FLT03,AOI,1,1,180"});
        EXPECT_EQ(GetUserConfigurationWord(kVoiceVolumeWord + 3), c.after) << c.defaulted << " " << c.before;
    }
}

TEST_F(SystemDefinitions, SlotVolumeModeReplacesTheSettingsVolumeControls) {
    // Slot 0 is at (50,60) with default 0, which stands for 255, and mute at (200,60); slot 2 is
    // at (50,80) with default 128, mute at (200,80), second button at (220,80) and pair size 16 by
    // 14; the plus button sits 110 to the right and the minus 10 to the left.
    const Lines lines = {"VOL_BAR_SIZE,100,10", "VOL_MUTE_SIZE,12,12", "VOL_BTN_SIZE,8,8", "VOL_BTN+,110,0",
                         "VOL_BTN-,-10,0", "VOL_SET,0,50,60,0,200,60", "VOL_SET,2,50,80,128,200,80,220,80,16,14",
                         "VOL_TEST_SIZE,30,10", "VOL_TEST_SYS,300,10"};
    struct Case {
        bool slotMode;
        bool defaulted;
        int firstSlotVolume;  // the player's, before
    };
    const Case cases[] = {{true, true, 0}, {true, false, 0}, {true, true, 40}, {false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slotMode << c.defaulted << c.firstSlotVolume);
        GetGameConfig() = GameConfig{};
        // The cell, and each region the slot mode turns off, are set again on every case since one
        // case's reading changes them.
        GetGameConfig().cells[kSlotModeCell] = c.slotMode;
        for (int n : {19, 28, 87, 88, 230}) GetGameConfig().regionRects[static_cast<std::size_t>(n)].kind = 1;
        GetConfigurationState().systemDataDefaulted = c.defaulted;
        GetScriptVariables().userConfiguration.fill(0);
        SetUserConfigurationWord(kSlotVolumeWord, c.firstSlotVolume);
        ReadSystem(lines);
        if (!c.slotMode) {
            // Without slot mode no slot regions are made, the older volume controls stay and the
            // player's volumes are untouched.
            EXPECT_EQ(Region(240).kind, 0);
            EXPECT_EQ(Region(19).kind, 1);
            EXPECT_EQ(GetUserConfigurationWord(kSlotVolumeWord + 2), 0);
            continue;
        }
        // Slot n's bar is region 240 + n at the bar size, so slot 0 spans 50..150 by 60..70; slot
        // 1 has no VOL_SET and stays off.
        EXPECT_EQ(Rect(240), (std::vector<int>{50, 60, 150, 70, 1}));
        EXPECT_EQ(Region(241).kind, 0);  // unused slot
        EXPECT_EQ(Rect(242), (std::vector<int>{50, 80, 150, 90, 1}));
        EXPECT_EQ(Rect(250), (std::vector<int>{200, 60, 212, 72, 1}));
        // Slot 2's mute and second buttons are regions 254 and 255, sized by the pair (16 by 14)
        // instead of the 12 by 12 mute size.
        EXPECT_EQ(Rect(254), (std::vector<int>{200, 80, 216, 94, 1}));  // the pair's size
        EXPECT_EQ(Rect(255), (std::vector<int>{220, 80, 236, 94, 1}));
        // Plus buttons are regions 280 + n and minus buttons 290 + n: slot 0's plus is at 50 + 110
        // = 160 and minus at 50 - 10 = 40. The system test button is region 273.
        EXPECT_EQ(Rect(280), (std::vector<int>{160, 60, 168, 68, 1}));
        EXPECT_EQ(Rect(290), (std::vector<int>{40, 60, 48, 68, 1}));
        EXPECT_EQ(Region(281).kind, 0);
        EXPECT_EQ(Rect(273), (std::vector<int>{300, 10, 330, 20, 1}));
        for (int n : {19, 28, 87, 88, 230}) EXPECT_EQ(Region(n).kind, 0) << n;
        // Slot defaults go to the player only when the settings are defaults and slot 0 is still
        // 0; then slot 0 takes 255 and slot 2 takes 128.
        const bool defaults = c.defaulted && c.firstSlotVolume == 0;
        EXPECT_EQ(GetUserConfigurationWord(kSlotVolumeWord), defaults ? 255 : c.firstSlotVolume);
        EXPECT_EQ(GetUserConfigurationWord(kSlotVolumeWord + 2), defaults ? 128 : 0);
    }
}

TEST_F(SystemDefinitions, PresentationPlaysAndDrawsWithTheReadValues) {
    GetGameConfig().cells[kSlotModeCell] = 1;
    // AUTO_SPD here has count 2, default 1, button size 10 by 10 and values 40 and 200; VOL_CV
    // puts voices on slot 2.
    ReadSystem({"QB_TYPE,1", "QB_OM_OFS,3,4", "AUTO_SPD,2,1,10,10,0,0,40,20,0,200", "VOL_CV,2", "FILTER_MATCH,1",
                "FLT00,MOB,1,1,0"});
    EXPECT_EQ(GetQuickButtonStyle().type, 1);
    EXPECT_EQ(GetQuickButtonStyle().popupDx, 3);
    EXPECT_EQ(GetQuickButtonStyle().popupDy, 4);
    // Index 1 picks the second button's 200; index 4, past the count of 2, gives 200 as well.
    EXPECT_EQ(SpeedFromTable(GetAutoSpeedTable(), 1), 200);
    EXPECT_EQ(SpeedFromTable(GetAutoSpeedTable(), 4), 200);
    SetUserConfigurationWord(kSlotVolumeWord + 2, 77);
    EXPECT_EQ(GetCategoryVolume(2), 77);  // voices play at slot 2's volume
    SetUserConfigurationWord(kFilterMuteWord, 1);
    // Filter names match only at the start of a voice name.
    EXPECT_TRUE(IsVoiceMuted("MOB_001"));
    EXPECT_FALSE(IsVoiceMuted("XMOB_001"));  // only at the start of the name
}

TEST_F(SystemDefinitions, LoadingReadsBothTablesAndLeavesTheSubScriptSlotAlone) {
    // The table names as the loader looks them up: _SYS_MES for confirm texts, _SYSTEM for the
    // layout.
    WriteTables({{"_SYS_MES", "CONFIRM_EXIT,Quit?\n"}, {"_SYSTEM", "QB_TYPE,1\n"}});
    GetScriptSlot(kSubScriptSlot).stringPool = {"a running sub-script"};
    LoadSystemDefinitions();
    EXPECT_EQ(GetConfirmText(kConfirmTextExit), "Quit?");
    EXPECT_EQ(GetQuickButtonStyle().type, 1);
    // Reading the tables leaves the sub-script slot's string pool as it was.
    EXPECT_EQ(GetScriptSlot(kSubScriptSlot).stringPool, (std::vector<std::string>{"a running sub-script"}));

    // Missing tables leave every default, and say nothing.
    WriteTables({});
    // Reports are cleared so that any message from the load with no tables would show.
    ClearRecentScriptMessages();
    LoadSystemDefinitions();
    EXPECT_TRUE(GetRecentScriptMessages().empty());
    EXPECT_EQ(GetConfirmText(kConfirmTextExit), kit::Sj("ゲームを終了しますか？"));
    EXPECT_EQ(GetQuickButtonStyle().type, 0);
}

}  // namespace
