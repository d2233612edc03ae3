// The configuration tool's text form: writing records from it, printing
// records in it, and the byte-for-byte round trip.
#include "writers/config_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/script_message.h"
#include "data/configuration_record.h"
#include "kit/sjis.h"
#include "support/temp_folder.h"

using namespace tsuzuri;
using tsuzuri::tools::ParseConfigText;
using tsuzuri::tools::PrintConfigRecord;

namespace {

// A failed parse is recorded with EXPECT rather than ASSERT, so the caller still gets whatever
// record the parser left and the test goes on.
std::vector<std::uint8_t> Parse(const std::string& text) {
    std::vector<std::uint8_t> record;
    std::string error;
    EXPECT_TRUE(ParseConfigText(text, record, error)) << error;
    return record;
}

// Reads a little-endian value with no sign extension, so a field that decodes as -10 shows here as
// 0xF6.
std::uint32_t At(const std::vector<std::uint8_t>& r, int offset, int width) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<std::uint32_t>(r[offset + i]) << (8 * i);
    return v;
}

}  // namespace

TEST(ConfigurationText, WritesEachKindOfLineAtItsPlace) {
    auto r = Parse(
        "# a comment line\n"
        "title = \"ゲーム # not a comment\"  # a comment\n"
        "player_name 4 = \"a\\\"b\\\\c\\x82\\xA0\"\n"
        "size_preset = 9\n"
        "game_width = 1600\n"
        "text_window = 24 32 30 4 760 180 20 400 720 140 20 20\n"
        "face_anchor_x = -10\n"
        "quick_button_y = 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 -16\n"
        "text_colours = 0xFFFFFFFF 0 0 0 0 0 0 -2\n"
        "cell 171 = 7\n"
        "region 49 = 10 20 -30 40\n"
        "voice_prefix 2 = \"ay\"\n"
        "choice_variable 1 = 65535\n"
        "raw 0x100 = 41 42 ff\n"
        "\n");
    // Even a text this short yields a full-size record; every byte it doesn't set stays zero.
    ASSERT_EQ(r.size(), kGameConfigRecordSize);
    std::string title(reinterpret_cast<const char*>(r.data()));
    EXPECT_EQ(title, kit::Sj("ゲーム # not a comment"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[0xF0])), std::string("a\"b\\c\x82\xA0"));
    EXPECT_EQ(At(r, 0x208, 1), 9u);
    EXPECT_EQ(At(r, 0x200, 2), 1600u);
    EXPECT_EQ(At(r, 0x210, 2), 24u);
    EXPECT_EQ(At(r, 0x226, 2), 20u);
    EXPECT_EQ(At(r, 0x22D, 1), 0xF6u);
    EXPECT_EQ(At(r, 0x272, 2), 1u);
    EXPECT_EQ(At(r, 0x272 + 60, 2), 0xFFF0u);
    EXPECT_EQ(At(r, 0x270 + 60, 2), 0u);
    EXPECT_EQ(At(r, 0x720, 4), 0xFFFFFFFFu);
    EXPECT_EQ(At(r, 0x73C, 4), 0xFFFFFFFEu);
    EXPECT_EQ(At(r, 0x6DF, 1), 7u);
    EXPECT_EQ(At(r, 0x4C2 + 8, 2), 10u);
    EXPECT_EQ(At(r, 0x4C2 + 12, 2), static_cast<std::uint32_t>(0xFFE2));
    EXPECT_EQ(At(r, 0x400 + 24, 4), 0x7961u);
    EXPECT_EQ(At(r, 0x4C0 + 34, 2), 0xFFFFu);
    EXPECT_EQ(At(r, 0x100, 3), 0xFF4241u);
}

TEST(ConfigurationText, EditorLineEndsAndByteOrderMarkReadAsPlainText) {
    const std::string plain = "title = \"ゲーム\"\nsize_preset = 2\n";
    const std::vector<std::uint8_t> expected = Parse(plain);
    // A UTF-8 byte order mark, CRLF line ends and a missing final newline must all give the same
    // record as the plain text.
    const std::string texts[] = {"\xEF\xBB\xBF" + plain, "title = \"ゲーム\"\r\nsize_preset = 2\r\n",
                                 "\xEF\xBB\xBFtitle = \"ゲーム\"\r\nsize_preset = 2"};
    for (const std::string& text : texts) {
        EXPECT_EQ(Parse(text), expected) << text;
    }
}

TEST(ConfigurationText, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        std::string text;
        std::string says;
    };
    const Case cases[] = {
        {"size_preset 1\n", "line 1: expected 'name = value'"},
        {"\n\nno_such_field = 1\n", "line 3: unknown name 'no_such_field'"},
        {"text_window = 1 2 3\n", "expected 12 number(s), found 3"},
        {"size_preset = 256\n", "256 does not fit a 1-byte unsigned value"},
        {"face_anchor_x = 128\n", "does not fit a 1-byte signed value"},
        {"game_width = 40000\n", "does not fit a 2-byte signed value"},
        {"text_colours = 0x100000000 0 0 0 0 0 0 0\n", "does not fit a 4-byte signed value"},
        {"font_size = twelve\n", "twelve is not a number"},
        {"title = unquoted\n", "double quotes"},
        {"title = \"" + std::string(65, 'x') + "\"\n", "65 bytes in Shift-JIS; the field holds 64"},
        {"caption = \"\\q\"\n", "unknown escape \\q"},
        {"caption = \"\\x4\"\n", "two hexadecimal digits"},
        {"caption = \"☃\"\n", "Shift-JIS lacks"},
        {"player_name 5 = \"a\"\n", "player_name needs a number from 1 to 4"},
        {"player_name = \"a\"\n", "player_name needs a number"},
        {"title 1 = \"a\"\n", "title takes no number"},
        {"region 89 = 1 2 3 4\n", "region 89 is not read from the record"},
        {"region 300 = 1 2 3 4\n", "needs a number from 0 to 299"},
        {"cell 500 = 1\n", "no cell 500 is read from the record"},
        {"voice_prefix 0 = \"ABCDE\"\n", "the field holds 4"},
        {"raw 0xFFF = 01 02\n", "outside the record"},
        {"raw 0x10 = 1GG\n", "not a hexadecimal byte"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> record;
        std::string error;
        EXPECT_FALSE(ParseConfigText(c.text, record, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " said: " << error;
    }
}

TEST(ConfigurationText, EveryBadLineIsReportedNotOnlyTheFirst) {
    std::vector<std::uint8_t> record;
    std::string error;
    EXPECT_FALSE(ParseConfigText("size_preset 1\ntitle = \"ok\"\nfont_size = twelve\n\nno_such_field = 1\n", record,
                                 error));
    // Parsing goes on past errors. The messages are joined by newlines, in line order, with no
    // trailing newline.
    EXPECT_EQ(error,
              "line 1: expected 'name = value'\n"
              "line 3: twelve is not a number\n"
              "line 5: unknown name 'no_such_field'");
}

TEST(ConfigurationText, FilesPlainlyNoRecordAreNamed) {
    auto bytes = [](std::string_view s, std::size_t size = 0) {
        std::vector<std::uint8_t> b(s.begin(), s.end());
        if (size > b.size()) b.resize(size, 0);
        return b;
    };
    // Each byte here is i * 37 + 11, so no known file signature matches and the buffer must count
    // as a possible record.
    std::vector<std::uint8_t> noisy(kGameConfigRecordSize);
    for (std::size_t i = 0; i < noisy.size(); ++i) noisy[i] = static_cast<std::uint8_t>(i * 37 + 11);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::string kind;
    };
    // Known formats are named from their first bytes. Titles "BMX" and "DX" sit at the record's
    // start yet must not be taken for a BMP or a folder archive. An empty string means "print it
    // as a record", and that includes empty, short and noisy files.
    const Case cases[] = {
        {"png", bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 300), "a PNG picture"},
        {"jpeg", bytes("\xFF\xD8\xFF\xE0", 300), "a JPEG picture"},
        {"bmp", bytes("BM\x36\x01", 310), "a BMP picture"},
        {"folder archive", bytes("DX\x06\0", 900), "a folder archive"},
        {"engine archive", bytes("TNN0\x20\0\x02\0", 64), "an engine archive"},
        {"text form", bytes("title = \"ゲーム\"\nsize_preset = 1\n"), "a text file"},
        // Records, or what may be one: printed, with a word on the size.
        {"record", Parse("title = \"BMX\"\nsize_preset = 1\n"), ""},
        {"record titled DX", Parse("title = \"DX\"\n"), ""},
        {"empty", {}, ""},
        {"short", bytes(std::string_view("ABC\0\x01", 5)), ""},
        {"noise", noisy, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(tools::ForeignRecordKind(c.file), c.kind) << c.what;
}

TEST(ConfigurationText, EveryCellTheRecordReadsCanBeWritten) {
    // The cells the decoder reads are found from the record itself: a byte
    // that changes a cell when set is read into it. Cells that share a byte
    // with another (94 with 85, 172 with 171, 310 with region 275) count too.
    SetScriptMessagesQuiet(true);  // some probes ask for an unusable game size
    // The all-zero decode is the baseline: any cell that differs from it after one byte is set to
    // 5 depends on that byte.
    const GameConfig zero = DecodeGameConfigRecord(std::vector<std::uint8_t>(kGameConfigRecordSize, 0));
    std::vector<bool> read(kGameConfigCellCount, false);
    for (std::size_t offset = 0; offset < kGameConfigRecordSize; ++offset) {
        std::vector<std::uint8_t> record(kGameConfigRecordSize, 0);
        record[offset] = 5;
        const GameConfig probed = DecodeGameConfigRecord(record);
        for (int n = 0; n < kGameConfigCellCount; ++n) read[n] = read[n] || probed.cells[n] != zero.cells[n];
    }
    // These three cells share their byte with another cell or region, so the probe must find them
    // too.
    for (int n : {94, 172, 310}) EXPECT_TRUE(read[n]) << n;
    for (int n = 0; n < kGameConfigCellCount; ++n) {
        if (!read[n]) continue;
        std::vector<std::uint8_t> record;
        std::string error;
        // Each cell found this way must be accepted by name in the text form, and must come out
        // changed when decoded.
        ASSERT_TRUE(ParseConfigText("cell " + std::to_string(n) + " = 5\n", record, error)) << n << ": " << error;
        EXPECT_NE(DecodeGameConfigRecord(record).cells[n], zero.cells[n]) << n;
    }
}

TEST(ConfigurationText, PrintsAReadableFormThatWritesTheSameRecord) {
    const std::string text =
        "title = \"ゲーム\"\n"
        "size_preset = 1\n"
        "text_window = 24 32 30 4 760 180 20 400 720 140 20 20\n"
        "region 0 = 10 20 110 60\n"
        "voice_prefix 0 = \"AY\"\n"
        "choice_variable 2 = 1000\n";
    auto record = Parse(text);
    // The printed form carries trailing comments after some fields; they must not stop it from
    // parsing back to the same record.
    std::string printed = PrintConfigRecord(record);
    EXPECT_NE(printed.find("title = \"ゲーム\"\n"), std::string::npos);
    EXPECT_NE(printed.find("size_preset = 1  # 0 640x480"), std::string::npos);
    EXPECT_NE(printed.find("text_window = 24 32 30 4 760 180 20 400 720 140 20 20  # cells 17-28"), std::string::npos);
    EXPECT_NE(printed.find("region 0 = 10 20 110 60\n"), std::string::npos);
    EXPECT_NE(printed.find("voice_prefix 0 = \"AY\"\n"), std::string::npos);
    EXPECT_NE(printed.find("choice_variable 2 = 1000\n"), std::string::npos);
    // All-zero regions are left out of the print. No raw lines appear because every byte belongs
    // to some named field.
    EXPECT_EQ(printed.find("region 1 ="), std::string::npos);  // empty regions are left out
    EXPECT_EQ(printed.find("raw"), std::string::npos);         // every byte has its field
    EXPECT_EQ(Parse(printed), record);
}

TEST(ConfigurationText, RoundTripsAnyRecordByteForByte) {
    // Records no author would write: every byte set, texts that are not
    // Shift-JIS, bytes after a text's end, bytes no field reads.
    std::vector<std::vector<std::uint8_t>> records;
    // A fixed seed feeds a linear congruential generator, so the random records are the same on
    // every run. Each byte takes bits 16-23 of the state.
    std::uint32_t state = 12345;
    for (int n = 0; n < 4; ++n) {
        std::vector<std::uint8_t> r(kGameConfigRecordSize);
        for (auto& b : r) {
            state = state * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(state >> 16);
        }
        if (n == 1) {
            // The title holds a quote, a backslash, a zero, junk bytes past that zero, and a lone
            // 0x82 with no trail byte; all of them must survive the round trip.
            std::string t = kit::Sj("題名\"\\") + std::string("\0junk", 5) + "\x82";
            std::copy(t.begin(), t.end(), r.begin());
        }
        if (n == 2) std::fill(r.begin(), r.end(), 0);
        if (n == 3) std::fill(r.begin() + 0x100, r.begin() + 0x200, 0x82);  // lead bytes everywhere
        records.push_back(r);
    }
    for (const auto& r : records) {
        std::string printed = PrintConfigRecord(r);
        // Print then parse must give back the record byte for byte, and printing that parsed
        // record again must give the same text.
        EXPECT_EQ(Parse(printed), r);
        EXPECT_EQ(PrintConfigRecord(Parse(printed)), printed);
    }
    // A short file prints as its zero-filled record.
    std::vector<std::uint8_t> shortFile = {1, 2, 3};
    // Printing a 3-byte file pads it to the full record, so byte 2 keeps its 3 and byte 3 reads 0.
    auto full = Parse(PrintConfigRecord(shortFile));
    EXPECT_EQ(full.size(), kGameConfigRecordSize);
    EXPECT_EQ(full[2], 3);
    EXPECT_EQ(full[3], 0);
}

TEST(ConfigurationText, TheToolWritesAndPrintsFiles) {
    testing_support::TempFolder dir;
    dir.write("game.txt", "title = \"ゲーム\"\nsize_preset = 2\nfont_size = 20\n");
    dir.write("bad.txt", "size_preset = x\n");
    // TSUZURI_BINARY_DIR comes from the build, so the test runs the built tool. std::system gives
    // its exit status, zero on success.
    const std::string tool = std::string(TSUZURI_BINARY_DIR) + "/tools/tsuzuri-config";
    auto run = [&](const std::string& args) { return std::system((tool + " " + args + " 2>/dev/null").c_str()); };
    // The record is written from text, printed back to text, and written again. Both records must
    // match, and the printed file must equal PrintConfigRecord's output.
    ASSERT_EQ(run("write " + dir.file("game.txt") + " " + dir.file("_CONFIG.TRN")), 0);
    ASSERT_EQ(run("print " + dir.file("_CONFIG.TRN") + " " + dir.file("back.txt")), 0);
    ASSERT_EQ(run("write " + dir.file("back.txt") + " " + dir.file("again.TRN")), 0);
    std::string record = dir.read("_CONFIG.TRN");
    EXPECT_EQ(record.size(), kGameConfigRecordSize);
    EXPECT_EQ(record, dir.read("again.TRN"));
    EXPECT_EQ(dir.read("back.txt"), PrintConfigRecord(std::vector<std::uint8_t>(record.begin(), record.end())));
    EXPECT_NE(run("write " + dir.file("bad.txt") + " " + dir.file("bad.TRN")), 0);
    // A text form handed to print is refused; a short record is printed
    // with a word that the rest reads as zeros.
    EXPECT_NE(run("print " + dir.file("game.txt")), 0);
    dir.write("short.TRN", std::string("AB\0\0", 4));
    const std::string said = dir.file("said.txt");
    // The printed record goes to /dev/null and stderr to said.txt, so the short-record notice can
    // be read. The print itself still succeeds.
    EXPECT_EQ(std::system((tool + " print " + dir.file("short.TRN") + " >/dev/null 2>" + said).c_str()), 0);
    EXPECT_NE(dir.read("said.txt").find("is 4 bytes, not 4096: the fields past byte 4 read as zero"),
              std::string::npos)
        << dir.read("said.txt");
    // A missing file and an unknown command both make the tool exit with a non-zero status.
    EXPECT_NE(run("print " + dir.file("missing.TRN")), 0);
    EXPECT_NE(run("frobnicate"), 0);
}
