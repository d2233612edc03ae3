// What tsuzuri-config write refuses and warns about before it writes a
// record, and that it judges by the same table the engine's start corrects
// by.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/script_message.h"
#include "data/configuration_record.h"
#include "kit/sjis.h"
#include "support/temp_folder.h"
#include "writers/config_writer.h"

using namespace tsuzuri;

namespace {

// An 800 x 600 game whose window (780 x 160 at 10, 432) holds a 708 x 110
// text area at (36, 26); the name plate's box (205 x 51) stands at the plate
// offset (20, -44) plus (28, -5); five save pages. Lines 1 to 6.
const std::string kBase =
    "size_preset = 1\n"
    "font_size = 24\n"
    "text_window = 24 32 29 3 780 160 10 432 708 110 36 26\n"
    "name_plate_offset = 20 -44\n"
    "name_plate = 205 51 28 -5\n"
    "save_page_count = 5\n";

tools::ConfigCheck Check(const std::string& text) {
    std::vector<std::uint8_t> record;
    std::vector<std::size_t> lines;
    std::string error;
    EXPECT_TRUE(tools::ParseConfigText(text, record, error, &lines)) << error;
    return tools::CheckConfigRecord(record, lines, "config.txt");
}

std::string ReadSource(const std::string& path) {
    std::ifstream in(std::string(TSUZURI_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The configuration of "Your first game" in tools/README.md: the indented
// lines between "cat > first/config.txt <<'END'" and "END".
std::string FirstGameConfig() {
    std::istringstream readme(ReadSource("tools/README.md"));
    std::string line, text;
    bool inside = false;
    while (std::getline(readme, line)) {
        if (inside && line == "    END") return text;
        if (inside) text += line.substr(std::min<std::size_t>(4, line.size())) + "\n";
        inside = inside || line == "    cat > first/config.txt <<'END'";
    }
    return {};
}

std::string Joined(const std::vector<std::string>& said) {
    std::string out;
    for (const std::string& s : said) out += s + "\n";
    return out;
}

}  // namespace

TEST(ConfigCheck, ValuesThatCannotWorkAreRefusedWithTheirLineAndField) {
    struct Case {
        const char* what;
        std::string text;
        std::string says;
    };
    const Case cases[] = {
        {"unknown size preset without a size", kBase + "size_preset = 4\n",
         "config.txt(7): size_preset: size preset 4 is none of 0 to 3, and the game size it asks for, 0 x 0, is not 1 "
         "to 8192 a side; use a size_preset from 0 to 3, or set game_width and game_height"},
        {"the size line named, not the preset's",
         "size_preset = 9\ngame_width = 800\n" + kBase.substr(16) + "game_height = -3\n",
         "config.txt(8): size_preset: size preset 9"},
        {"font size 0", kBase + "font_size = 0\n",
         "config.txt(7): font_size: the font size 0 is below 1: no text would show; write a font_size from 1 to 164"},
        {"font size never written", "size_preset = 1\n", "config.txt: font_size: the font size 0 is below 1"},
        {"window right of the game", kBase + "cell 23 = 900\n",
         "config.txt(7): text_window: the window (x 900, w 780) lies wholly outside the game area 800 x 600; place it "
         "so that some of it is inside the game area"},
        {"window below the game", kBase + "size_preset = 0\ncell 24 = 480\n",
         "config.txt(8): text_window: the window (y 480, h 160) lies wholly outside the game area 640 x 480"},
        {"text area left of the game", kBase + "cell 27 = -718\n",
         "config.txt(7): text_window: the text area (x window 10 + offset -718, w 708) lies wholly outside"},
        {"name plate above the game", kBase + "name_plate_offset = 20 -500\n",
         "config.txt(7): name_plate: the name plate (y window 432 + plate offset -500 + name box -5, h 51) lies "
         "wholly outside"},
        {"separate name plate right of the game", kBase + "separate_name_plate = 1\ncell 49 = 800\n",
         "config.txt(8): name_plate: the name plate (x window 10 + name box 800, w 205)"},
        {"automatic saves beyond the pages", kBase + "auto_save_page = 6\n",
         "config.txt(7): auto_save_page: page 6 is beyond the 5 save pages; use a page from 1 to 5, 0 for none, or "
         "more save pages"},
        {"the page count named when it shrinks", "auto_save_page = 5\n" + kBase.substr(0, kBase.size() - 2) + "4\n",
         "config.txt(7): auto_save_page: page 5 is beyond the 4 save pages"},
        {"quick saves beyond the default pages", kBase + "save_page_count = 0\nquick_save_page = 11\n",
         "config.txt(8): quick_save_page: page 11 is beyond the 10 save pages (save_page_count 0 stands for 10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tools::ConfigCheck check = Check(c.text);
        ASSERT_EQ(check.refusals.size(), 1u) << Joined(check.refusals);
        EXPECT_NE(check.refusals[0].find(c.says), std::string::npos) << check.refusals[0];
        EXPECT_TRUE(check.warnings.empty());
    }
}

TEST(ConfigCheck, AValueTheStartCorrectsIntoOneThatWorksIsAWarning) {
    struct Case {
        std::string text;
        std::string says;
    };
    const Case cases[] = {
        // (with a name box high enough for the glyphs drawn at 164)
        {kBase + "font_size = 200\nname_plate = 205 186 28 -5\n",
         "config.txt(7): warning: font_size: the font size 200 is above 164, the largest the glyph renderer draws; "
         "the engine will use 164"},
        {"default_screen_mode = 3\n" + kBase,
         "config.txt(1): warning: default_screen_mode: screen mode 3 is none of 0 (a window), 1 (full screen) and 2 "
         "(maximised); the engine will start in a window"},
        // Each glyph of a 24-pixel font is drawn in 24 + 22 rows from the
        // name box's top.
        {kBase + "name_plate = 160 32 10 -4\n",
         "config.txt(7): warning: name_plate: the name box is 32 high, lower than the 46 rows each glyph of the "
         "24-pixel font is drawn in: the bottom of the names is cut; the engine will make it 46 high"},
        {kBase + "cell 48 = 45\n",
         "config.txt(7): warning: name_plate: the name box is 45 high, lower than the 46 rows each glyph of the "
         "24-pixel font is drawn in: the bottom of the names is cut; the engine will make it 46 high"},
        // A larger font needs a higher box; the line that raised it is named.
        {kBase + "font_size = 30\n",
         "config.txt(7): warning: name_plate: the name box is 51 high, lower than the 52 rows each glyph of the "
         "30-pixel font is drawn in: the bottom of the names is cut; the engine will make it 52 high"},
        {"separate_name_plate = 1\n" + kBase + "cell 48 = 20\n",
         "config.txt(8): warning: name_plate: the name box is 20 high, lower than the 46 rows each glyph of the "
         "24-pixel font is drawn in: the bottom of the names is cut; the engine will make it 46 high"},
    };
    for (const Case& c : cases) {
        const tools::ConfigCheck check = Check(c.text);
        EXPECT_TRUE(check.refusals.empty()) << Joined(check.refusals);
        ASSERT_EQ(check.warnings.size(), 1u) << Joined(check.warnings);
        EXPECT_EQ(check.warnings[0], c.says);
    }
}

// The start draws the name in the box it corrected: as high as the glyph
// cell. A box that high already, and one with no width or height (no name
// shows, as the author chose), are let through as written.
TEST(ConfigCheck, TheStartRaisesANameBoxLowerThanItsGlyphs) {
    struct Case {
        const char* lines;
        int width, height;  // of the name box the start draws in
    };
    const Case cases[] = {
        {"name_plate = 160 32 10 -4\n", 160, 46}, {"name_plate = 160 46 10 -4\n", 160, 46},
        {"name_plate = 0 32 10 -4\n", 0, 32},     {"name_plate = 160 0 10 -4\n", 160, 0},
        {"font_size = 29\n", 205, 51},             {"font_size = 30\n", 205, 52},
    };
    SetScriptMessagesQuiet(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        std::vector<std::uint8_t> record;
        std::string error;
        ASSERT_TRUE(tools::ParseConfigText(kBase + c.lines, record, error)) << error;
        std::vector<ConfigRangeFinding> corrections;
        const GameConfig started = DecodeGameConfigRecord(record, corrections);
        EXPECT_EQ(started.cells[47], c.width);
        EXPECT_EQ(started.cells[48], c.height);
        const bool raised = c.height != ReadRecordNumber(record, 0x25A, RecordNumberType::kInt16);
        ASSERT_EQ(corrections.size(), raised ? 1u : 0u);
        if (raised) {
            EXPECT_EQ(DescribeConfigCorrection(corrections[0]).substr(0, 27), "name_plate: the name box is");
        }
    }
}

// A text that gives no volumes starts the player at levels that are heard;
// one that gives them, even as 0 or cell by cell, keeps them.
TEST(ConfigCheck, VolumesLeftOutOfTheTextAreHeard) {
    struct Case {
        std::string lines;
        std::vector<int> volumes;  // master, music, voice, effects, looping effects
    };
    const Case cases[] = {
        {"", {255, 200, 255, 220, 180}},
        {"default_volumes = 0 0 0 0 0\n", {0, 0, 0, 0, 0}},
        {"default_volumes = 128 64 255 10 1\n", {128, 64, 255, 10, 1}},
        {"cell 210 = 90\n", {0, 90, 0, 0, 0}},
        {"raw 0x608 = C8 FF\n", {255, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        std::vector<std::uint8_t> record;
        std::string error;
        ASSERT_TRUE(tools::ParseConfigText(kBase + c.lines, record, error)) << error;
        std::vector<int> volumes;
        for (int i = 0; i < 5; ++i) volumes.push_back(record[0x609 + static_cast<std::size_t>(i)]);
        EXPECT_EQ(volumes, c.volumes);
        // The printed record writes the same volumes back.
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(tools::ParseConfigText(tools::PrintConfigRecord(record), again, error)) << error;
        EXPECT_EQ(again, record);
    }
}

TEST(ConfigCheck, TheDemoAndTheFirstGameWriteWithoutAWord) {
    const std::string first = FirstGameConfig();
    ASSERT_NE(first.find("text_window"), std::string::npos) << first;
    for (const std::string& text : {ReadSource("demo/config.txt"), first, kBase}) {
        const tools::ConfigCheck check = Check(text);
        EXPECT_TRUE(check.refusals.empty()) << Joined(check.refusals);
        EXPECT_TRUE(check.warnings.empty()) << Joined(check.warnings);
    }
}

// Whether the start used every value it may correct as the record holds it.
bool StartKeptTheRecord(const GameConfig& started, const std::vector<std::uint8_t>& record) {
    using T = RecordNumberType;
    const std::pair<int, T> correctable[] = {
        {kCellFontSize, T::kByte},       {kCellWindowX, T::kInt16},      {kCellWindowY, T::kInt16},
        {kCellTextOffsetX, T::kInt16},   {kCellTextOffsetY, T::kInt16},  {45, T::kInt16},
        {46, T::kInt16},                 {kCellNameBoxX, T::kInt16},     {kCellNameBoxY, T::kInt16},
        {kCellAutoSavePage, T::kByte},   {kCellQuickSavePage, T::kByte}, {kCellDefaultScreenMode, T::kByte},
        {48, T::kInt16},
    };
    for (auto [cell, type] : correctable) {
        if (started.cells[cell] != ReadRecordNumber(record, CellRecordOffset(cell), type)) return false;
    }
    static constexpr int kPresets[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}};
    const int preset = record[0x208];
    const int width = preset < 4 ? kPresets[preset][0] : ReadRecordNumber(record, 0x200, T::kInt16);
    const int height = preset < 4 ? kPresets[preset][1] : ReadRecordNumber(record, 0x202, T::kInt16);
    return started.gameWidth == width && started.gameHeight == height;
}

// The writer's verdict and the start's correction, value by value: every
// value the writer lets through the start keeps, and every value it
// refuses or warns about the start corrects, the writer naming the field
// and the problem the start names.
TEST(ConfigCheck, TheWriterAndTheStartJudgeByTheSameTable) {
    struct Sweep {
        std::string lines;  // after the base; "%" stands for the value
        int from, to, step;
    };
    const Sweep sweeps[] = {
        {"font_size = %\n", 0, 255, 1},
        {"auto_save_page = %\n", 0, 255, 1},
        {"save_page_count = 0\nquick_save_page = %\n", 0, 255, 1},
        {"cell 23 = %\n", -2000, 2000, 7},           // the window, and what stands in it, across
        {"cell 21 = 0\ncell 24 = %\n", -2000, 2000, 7},  // down, a window of unknown size
        {"cell 28 = %\n", -2000, 2000, 7},           // the text area
        {"cell 45 = %\n", -2000, 2000, 7},           // the name plate
        {"separate_name_plate = 1\ncell 50 = %\n", -2000, 2000, 7},
        {"cell 48 = %\n", -100, 100, 1},            // the name box's height
        {"cell 48 = 30\nfont_size = %\n", 0, 40, 1},
        {"size_preset = 9\ngame_height = 600\ngame_width = %\n", -100, 9000, 13},
        {"size_preset = %\n", 0, 255, 1},
        {"default_screen_mode = %\n", 0, 255, 1},
    };
    SetScriptMessagesQuiet(true);
    int judged = 0, kept = 0;
    for (const Sweep& s : sweeps) {
        for (int v = s.from; v <= s.to; v += s.step) {
            std::string lines = s.lines;
            lines.replace(lines.find('%'), 1, std::to_string(v));
            SCOPED_TRACE(lines);
            std::vector<std::uint8_t> record;
            std::vector<std::size_t> byteLines;
            std::string error;
            ASSERT_TRUE(tools::ParseConfigText(kBase + lines, record, error, &byteLines)) << error;
            const tools::ConfigCheck check = tools::CheckConfigRecord(record, byteLines, "config.txt");
            std::vector<ConfigRangeFinding> corrections;
            const GameConfig started = DecodeGameConfigRecord(record, corrections);
            const bool said = !check.refusals.empty() || !check.warnings.empty();
            EXPECT_NE(said, StartKeptTheRecord(started, record));
            (said ? judged : kept) += 1;
            ASSERT_EQ(check.refusals.size() + check.warnings.size(), corrections.size());
            std::size_t refused = 0, warned = 0;
            for (const ConfigRangeFinding& f : corrections) {
                const std::string& message = f.refused ? check.refusals[refused++] : check.warnings[warned++];
                EXPECT_NE(message.find(std::string(f.field) + ": " + f.problem), std::string::npos) << message;
            }
        }
    }
    // Both verdicts were met many times.
    EXPECT_GT(judged, 500);
    EXPECT_GT(kept, 500);
}

TEST(ConfigCheck, AShiftJisTextFileIsNamedWithTheMend) {
    std::vector<std::uint8_t> record;
    std::string error;
    const std::string text = "title = \"" + kit::Sj("ゲーム") + "\"\nfont_size = 20\ncaption = \"" + kit::Sj("窓") + "\"\n";
    EXPECT_FALSE(tools::ParseConfigText(text, record, error));
    EXPECT_EQ(error,
              "line 1: the text is not UTF-8\n"
              "line 3: the text is not UTF-8\n"
              "the file is Shift-JIS text, but the text form is UTF-8: convert the file, e.g. iconv -f SHIFT_JIS -t "
              "UTF-8");
}

TEST(ConfigCheck, TheToolWritesNothingItRefuses) {
    testing_support::TempFolder dir;
    dir.write("bad.txt", kBase + "auto_save_page = 6\n");
    dir.write("large.txt", kBase + "font_size = 200\n");
    dir.write("_CONFIG.TRN", "the old record");
    const std::string tool = std::string(TSUZURI_BINARY_DIR) + "/tools/tsuzuri-config";
    auto run = [&](const std::string& text, const std::string& record) {
        const std::string command = "cd " + dir.path() + " && " + tool + " write " + text + " " + record + " 2>said.txt";
        return std::system(command.c_str());
    };
    EXPECT_NE(run("bad.txt", "_CONFIG.TRN"), 0);
    EXPECT_EQ(dir.read("_CONFIG.TRN"), "the old record");
    EXPECT_EQ(dir.read("said.txt"),
              "tsuzuri-config: bad.txt(7): auto_save_page: page 6 is beyond the 5 save pages; use a page from 1 to 5, "
              "0 for none, or more save pages\n"
              "tsuzuri-config: _CONFIG.TRN not written\n");
    // A warning is said, and the record written.
    EXPECT_EQ(run("large.txt", "large.TRN"), 0);
    EXPECT_NE(dir.read("said.txt").find("large.txt(7): warning: font_size"), std::string::npos) << dir.read("said.txt");
    EXPECT_EQ(dir.read("large.TRN").size(), kGameConfigRecordSize);
}
