// LoadConfiguration: the data folder, the record file and the registry values
// with their fallbacks.
#include "data/configuration.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/heart_picture.h"
#include "kit/registry.h"
#include "kit/sjis.h"
#include "support/engine_records.h"
#include "support/temp_folder.h"
#include "writers/config_writer.h"

using namespace tsuzuri;
using testing_support::TempFolder;

namespace {

// A game folder as the current folder for one test.
class GameFolder {
public:
    // `old_` is initialised from the current folder before the body moves into the temp folder.
    // The body also silences and clears script messages, so each test sees only the ones its own
    // load produces.
    GameFolder() : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path());
        SetScriptMessagesQuiet(true);
        ClearRecentScriptMessages();
    }
    // The destructor body runs before the members are destroyed, so the current folder is moved
    // back before `dir_` and `records_` go away.
    ~GameFolder() { std::filesystem::current_path(old_); }

    // Writes the record from its text form into a folder of the game.
    void WriteRecord(const std::string& text, const std::string& folder = ".") {
        // The record is built through the configuration tool's text parser, so tests state fields
        // by name rather than by offset. A parse error fails the test and returns before any file
        // is written.
        std::vector<std::uint8_t> record;
        std::string error;
        ASSERT_TRUE(tools::ParseConfigText(text, record, error)) << error;
        dir_.write(folder + "/_CONFIG.TRN", std::string(record.begin(), record.end()));
    }
    const TempFolder& dir() const { return dir_; }

private:
    testing_support::SavedEngineRecords records_;
    TempFolder dir_;
    std::filesystem::path old_;
};

// The record most tests share: preset 1 (800 x 600), font size 24, and a registry key whose
// escaped backslash yields Tsuzuri\Test. It also gives 15 user defaults and a default window alpha
// of 200.
const std::string kRecord =
    "title = \"テスト\"\n"
    "caption = \"テストの窓\"\n"
    "registry_key = \"Tsuzuri\\\\Test\"\n"
    "registry_section = \"SEC\"\n"
    "player_name 1 = \"太郎\"\n"
    "player_name 2 = \"花子\"\n"
    "size_preset = 1\n"
    "font_size = 24\n"
    "default_screen_mode = 1\n"
    "user_defaults = 2 1 1 0 1 1 0 10 20 30 0 0 2 0 0\n"
    "default_window_alpha = 200\n";

// Writes under the key and section that `kRecord` names, so LoadConfiguration reads these values
// back as the game's own settings.
void WriteGame(std::string_view name, int value) {
    ASSERT_TRUE(kit::WriteRegistryInt("Software\\Tsuzuri\\Test", "SEC", name, value));
}

}  // namespace

// With no _CONFIG.TRN anywhere, LoadConfiguration returns true, the signal to end the program.
// Every other test asserts false before looking at the results.
TEST(LoadConfiguration, MissingRecordEndsTheProgram) {
    GameFolder game;
    EXPECT_TRUE(LoadConfiguration());
}

// Both folders hold a record, but the data subfolder's wins: preset 2 gives 1024 x 768. The
// current folder is left inside that subfolder, and the GameFolder destructor moves it back.
TEST(LoadConfiguration, ReadsTheRecordFromTheDataSubFolder) {
    GameFolder game;
    game.WriteRecord("size_preset = 2\n", "オストルDL");
    game.WriteRecord("size_preset = 3\n");  // the start folder's record is not the game's
    ASSERT_FALSE(LoadConfiguration());
    EXPECT_EQ(GetGameConfig().gameWidth, 1024);
    EXPECT_EQ(GetEngineRuntime().gameHeight, 768);
    EXPECT_EQ(std::filesystem::current_path().filename().string(), "オストルDL");
}

TEST(LoadConfiguration, FillsTheRecordAndTheStartValues) {
    GameFolder game;
    game.WriteRecord(kRecord + "heart_glyph = 1\n");
    // These debug values live under a key separate from the game's. The output word sets bits 0,
    // 18 and 27, which the asserts below tie to trace runs 0, 2 and 3 and to `anyThirdRunSwitch`.
    ASSERT_TRUE(kit::WriteRegistryInt("Software\\Fenwater", "TARN", "dbg_type", 0));
    ASSERT_TRUE(kit::WriteRegistryInt("Software\\Fenwater", "TARN", "dbg_output", (1 << 18) | (1 << 27) | 1));
    ASSERT_FALSE(LoadConfiguration());
    const GameConfig& c = GetGameConfig();
    const ConfigurationState& s = GetConfigurationState();
    EXPECT_EQ(c.gameTitle, kit::Sj("テスト"));
    EXPECT_EQ(GameSettingsKey(), "Software\\Tsuzuri\\Test");
    EXPECT_EQ(GameSettingsSection(), "SEC");
    // The debug panes are never shown: the graphics size is the game size.
    EXPECT_EQ(s.graphicsWidth, 800);
    EXPECT_EQ(s.graphicsHeight, 600);
    EXPECT_EQ(s.debugSettings.paneLayout, 3);
    EXPECT_EQ(s.debugSettings.traceRuns[0], 1u);
    EXPECT_EQ(s.debugSettings.traceRuns[2], 1u);
    EXPECT_EQ(s.debugSettings.traceRuns[3], 1u);
    EXPECT_TRUE(s.debugSettings.anyThirdRunSwitch);
    EXPECT_EQ(s.gameSetDir, kit::Sj("自動"));
    EXPECT_EQ(s.screenMode, 1);  // the record's default
    EXPECT_EQ(s.playerNames[0], kit::Sj("太郎"));
    EXPECT_EQ(GetEngineRuntime().namesDiffer, 0);
    // Font size 24 gives a 36 x 46 glyph cell, and a glyph takes 2 * 36 * 46 = 3312 bytes.
    EXPECT_EQ(s.fontSettings.size, 24);
    EXPECT_EQ(s.fontSettings.cellWidth, 36);
    EXPECT_EQ(s.fontSettings.cellHeight, 46);
    EXPECT_EQ(s.fontSettings.bytesPerGlyph, 2 * 36 * 46);
    EXPECT_EQ(c.cells[kCellHeartLoaded], 1);
    EXPECT_EQ(s.animSafe, 3);

    std::array<std::int32_t, kUserConfigurationWordCount> words{};
    words[0] = 77;
    // Traced from `kRecord`'s user_defaults "2 1 1 0 1 1 0 10 20 30 0 0 2 0 0": the values land in
    // words 66, 63, 54, 55, 56, 57 and 65. The tint 10, 20, 30 fills words 48, 47, 46 in falling
    // order. Word 67 takes the window alpha 200, and word 58 gets 100 from the record's
    // substitute.
    FillUserConfigurationAtStart(c, s, words);
    EXPECT_EQ(words[66], 2);
    EXPECT_EQ(words[63], 1);
    EXPECT_EQ(words[54], 1);
    EXPECT_EQ(words[55], 0);
    EXPECT_EQ(words[56], 1);
    EXPECT_EQ(words[57], 1);   // SOUND_GLOBAL defaults to the record's cell 252
    EXPECT_EQ(words[67], 200);
    EXPECT_EQ(words[48], 10);  // tint red, green, blue
    EXPECT_EQ(words[47], 20);
    EXPECT_EQ(words[46], 30);
    EXPECT_EQ(words[69], 127);  // 0 in the record stands for 127
    EXPECT_EQ(words[58], 100);
    EXPECT_EQ(words[65], 2);
    EXPECT_EQ(words[0], 77);    // words without a default are left alone
}

TEST(LoadConfiguration, EmptyKeyAndSectionTakeTheTitleAndCaption) {
    GameFolder game;
    game.WriteRecord("title = \"題\"\ncaption = \"窓\"\nplayer_name 2 = \"花子\"\n");
    ASSERT_TRUE(kit::WriteRegistryText(kit::Sj("Software\\題"), kit::Sj("窓"), "NAME2", kit::Sj("次郎")));
    ASSERT_TRUE(kit::WriteRegistryInt(kit::Sj("Software\\題"), kit::Sj("窓"), "MOVIE_TYPE", 2));
    ASSERT_TRUE(kit::WriteRegistryInt(kit::Sj("Software\\題"), kit::Sj("窓"), "SOUND_GLOBAL", 1));
    ASSERT_FALSE(LoadConfiguration());
    EXPECT_EQ(GameSettingsKey(), kit::Sj("Software\\題"));
    // The registry name 次郎 replaces the record's 花子, and that difference sets both `namesDiffer`
    // and the engine state flag.
    EXPECT_EQ(GetConfigurationState().playerNames[1], kit::Sj("次郎"));
    EXPECT_EQ(GetEngineRuntime().namesDiffer, 1);
    EXPECT_EQ(GetScriptVariables().engineState[engine_state::kNamesChanged], 1);
    // MOVIE_TYPE goes straight into the live user configuration at load.
    // FillUserConfigurationAtStart gives the same word 2, and SOUND_GLOBAL 1 reaches word 57.
    EXPECT_EQ(GetScriptVariables().userConfiguration[52], 2);

    std::array<std::int32_t, kUserConfigurationWordCount> words{};
    FillUserConfigurationAtStart(GetGameConfig(), GetConfigurationState(), words);
    EXPECT_EQ(words[52], 2);
    EXPECT_EQ(words[57], 1);
}

TEST(LoadConfiguration, RegistryValuesOutsideTheirMeaningReadAsDefaults) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> values;
        std::string record;  // added to the common record
        int screenMode;
        int fsX, fsY;
        int fontSize, fontAdj;
    };
    // The screen mode must be 0, 1 or 2. Otherwise the record's default (1) is used, and a bad
    // default as well gives 0. A full-screen size counts only when both sides are non-zero and at
    // least the 800 x 600 game; otherwise both read 0. The font size is 24 + FONT_ADJ and is kept
    // only from 1 to 164: -23 gives 1 and 140 gives 164. -24, 141 and 2147483647 fall back to 24
    // with no adjustment. Record sizes 0 and 200 are clamped to 1 and 164.
    const Case cases[] = {
        {"nothing stored", {}, "", 1, 0, 0, 24, 0},
        {"stored screen mode", {{"CFG_SCR", 2}}, "", 2, 0, 0, 24, 0},
        {"screen mode 3", {{"CFG_SCR", 3}}, "", 1, 0, 0, 24, 0},
        {"screen mode -1", {{"CFG_SCR", -1}}, "", 1, 0, 0, 24, 0},
        {"bad default and bad value", {{"CFG_SCR", 7}}, "default_screen_mode = 9\n", 0, 0, 0, 24, 0},
        {"full-screen size", {{"FS_X", 1920}, {"FS_Y", 1080}}, "", 1, 1920, 1080, 24, 0},
        {"full-screen width 0", {{"FS_X", 0}, {"FS_Y", 1080}}, "", 1, 0, 0, 24, 0},
        {"full-screen height 0", {{"FS_X", 1920}, {"FS_Y", 0}}, "", 1, 0, 0, 24, 0},
        {"narrower than the game", {{"FS_X", 640}, {"FS_Y", 1080}}, "", 1, 0, 0, 24, 0},
        {"lower than the game", {{"FS_X", 1920}, {"FS_Y", 599}}, "", 1, 0, 0, 24, 0},
        {"exactly the game", {{"FS_X", 800}, {"FS_Y", 600}}, "", 1, 800, 600, 24, 0},
        {"font adjusted", {{"FONT_ADJ", -4}}, "", 1, 0, 0, 20, -4},
        {"font adjusted to 1", {{"FONT_ADJ", -23}}, "", 1, 0, 0, 1, -23},
        {"font adjusted below 1", {{"FONT_ADJ", -24}}, "", 1, 0, 0, 24, 0},
        {"font too large for the glyph buffers", {{"FONT_ADJ", 141}}, "", 1, 0, 0, 24, 0},
        {"font at the largest size", {{"FONT_ADJ", 140}}, "", 1, 0, 0, 164, 140},
        {"huge adjustment", {{"FONT_ADJ", 2147483647}}, "", 1, 0, 0, 24, 0},
        {"record font size 0", {}, "font_size = 0\n", 1, 0, 0, 1, 0},
        {"record font size 200", {}, "font_size = 200\n", 1, 0, 0, 164, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, record and script-message log.
        GameFolder game;
        game.WriteRecord(kRecord + c.record);
        for (auto [name, value] : c.values) WriteGame(name, value);
        ASSERT_FALSE(LoadConfiguration());
        const ConfigurationState& s = GetConfigurationState();
        EXPECT_EQ(s.screenMode, c.screenMode);
        EXPECT_EQ(s.fullScreenSize.width, c.fsX);
        EXPECT_EQ(s.fullScreenSize.height, c.fsY);
        EXPECT_EQ(s.fontSettings.size, c.fontSize);
        EXPECT_EQ(s.fontSettings.adjust, c.fontAdj);
    }
}

TEST(LoadConfiguration, ValuesThatCannotWorkAreCorrectedAndSaidOnceEach) {
    // An 800 x 600 game whose window (780 x 160 at 10, 432) holds a 708 x 110
    // text area at (36, 26); the name plate's box (205 x 51) stands at the
    // plate offset (20, -44) plus (28, -5); five save pages.
    const std::string base =
        "size_preset = 1\nfont_size = 24\n"
        "text_window = 24 32 29 3 780 160 10 432 708 110 36 26\n"
        "name_plate_offset = 20 -44\nname_plate = 205 51 28 -5\n"
        "save_page_count = 5\n";
    struct Case {
        const char* what;
        std::string lines;  // after the base
        std::vector<const char*> said;
        std::vector<std::pair<int, int>> cells;  // cell, value after the start
        int width, height;
    };
    // The traced corrections work like this. A 780-wide window at x 900 moves to x 800 - 780 = 20.
    // A text area at 10 + 790 moves to x 800 - 708 = 92, stored as offset 82. A plate at y 432 -
    // 500 - 5 = -73 moves to y 0, so the plate offset becomes 0 - 432 + 5 = -427. A separate plate
    // at x 10 + 800 moves to 800 - 205 = 595, making the box x 585, and it leaves the plate offset
    // 20 alone. A 32-high name box grows to the 46 glyph rows. Save count 0 reads as 10 pages, and
    // a save page beyond the count becomes 0. Font 200 is tested with a 186-high name box, so the
    // font correction is the only message.
    const Case cases[] = {
        {"unknown size preset without a size", "size_preset = 4\n",
         {"_CONFIG.TRN: size_preset: size preset 4", "0 x 0", "1 to 8192", "will use 640 x 480"}, {}, 640, 480},
        {"unknown size preset, a size too large", "size_preset = 9\ngame_width = 9000\ngame_height = 600\n",
         {"size_preset: size preset 9", "9000 x 600"}, {}, 640, 480},
        {"font size 0", "font_size = 0\n", {"font_size: the font size 0 is below 1", "will use 1"}, {{16, 1}}, 800, 600},
        {"font size too large", "font_size = 200\nname_plate = 205 186 28 -5\n",
         {"font_size: the font size 200 is above 164", "will use 164"}, {{16, 164}}, 800, 600},
        {"name box lower than its glyphs", "name_plate = 160 32 28 -5\n",
         {"name_plate: the name box is 32 high, lower than the 46 rows", "will make it 46 high"}, {{48, 46}, {47, 160}},
         800, 600},
        {"default screen mode 9", "default_screen_mode = 9\n",
         {"default_screen_mode: screen mode 9 is none of 0 (a window), 1 (full screen) and 2 (maximised)",
          "will start in a window"},
         {{kCellDefaultScreenMode, 0}}, 800, 600},
        {"window right of the game", "cell 23 = 900\n",
         {"text_window: the window (x 900, w 780) lies wholly outside the game area 800 x 600", "move it to x 20"},
         {{23, 20}, {24, 432}}, 800, 600},
        {"window above the game", "cell 24 = -160\n",
         {"text_window: the window (y -160, h 160) lies wholly outside", "move it to y 0"}, {{23, 10}, {24, 0}}, 800,
         600},
        {"window of unknown size below the game", "cell 21 = 0\ncell 22 = 0\ncell 24 = 600\n",
         {"the window (y 600, h 0)", "move it to y 0"}, {{24, 0}}, 800, 600},
        {"text area right of the game", "cell 27 = 790\n",
         {"text_window: the text area (x window 10 + offset 790, w 708) lies wholly outside", "move it to x 92"},
         {{27, 82}, {28, 26}}, 800, 600},
        {"name plate above the game", "name_plate_offset = 20 -500\n",
         {"name_plate: the name plate (y window 432 + plate offset -500 + name box -5, h 51)", "move it to y 0"},
         {{46, -427}, {50, -5}}, 800, 600},
        {"separate name plate right of the game", "separate_name_plate = 1\nname_plate = 205 51 800 0\n",
         {"name_plate: the name plate (x window 10 + name box 800, w 205)", "move it to x 595"},
         {{49, 585}, {45, 20}}, 800, 600},
        {"automatic saves beyond the pages", "auto_save_page = 6\n",
         {"auto_save_page: page 6 is beyond the 5 save pages", "will make no automatic saves"}, {{181, 0}}, 800, 600},
        {"quick saves beyond the default pages", "save_page_count = 0\nquick_save_page = 11\n",
         {"quick_save_page: page 11 is beyond the 10 save pages", "will make no quick saves"}, {{182, 0}}, 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.WriteRecord(base + c.lines);
        ASSERT_FALSE(LoadConfiguration());
        const auto& said = GetRecentScriptMessages();
        // Exactly one message: each correction is reported once, in a single message, not once per
        // check.
        ASSERT_EQ(said.size(), 1u);
        for (const char* part : c.said) EXPECT_NE(said[0].text.find(part), std::string::npos) << said[0].text;
        const GameConfig& config = GetGameConfig();
        for (auto [cell, value] : c.cells) EXPECT_EQ(config.cells[cell], value) << "cell " << cell;
        EXPECT_EQ(config.gameWidth, c.width);
        EXPECT_EQ(config.gameHeight, c.height);
    }
    // The base itself is used as written and says nothing.
    GameFolder game;
    // A save page equal to the page count is in range, so page 5 of 5 is kept.
    game.WriteRecord(base + "auto_save_page = 5\n");
    ASSERT_FALSE(LoadConfiguration());
    EXPECT_TRUE(GetRecentScriptMessages().empty());
    EXPECT_EQ(GetGameConfig().cells[kCellAutoSavePage], 5);
    EXPECT_EQ(GetConfigurationState().fontSettings.size, 24);
}

TEST(LoadConfiguration, AShortRecordIsSaidOnceWithTheDefaultsThatStandIn) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string said;
    };
    // An empty or short file reads as zeros past its end. That zero font size is then corrected to
    // 1, and both facts appear together in the one message.
    const Case cases[] = {
        {"empty", "",
         "_CONFIG.TRN is empty: every field reads as zero; font_size: the font size 0 is below 1: no text would show; "
         "the engine will use 1"},
        {"short", std::string(3, 'A'),
         "_CONFIG.TRN is 3 bytes, not 4096: the fields past byte 3 read as zero; font_size: the font size 0 is below "
         "1: no text would show; the engine will use 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.dir().write("_CONFIG.TRN", c.bytes);
        ASSERT_FALSE(LoadConfiguration());
        // One message, the whole story.
        ASSERT_EQ(GetRecentScriptMessages().size(), 1u);
        EXPECT_NE(GetRecentScriptMessages()[0].text.find(c.said), std::string::npos)
            << GetRecentScriptMessages()[0].text;
        EXPECT_EQ(GetConfigurationState().fontSettings.size, 1);
        EXPECT_EQ(GetGameConfig().gameWidth, 640);
    }
}

// For an 800 x 600 game, layout 0 adds 400 to the width and 250 to the height. Layout 1 adds only
// the width, layout 2 only the height, and layout 3 neither.
TEST(LoadConfiguration, GraphicsSizeByDebugPaneLayout) {
    GameConfig config;
    config.gameWidth = 800;
    config.gameHeight = 600;
    const int expected[4][2] = {{1200, 850}, {1200, 600}, {800, 850}, {800, 600}};
    for (int layout = 0; layout < 4; ++layout) {
        DebugSettings debug;
        debug.paneLayout = layout;
        int w = 0, h = 0;
        ComputeGraphicsSize(config, debug, w, h);
        EXPECT_EQ(w, expected[layout][0]) << layout;
        EXPECT_EQ(h, expected[layout][1]) << layout;
    }
}

TEST(HeartPicture, IsAWhiteHeartOnBlack) {
    // The picture is a square of kHeartPictureSize; the asserts below read pixel 63 as the far
    // corner.
    const HeartPicture& p = GetHeartPicture();
    ASSERT_EQ(p.width, kHeartPictureSize);
    ASSERT_EQ(p.height, kHeartPictureSize);
    EXPECT_EQ(p.BlueAt(32, 32), 255);   // the middle
    EXPECT_EQ(p.BlueAt(0, 0), 0);       // corners
    EXPECT_EQ(p.BlueAt(63, 63), 0);
    EXPECT_EQ(p.BlueAt(32, 4), 0);      // the notch at the top
    EXPECT_GT(p.BlueAt(16, 16), 128);   // the lobes
    EXPECT_GT(p.BlueAt(47, 16), 128);
    // Coordinates past the edge are clamped, so (64, 64) reads like the corner (63, 63) instead of
    // outside the picture.
    EXPECT_EQ(p.BlueAt(64, 64), p.BlueAt(63, 63));  // clamped, never outside
    // The loop asserts left-right mirror symmetry: every pixel equals the pixel at width - 1 - x
    // on the same row.
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) ASSERT_EQ(p.BlueAt(x, y), p.BlueAt(p.width - 1 - x, y)) << x << "," << y;
    }
}
