// The save and load screen: where slots and tabs lie, how a caption's title
// is cut into lines, delete, copy and move of save files with failures put
// in, the window menu's saving switch, the screen's pages, hover and modes
// in a small running game, a save made and loaded by clicks, and the LOAD
// command.
#include "screens/save_load_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "kit/files.h"
#include "kit/registry.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/interface_parts.h"
#include "screens/confirm_panel.h"
#include "screens/debug_font.h"
#include "screens/save_files.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "support/scenario.h"
#include "support/temp_folder.h"

namespace {

using namespace tsuzuri;
using scenario_testing::GameSources;
using scenario_testing::Scenario;
namespace es = engine_state;

TEST(SaveLoadGeometry, SlotsFillRowsOrColumnsAndTabsStepByTheirPitch) {
    SaveLoadLayout l;
    l.firstSlot = {20, 30};
    l.slotPitch = {100, 50};
    l.columns = 3;
    l.rows = 2;
    l.firstTab = {10, 400};
    l.tabPitch = {40, 2};
    l.tabWidth = 30;
    l.tabHeight = 20;
    struct Case {
        bool columnMajor;
        int slot;
        int x, y;
    };
    const Case cases[] = {
        {false, 0, 20, 30},  {false, 2, 220, 30}, {false, 3, 20, 80}, {false, 5, 220, 80},
        {true, 1, 20, 80},   {true, 2, 120, 30},  {true, 5, 220, 80},
    };
    for (const Case& c : cases) {
        l.columnMajor = c.columnMajor;
        const SaveLoadPoint at = SaveSlotPosition(l, c.slot);
        EXPECT_EQ(at.x, c.x) << c.columnMajor << " slot " << c.slot;
        EXPECT_EQ(at.y, c.y) << c.columnMajor << " slot " << c.slot;
    }
    const SaveLoadRect tab = PageTabRect(l, 3);
    EXPECT_EQ(tab.x1, 130);
    EXPECT_EQ(tab.y1, 406);
    EXPECT_EQ(tab.x2, 160);
    EXPECT_EQ(tab.y2, 426);
    EXPECT_TRUE(tab.Holds(130, 406));
    EXPECT_FALSE(tab.Holds(160, 410));  // the right edge is outside
    EXPECT_FALSE(tab.Holds(140, 426));
}

TEST(SaveTitleWrap, BreaksAtMarksAndWidthsNeverInsideACharacter) {
    const std::string a = kit::Sj("あ");  // two bytes each
    std::string kana;
    for (int i = 0; i < 6; ++i) kana += a;
    struct Case {
        const char* what;
        std::string title;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"no mark and no width: one line however long", std::string(300, 'x'), 0, {std::string(300, 'x')}},
        {"at each \\N, the mark dropped", "one\\Ntwo\\Nthree", 0, {"one", "two", "three"}},
        {"single bytes break every w - 1 bytes", "abcdefgh", 4, {"abc", "def", "gh"}},
        {"double bytes, w even: after w bytes", kana, 4, {a + a, a + a, a + a}},
        {"double bytes, w odd: after w - 1 bytes", kana, 5, {a + a, a + a, a + a}},
        // A single byte first puts a trail byte at w - 1; the line ends
        // before the character instead of inside it.
        {"mixed: never inside a character", "x" + a + a, 4, {"x" + a, a}},
        {"a wrap width of 1 still takes a whole character", a + "b", 1, {a, "b"}},
        // 0x5C is the trail byte of "ソ": not a line mark.
        {"a backslash trail byte is no mark", kit::Sj("ソ") + "N", 0, {kit::Sj("ソ") + "N"}},
        {"empty and (null) give no lines", "(null)", 0, {}},
        {"at most ten lines", "1\\N2\\N3\\N4\\N5\\N6\\N7\\N8\\N9\\N10\\N11", 0,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapSaveTitle(c.title, c.width), c.lines) << c.what;
}

// ---- delete, copy and move on a temporary folder ----

int g_failAt = -1;  // the operation number that fails, -1 none
int g_calls = 0;
bool Counted() { return g_calls++ != g_failAt; }
bool FailingRemove(const std::string& path) { return Counted() && kit::DeleteFileByPath(path); }
bool FailingRename(const std::string& from, const std::string& to) {
    if (!Counted()) return false;
    const std::string a = kit::ToHostPath(from), b = kit::ToHostPath(to);
    return std::rename(a.c_str(), b.c_str()) == 0;
}
bool FailingCopy(const std::string& from, const std::string& to) { return Counted() && kit::CopyFileByPath(from, to); }
constexpr SaveFileOperations kFailing = {FailingRemove, FailingRename, FailingCopy};

class SaveFileMachine : public ::testing::Test {
protected:
    void SetUp() override {
        SetSaveDirectory(folder.path());
        SetSaveFileOperations(&kFailing);
    }
    void TearDown() override {
        SetSaveFileOperations(nullptr);
        SetSaveDirectory("save");
    }
    void Put(int n, const std::string& bytes) const {
        std::ofstream(kit::ToHostPath(SaveFilePath(n)), std::ios::binary) << bytes;
    }
    std::string Get(int n) const {
        std::vector<std::uint8_t> bytes;
        if (!kit::ReadWholeFile(SaveFilePath(n), bytes)) return "-";
        return std::string(bytes.begin(), bytes.end());
    }
    void Start(int failAt) {
        g_failAt = failAt;
        g_calls = 0;
    }
    testing_support::TempFolder folder;
};

TEST_F(SaveFileMachine, EachOperationFailingAtEachStepLeavesEverySaveWhereItWas) {
    struct Case {
        const char* what;
        bool targetExists;
        int op;  // 0 delete 1, 1 copy 1 to 2, 2 move 1 to 2
        int failAt;
        bool ok;
        const char* one;  // save 1 and save 2 afterwards
        const char* two;
    };
    const Case cases[] = {
        {"delete", true, 0, -1, true, "-", "B"},
        {"delete refused", true, 0, 0, false, "A", "B"},
        {"copy onto a free slot", false, 1, -1, true, "A", "A"},
        {"copy onto a save", true, 1, -1, true, "A", "A"},
        {"copy refused", true, 1, 0, false, "A", "B"},
        {"move to a free slot", false, 2, -1, true, "-", "A"},
        {"move refused", false, 2, 0, false, "A", "-"},
        {"swap", true, 2, -1, true, "B", "A"},
        {"swap: the first rename fails", true, 2, 0, false, "A", "B"},
        {"swap: the second fails, the first is undone", true, 2, 1, false, "A", "B"},
        {"swap: the third fails, both are undone", true, 2, 2, false, "A", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::DeleteFileByPath(SaveFilePath(1));
        kit::DeleteFileByPath(SaveFilePath(2));
        Put(1, "A");
        if (c.targetExists) Put(2, "B");
        Start(c.failAt);
        bool ok = false;
        if (c.op == 0) ok = DeleteSaveFileNumber(1);
        if (c.op == 1) ok = CopySaveFileNumber(1, 2);
        if (c.op == 2) ok = MoveSaveFileNumber(1, 2);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(Get(1), c.one);
        EXPECT_EQ(Get(2), c.two);
        EXPECT_FALSE(kit::FileExists(GetSaveDirectory() + "/swap.sav.tmp"));
    }
}

// ---- the screen in a running game ----

// 640 x 480; 2 x 2 slots of 100 x 50 from (20, 20), 120 and 60 apart; three
// pages with tabs at the bottom; thumbnails 4 x 3 inside the slots; page 3
// holds the automatic saves.
constexpr const char* kLayout =
    "cell 113 = 100\ncell 114 = 50\ncell 115 = 20\ncell 116 = 20\ncell 117 = 120\ncell 118 = 60\n"
    "cell 119 = 4\ncell 120 = 0\ncell 121 = 30\ncell 122 = 20\ncell 123 = 20\ncell 124 = 400\n"
    "cell 125 = 40\ncell 126 = 0\ncell 127 = 4\ncell 128 = 3\ncell 129 = 60\ncell 130 = 5\ncell 131 = 1\n"
    "cell 132 = 500\ncell 133 = 400\ncell 134 = 600\ncell 135 = 440\n"   // close
    "cell 136 = 500\ncell 137 = 340\ncell 138 = 600\ncell 139 = 380\n"   // delete
    "cell 140 = 380\ncell 141 = 340\ncell 142 = 480\ncell 143 = 380\n"   // copy
    "cell 144 = 380\ncell 145 = 400\ncell 146 = 480\ncell 147 = 440\n"   // move
    "cell 148 = 260\ncell 149 = 340\ncell 150 = 300\ncell 151 = 380\n"   // previous
    "cell 152 = 310\ncell 153 = 340\ncell 154 = 350\ncell 155 = 380\n"   // next
    "cell 156 = 260\ncell 157 = 400\ncell 158 = 300\ncell 159 = 440\n"   // save switch
    "cell 160 = 310\ncell 161 = 400\ncell 162 = 350\ncell 163 = 440\n"   // load switch
    "cell 178 = 2\ncell 179 = 2\ncell 180 = 3\ncell 181 = 3\ncell 182 = 0\n";

scenario_testing::ScenarioPicture Solid(const char* name, int w, int h, std::uint32_t colour) {
    return {name, w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, colour)};
}

// The confirmation panel, its yes and no buttons 20 and 140 pixels into it.
constexpr const char* kPanelCells = "cell 197 = 20\ncell 198 = 140\ncell 199 = 70\ncell 200 = 70\n";
std::vector<scenario_testing::ScenarioPicture> PanelPictures() {
    return {Solid("SYS_PANEL", 200, 100, 0xFF303030), Solid("SYS_PANEL_Y1", 40, 20, 0xFF00A000),
            Solid("SYS_PANEL_N1", 40, 20, 0xFFA00000)};
}

struct Point {
    int x, y;
};
constexpr Point kSlot[] = {{30, 30}, {150, 30}, {30, 90}, {150, 90}};
constexpr Point kClose = {550, 420};
constexpr Point kDelete = {550, 360};
constexpr Point kCopy = {420, 360};
constexpr Point kMove = {420, 420};
constexpr Point kPrevious = {280, 360};
constexpr Point kNext = {330, 360};
constexpr Point kLoadSwitch = {330, 420};
Point Tab(int page) { return {25 + 40 * page, 410}; }

class SaveLoadScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameSources game;
        game.config += kLayout;
        game.config += kPanelCells;
        game.pictures = PanelPictures();
        game.scripts["_start"] = {"@TITLE Chapter", "@STOP"};
        game.scripts["choose"] = {"@LOAD", "!V1=1", "@STOP"};
        game.scripts["load1"] = {"@LOAD 1", "!V1=1", "@STOP"};
        game.scripts["saved"] = {"!V2=1", "@STOP"};
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start());
        s.RunFrames(2);
        SetEngineStateWord(es::kGameMode, 1);
    }
    void Hover(Point p) {
        GetEngineRuntime().mouseX = p.x;
        GetEngineRuntime().mouseY = p.y;
        UpdateSaveLoadScreenHover();
    }
    void Click(Point p) {
        Hover(p);
        HandleSaveLoadScreenClick(1);
    }
    void Answer(bool yes) {
        ASSERT_NE(GetModeWords().confirmPanelKind, 0);
        if (!yes) {
            HandleConfirmPanelClick(2);
            return;
        }
        const ConfirmPanel& p = GetConfirmPanel();
        GetEngineRuntime().mouseX = p.button1X + 1;
        GetEngineRuntime().mouseY = p.button1Y + 1;
        HandleConfirmPanelClick(1);
        s.RunFrames(30);  // the yes button blinks, then the panel closes
    }
    bool Exists(int n) const { return kit::FileExists(SaveFilePath(n)); }
    Scenario s;
};

// LOAD n loads the save and the script goes on where the save left it, not
// after the command; LOAD alone opens the load screen and the script waits.
TEST_F(SaveLoadScreenTest, TheLoadCommandLoadsItsFileOrOpensTheLoadScreen) {
    ASSERT_EQ(LoadScriptIntoSlot("saved", kMainSlot), 0);
    SetEngineStateWord(es::kProgramCounter, 0);
    GetScriptSlot(kMainSlot).currentLine = 0;
    WriteSaveFile(1);
    ASSERT_TRUE(Exists(1));
    ASSERT_TRUE(s.JumpTo("load1"));
    // The loaded scene fades in before its script runs.
    for (int i = 0; i < 120 && s.V(2) == 0; ++i) s.RunFrames(1);
    EXPECT_EQ(s.MainScriptName(), "SAVED");
    EXPECT_EQ(s.V(2), 1);
    EXPECT_EQ(s.V(1), 0);

    ASSERT_TRUE(s.JumpTo("choose"));
    s.RunFrames(1);
    EXPECT_EQ(GetModeWords().systemScreenState, 5);
    EXPECT_EQ(GetSaveLoadScreen().isSaveScreen, 0);
    s.RunFrames(3);
    EXPECT_EQ(s.V(1), 0);  // waits while the screen is open
}

TEST_F(SaveLoadScreenTest, SavingIntoFreeAndUsedSlotsAndTheBadgeOfTheLatestSave) {
    OpenSaveLoadScreen(1, 1);
    SaveLoadScreen& screen = GetSaveLoadScreen();
    ASSERT_EQ(GetModeWords().systemScreenState, 5);
    Click(kSlot[1]);  // free: saved at once
    EXPECT_TRUE(Exists(2));
    EXPECT_TRUE(screen.slotExists[1]);
    EXPECT_EQ(screen.latestSave, 2);
    EXPECT_EQ(screen.slotCaptions[1].substr(20), "CHAPTER");  // string operands are upper-cased
    EXPECT_EQ(screen.slotCaptions[1][4], '/');
    Click(kSlot[1]);  // used: asks first
    EXPECT_EQ(GetModeWords().confirmPanelKind, kPanelOverwriteSave);
    HandleConfirmPanelClick(2);
    EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
    Click(kSlot[0]);
    EXPECT_EQ(screen.latestSave, 1);
    EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE", 0), 1);
    // The automatic page takes no normal saves.
    Click(Tab(2));
    EXPECT_EQ(screen.currentPage, 2);
    Click(kSlot[0]);
    EXPECT_EQ(GetModeWords().confirmPanelKind, kPanelCannotSave);
    EXPECT_FALSE(Exists(9));
}

TEST_F(SaveLoadScreenTest, DeletingTheLatestSaveClearsTheBadgeAfterTheYes) {
    OpenSaveLoadScreen(1, 1);
    SaveLoadScreen& screen = GetSaveLoadScreen();
    Click(kSlot[3]);
    ASSERT_EQ(screen.latestSave, 4);
    Click(kDelete);
    EXPECT_EQ(screen.saveLoadMode, kSaveLoadDelete);
    Click(kSlot[2]);  // no file: nothing
    EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
    Click(kSlot[3]);
    Answer(true);
    EXPECT_FALSE(Exists(4));
    EXPECT_FALSE(screen.slotExists[3]);
    EXPECT_EQ(screen.latestSave, 0);
    EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE", -1), 0);
    EXPECT_EQ(screen.saveLoadMode, kSaveLoadNormal);
}

TEST_F(SaveLoadScreenTest, MovingTheLatestSaveMovesTheBadgeAndOntoASaveSwaps) {
    OpenSaveLoadScreen(1, 1);
    SaveLoadScreen& screen = GetSaveLoadScreen();
    Click(kSlot[0]);
    Click(kSlot[1]);  // file 2 is the latest
    const std::string two = s.ReadGameFile("save/save02.sav");
    Click(kMove);
    Click(kSlot[2]);  // no file: back to normal
    EXPECT_EQ(screen.saveLoadMode, kSaveLoadNormal);
    Click(kMove);
    Click(kSlot[1]);
    EXPECT_EQ(screen.saveLoadMode, kSaveLoadMovePickTarget);
    Click(kSlot[1]);  // the source itself: nothing
    EXPECT_EQ(screen.saveLoadMode, kSaveLoadMovePickTarget);
    Click(kSlot[3]);
    EXPECT_FALSE(Exists(2));
    EXPECT_EQ(s.ReadGameFile("save/save04.sav"), two);
    EXPECT_EQ(screen.latestSave, 4);
    EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE", 0), 4);
    // Onto file 1: the two change places and the badge stays with its save.
    Click(kMove);
    Click(kSlot[3]);
    Click(kSlot[0]);
    EXPECT_EQ(s.ReadGameFile("save/save01.sav"), two);
    EXPECT_TRUE(Exists(4));
    EXPECT_EQ(screen.latestSave, 1);
    EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE", 0), 1);
    EXPECT_TRUE(screen.slotExists[0] && screen.slotExists[3] && !screen.slotExists[1]);
}

// The latest save and its page change together, whatever changes the latest
// save: the screen of the next start opens on the page with the badge.
TEST_F(SaveLoadScreenTest, TheLatestSavesPageFollowsItWhenItMovesOrGoes) {
    OpenSaveLoadScreen(1, 1);
    SaveLoadScreen& screen = GetSaveLoadScreen();
    auto stored = [] {
        kit::ReloadRegistry();  // as the next start reads it: from the file
        return std::make_pair(ReadGameRegistryInt("LATEST_SAVE", -1), ReadGameRegistryInt("LATEST_SAVE_PAGE", -1));
    };
    Click(kSlot[1]);  // file 2
    Click(kSlot[0]);  // file 1, the latest
    ASSERT_EQ(stored(), std::make_pair(1, 0));
    // Moved to the first slot of the second page.
    Click(kMove);
    Click(kSlot[0]);
    Click(Tab(1));
    Click(kSlot[0]);
    EXPECT_EQ(screen.latestSave, 5);
    EXPECT_EQ(stored(), std::make_pair(5, 1));
    // The next start opens the save screen on that page, at the badge.
    CloseSaveLoadScreen();
    screen.rememberedSavePage = screen.rememberedLoadPage = 0;
    OpenSaveLoadScreen(1, 1);
    EXPECT_EQ(screen.currentPage, 1);
    EXPECT_EQ(screen.latestSave, 5);
    // File 2 moved onto it: the two change places, and the latest save is
    // back on the first page.
    Click(kMove);
    Click(Tab(0));
    Click(kSlot[1]);
    Click(Tab(1));
    Click(kSlot[0]);
    EXPECT_EQ(screen.latestSave, 2);
    EXPECT_EQ(stored(), std::make_pair(2, 0));
    // Deleted: no latest save, and the first page.
    Click(Tab(0));
    Click(kDelete);
    Click(kSlot[1]);
    Answer(true);
    EXPECT_EQ(screen.latestSave, 0);
    EXPECT_EQ(stored(), std::make_pair(0, 0));
}

TEST_F(SaveLoadScreenTest, AFailedSwapKeepsBothSavesAndTheBadge) {
    OpenSaveLoadScreen(1, 1);
    SaveLoadScreen& screen = GetSaveLoadScreen();
    Click(kSlot[0]);
    Click(kSlot[1]);
    const std::string one = s.ReadGameFile("save/save01.sav"), two = s.ReadGameFile("save/save02.sav");
    SetSaveFileOperations(&kFailing);
    g_failAt = 1;  // the second rename
    g_calls = 0;
    Click(kMove);
    Click(kSlot[1]);
    Click(kSlot[0]);
    SetSaveFileOperations(nullptr);
    EXPECT_EQ(s.ReadGameFile("save/save01.sav"), one);
    EXPECT_EQ(s.ReadGameFile("save/save02.sav"), two);
    EXPECT_EQ(screen.latestSave, 2);
    EXPECT_EQ(screen.saveLoadMode, kSaveLoadNormal);
}

TEST_F(SaveLoadScreenTest, CopyingOntoASaveAsksFirst) {
    OpenSaveLoadScreen(1, 1);
    Click(kSlot[0]);
    Click(kCopy);
    Click(kSlot[0]);
    Click(kSlot[1]);  // free: copied at once
    EXPECT_EQ(s.ReadGameFile("save/save02.sav"), s.ReadGameFile("save/save01.sav"));
    EXPECT_EQ(GetSaveLoadScreen().saveLoadMode, kSaveLoadNormal);
    Click(kCopy);
    Click(kSlot[0]);
    Click(kSlot[1]);
    EXPECT_EQ(GetModeWords().confirmPanelKind, kPanelOverwriteCopy);
    Answer(true);
    EXPECT_EQ(GetSaveLoadScreen().saveLoadMode, kSaveLoadNormal);
    // A right click leaves a mode before it closes the screen.
    Click(kCopy);
    HandleSaveLoadScreenClick(2);
    EXPECT_EQ(GetSaveLoadScreen().saveLoadMode, kSaveLoadNormal);
    EXPECT_EQ(GetModeWords().systemScreenState, 5);
    HandleSaveLoadScreenClick(2);
    EXPECT_EQ(GetModeWords().systemScreenState, 0);
}

TEST_F(SaveLoadScreenTest, ASlotShowsItsThumbnailAndCaptionAndABadCaptionIsBounded) {
    OpenSaveLoadScreen(1, 1);
    Click(kSlot[0]);
    // The thumbnail's pixels, opaque, at (60, 5) in the slot picture.
    std::vector<std::uint32_t> thumbnail;
    ASSERT_EQ(LoadSaveSlotPreview(1, thumbnail), 1);
    const int slot = GetSaveLoadScreen().slotPictures[0].image;
    for (int y = 0; y < 3; ++y) {
        const std::uint32_t* row = kit::GetSoftImageRow(slot, 5 + y);
        ASSERT_NE(row, nullptr);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(row[60 + x], thumbnail[static_cast<std::size_t>(y * 4 + x)]);
    }
    // Text in the caption colour above the thumbnail's row: some pixel of
    // the date is set.
    bool drawn = false;
    for (int y = 0; y < 50 && !drawn; ++y) {
        const std::uint32_t* row = kit::GetSoftImageRow(slot, y);
        for (int x = 0; x < 56 && !drawn; ++x) drawn = row[x] != 0;
    }
    EXPECT_TRUE(drawn);

    // A file whose caption is "(null)" leaves its slot blank; one without a
    // terminator in its first 256 bytes gives a caption of the 254 there.
    // (The first is otherwise a save a load takes: 4 x 3 thumbnails.)
    const std::string null = std::string("\0\0(null)", 8) + std::string(100018 + 4 * 3 * 4 - 8, '\0');
    std::ofstream(s.GameFile("save/save02.sav"), std::ios::binary) << null;
    std::ofstream(s.GameFile("save/save03.sav"), std::ios::binary) << std::string(400, 'x');
    RefreshSaveLoadPage(0);
    const SaveLoadScreen& screen = GetSaveLoadScreen();
    EXPECT_EQ(screen.slotCaptions[1], "(null)");
    EXPECT_EQ(screen.slotCaptions[2].size(), 254u);
    const int blank = screen.slotPictures[1].image;
    int w = 0, h = 0;
    kit::GetSoftImageDimensions(blank, &w, &h);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = kit::GetSoftImageRow(blank, y);
        for (int x = 0; x < w; ++x) ASSERT_EQ(row[x], 0u) << x << "," << y;
    }
}

// Pixels of a slot picture that are not transparent black, inside or
// outside a rectangle.
int DrawnPixels(int image, SaveLoadRect inside, bool in) {
    int w = 0, h = 0, drawn = 0;
    kit::GetSoftImageDimensions(image, &w, &h);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = kit::GetSoftImageRow(image, y);
        for (int x = 0; x < w; ++x) drawn += row[x] != 0 && inside.Holds(x, y) == in;
    }
    return drawn;
}

TEST_F(SaveLoadScreenTest, ADamagedSaveIsAnEmptySlotMarkedUnreadableAndItsLoadIsRefusedInAPanel) {
    OpenSaveLoadScreen(1, 1);
    Click(kSlot[0]);
    // File 2: noise of a save's size, which once drew its noise as a
    // thumbnail and its bytes as a caption.
    std::mt19937 random(7);
    std::string noise(100018 + 4 * 3 * 4, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    noise[2] = '2';  // a caption a garbled slot would show
    std::ofstream(s.GameFile("save/save02.sav"), std::ios::binary) << noise;
    Click(kLoadSwitch);
    const SaveLoadScreen& screen = GetSaveLoadScreen();
    const SaveLoadRect thumbnail = {60, 5, 64, 8};
    const int good = screen.slotPictures[0].image, damaged = screen.slotPictures[1].image;
    EXPECT_GT(DrawnPixels(good, thumbnail, true), 0);
    EXPECT_GT(DrawnPixels(damaged, {0, 0, 0, 0}, false), 0) << "the mark";
    // Only the mark, at the title's place, with no thumbnail, date or time:
    // the same pixels as a slot that shows nothing but the mark's text.
    const int mark = kit::CreateArgbSoftImage(100, 50);
    kit::FillSoftImageColor(mark, 0);
    // In the load screen's caption colour (word 36), from the text origin,
    // in two lines the title's line spacing apart.
    const auto colour = static_cast<std::uint32_t>(GetEngineStateWord(36));
    DrawDebugText(kit::Sj("読み込めない"), 4, 0, mark, colour, 100 - 4);
    DrawDebugText(kit::Sj("セーブデータ"), 4, screen.layout.lineSpacing, mark, colour, 100 - 4);
    for (int y = 0; y < 50; ++y) {
        const std::uint32_t* a = kit::GetSoftImageRow(damaged, y);
        const std::uint32_t* b = kit::GetSoftImageRow(mark, y);
        ASSERT_TRUE(std::equal(a, a + 100, b)) << "row " << y;
    }
    kit::DeleteSoftImageHandle(mark);
    // Hovered, its preview is empty.
    Hover(kSlot[1]);
    EXPECT_EQ(DrawnPixels(screen.preview.image, {0, 0, 0, 0}, false), 0);

    // Loading it is refused, and the player is told so.
    const std::vector<std::int16_t> before(GetScriptVariables().bankV.begin(), GetScriptVariables().bankV.end());
    Click(kSlot[1]);
    Answer(true);
    EXPECT_EQ(GetModeWords().confirmPanelKind, kPanelCannotSave);
    EXPECT_EQ(GetConfirmPanel().text, RefusedLoadText());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), GetScriptVariables().bankV.begin()));
    EXPECT_TRUE(s.ReadGameFile("save/save02.sav") == noise);
}

TEST_F(SaveLoadScreenTest, PagesWrapAndOneRuleRemembersThemForArrowsAndTabs) {
    OpenSaveLoadScreen(1, 1);
    SaveLoadScreen& screen = GetSaveLoadScreen();
    Click(kPrevious);
    EXPECT_EQ(screen.currentPage, 2);  // from the first to the last
    EXPECT_EQ(screen.rememberedSavePage, 0) << "the automatic page is not remembered for saving";
    EXPECT_EQ(screen.rememberedLoadPage, 2);
    Click(kNext);
    EXPECT_EQ(screen.currentPage, 0);  // from the last to the first
    Click(kNext);
    EXPECT_EQ(screen.rememberedSavePage, 1);
    Click(Tab(2));
    EXPECT_EQ(screen.rememberedSavePage, 1);
    EXPECT_EQ(screen.rememberedLoadPage, 2);
    CloseSaveLoadScreen();
    OpenSaveLoadScreen(0, 1);
    EXPECT_EQ(screen.currentPage, 2);
    CloseSaveLoadScreen();
    screen.rememberedSavePage = 7;  // beyond the three pages
    OpenSaveLoadScreen(1, 1);
    EXPECT_EQ(screen.currentPage, 0);
}

TEST_F(SaveLoadScreenTest, OnTheLoadScreenAnEmptySlotIsNotHoveredAndItsPreviewClears) {
    OpenSaveLoadScreen(1, 1);
    Click(kSlot[0]);
    Click(kLoadSwitch);
    SaveLoadScreen& screen = GetSaveLoadScreen();
    EXPECT_EQ(screen.isSaveScreen, 0);
    Hover(kSlot[0]);
    EXPECT_EQ(screen.hoverId, kHoverSlot);
    Hover(kSlot[1]);
    EXPECT_EQ(screen.hoverId, 0);
    HandleSaveLoadScreenClick(1);
    EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
    // While a copy looks for its target the empty slot can be picked.
    Click(kCopy);
    Click(kSlot[0]);
    Hover(kSlot[1]);
    EXPECT_EQ(screen.hoverId, kHoverSlot + 1);
}

TEST_F(SaveLoadScreenTest, OpeningIsRefusedWhileLockedOrBehindAnotherScreen) {
    SetEngineStateWord(es::kSaveLockLevel, 1);
    OpenSaveLoadScreen(1, 1);
    EXPECT_EQ(GetModeWords().systemScreenState, 0);
    OpenSaveLoadScreen(0, 1);  // loading is still allowed
    EXPECT_EQ(GetModeWords().systemScreenState, 5);
    CloseSaveLoadScreen();
    SetEngineStateWord(es::kSaveLockLevel, 0);
    GetModeWords().systemScreenState = 2;
    OpenSaveLoadScreen(1, 1);
    EXPECT_EQ(GetModeWords().systemScreenState, 2);
}

TEST_F(SaveLoadScreenTest, ALayoutBeyondTwentyPagesOrTwoHundredFilesIsRefusedWithAReport) {
    struct Case {
        int columns, rows, pages;
        bool opens;
    };
    const Case cases[] = {{5, 2, 20, true}, {5, 2, 21, false}, {10, 5, 4, true}, {10, 5, 5, false}};
    for (const Case& c : cases) {
        GetGameConfig().cells[kCellSaveSlotColumns] = c.columns;
        GetGameConfig().cells[kCellSaveSlotRows] = c.rows;
        GetGameConfig().cells[kCellSavePageCount] = c.pages;
        OpenSaveLoadScreen(0, 1);
        EXPECT_EQ(GetModeWords().systemScreenState == 5, c.opens) << c.columns << "x" << c.rows << "x" << c.pages;
        if (GetModeWords().systemScreenState == 5) CloseSaveLoadScreen();
    }
    EXPECT_TRUE(s.Reported("200 files"));
}

TEST_F(SaveLoadScreenTest, TheWindowMenuSwitchForSavingFollowsRestrictionLockAndScreen) {
    struct Case {
        int restriction, lock, screen;
        int savingNotAllowed;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {7, 0, 0, 0},
                          {0, 1, 0, 1}, {0, 3, 0, 1}, {0, 4, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}};
    for (const Case& c : cases) {
        SetEngineStateWord(es::kSaveLockLevel, c.lock);
        GetModeWords().systemScreenState = c.screen;
        GetQuickButtons().hovered = 3;
        EXPECT_EQ(UpdateWindowMenuEnable(c.restriction), 0);
        EXPECT_EQ(GetSaveLoadScreen().savingNotAllowed, c.savingNotAllowed)
            << c.restriction << " " << c.lock << " " << c.screen;
        EXPECT_EQ(GetQuickButtons().hovered, 0);
    }
    GetModeWords().systemScreenState = 0;
    SetEngineStateWord(es::kSaveLockLevel, 0);
    UpdateWindowMenuEnable(1);
    EXPECT_EQ(WriteQuickSave(), 1) << "no quick save while saving is not allowed";
}

TEST_F(SaveLoadScreenTest, CheckAnySaveExistsLooksAtFilesOneToTwoHundred) {
    CheckAnySaveExists();
    EXPECT_EQ(GetEngineStateWord(es::kNoSaveFileExists), 1);
    std::ofstream(s.GameFile("save/save200.sav")) << "x";
    CheckAnySaveExists();
    EXPECT_EQ(GetEngineStateWord(es::kNoSaveFileExists), 0);
}

// ---- real clicks ----


// The load screen's switch to the save screen is offered only while saving
// is not locked; locked (the title's load screen), it is drawn at half
// strength and takes no hover or click.
TEST(SaveLoadScreenSwitch, TheSaveSwitchLooksOffWhereItIsNotOffered) {
    struct Case {
        int saveLock;
        std::uint32_t pixel;  // the middle of the save switch
        bool offered;
    };
    const Case cases[] = {{0, 0xFFFFFFFFu, true}, {1, 0xFF808080u, false}, {2, 0xFF808080u, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saveLock);
        GameSources game;
        game.config += kLayout;
        game.pictures = {Solid("SYS_LD1", 640, 480, 0xFFFFFFFF), Solid("SYS_LD2", 640, 480, 0xFF00FF00)};
        game.scripts["_start"] = {"@STOP"};
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(2);
        SetEngineStateWord(es::kSaveLockLevel, c.saveLock);
        OpenSaveLoadScreen(0, 1);
        ASSERT_EQ(GetModeWords().systemScreenState, 5);
        s.MoveMouse(10, 470);
        s.RunFrames(2);
        int width = 0;
        std::vector<std::uint32_t> frame = s.Frame(&width);
        ASSERT_EQ(width, 640);
        // The sheets' stored pictures may be a step off their colour.
        const std::uint32_t got = frame[static_cast<std::size_t>(420 * width + 280)];
        EXPECT_NEAR(static_cast<int>(got & 0xFF), static_cast<int>(c.pixel & 0xFF), 2);
        EXPECT_NEAR(static_cast<int>(frame[static_cast<std::size_t>(420 * width + 230)] & 0xFF), 0xFF, 2)
            << "beside the switch";
        s.MoveMouse(280, 420);
        s.RunFrames(3);
        EXPECT_EQ(GetSaveLoadScreen().hoverId == 27, c.offered);
        s.Click(280, 420, 1, 4);
        s.RunFrames(2);
        EXPECT_EQ(GetSaveLoadScreen().isSaveScreen, c.offered ? 1 : 0);
    }
}

TEST(SaveLoadScreenClicks, AGameSavedAndLoadedByClicksGoesOnWhereItWasSaved) {
    GameSources game;
    game.config += kLayout;
    // Quick buttons 7 (save screen) and 8 (load screen) at the top right.
    game.config += kPanelCells;
    game.config += "cell 52 = 1\ncell 59 = 500\ncell 75 = 10\ncell 60 = 560\ncell 76 = 10\n";
    game.pictures = PanelPictures();
    game.pictures.push_back(Solid("SYS_QB07A", 40, 20, 0xFF804020));
    game.pictures.push_back(Solid("SYS_QB08A", 40, 20, 0xFF204080));
    game.scripts["_start"] = {"@TITLEMODE 0", "@TITLE Chapter", "!V1=7", "first line", "!V1=8", "second line",
                              "!V1=9", "@STOP"};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(240);  // the line revealed whole: a click now answers the wait
    ASSERT_EQ(s.V(1), 7);

    s.Click(510, 15, 1, 4);  // quick button 7
    s.RunFrames(60);
    ASSERT_EQ(GetModeWords().systemScreenState, 5);
    ASSERT_EQ(GetSaveLoadScreen().isSaveScreen, 1);
    s.Click(kSlot[0].x, kSlot[0].y, 1, 4);
    s.RunFrames(5);
    EXPECT_TRUE(s.HasGameFile("save/save01.sav"));
    s.Click(300, 300, 2, 4);  // a right click closes the screen
    s.RunFrames(60);
    ASSERT_EQ(GetModeWords().systemScreenState, 0);

    s.Click(300, 300, 1, 4);
    s.RunFrames(240);
    ASSERT_EQ(s.V(1), 8);

    s.Click(570, 15, 1, 4);  // quick button 8
    s.RunFrames(60);
    ASSERT_EQ(GetModeWords().systemScreenState, 5);
    ASSERT_EQ(GetSaveLoadScreen().isSaveScreen, 0);
    s.Click(kSlot[0].x, kSlot[0].y, 1, 4);
    s.RunFrames(30);
    ASSERT_EQ(GetModeWords().confirmPanelKind, kPanelLoadSave);
    const ConfirmPanel& panel = GetConfirmPanel();
    s.Click(panel.button1X + 5, panel.button1Y + 5, 1, 4);
    s.RunFrames(90);
    EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
    EXPECT_EQ(GetModeWords().systemScreenState, 0);
    EXPECT_EQ(s.V(1), 7) << "the variables of the save";
    s.RunFrames(240);
    s.Click(300, 300, 1, 4);
    s.RunFrames(240);
    EXPECT_EQ(s.V(1), 8) << "the script goes on after the line it was saved at";
}

}  // namespace
