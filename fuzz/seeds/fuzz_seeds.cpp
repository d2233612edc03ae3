// Writes the fuzz targets' seed inputs and dictionaries, so that a fuzz run
// starts from valid files instead of from nothing:
//
//   fuzz_seeds OUT_DIR DEMO_DIR [DEMO_ASSETS_DIR]
//
// OUT_DIR/seeds/TARGET/ gets one valid file per format and variant, made by
// the tests' own writers and fixtures (and the demo game's sources, and its
// built sounds and movie when the assets folder is given);
// OUT_DIR/dict/TARGET.dict gets the keywords of the text formats in
// libFuzzer's -dict format. Every seed is read back by the reader its target
// fuzzes: a seed that no longer reads fails this program, so a change of a
// writer cannot quietly leave a target starting blind again.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../../tests/kit/image_decode_fixtures.h"
#include "../../tests/kit/image_decode_jpeg_fixtures.h"
#include "../../tests/support/movie_fixture.h"
#include "../started_demo.h"
#include "core/script_message.h"
#include "core/game_config.h"
#include "data/compressed_image.h"
#include "data/configuration_record.h"
#include "data/data_archive.h"
#include "data/set_definitions.h"
#include "kit/folder_archive.h"
#include "kit/image_decode_formats.h"
#include "kit/png_writer.h"
#include "kit/sound_decode.h"
#include "kit/sjis.h"
#include "presentation/click_maps.h"
#include "screens/gallery_definition.h"
#include "presentation/font_atlas.h"
#include "presentation/manpu.h"
#include "presentation/wady_music.h"
#include "screens/battle_game.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/system_definitions.h"
#include "script/command_compiler.h"
#include "script/crc32.h"
#include "script/expressions.h"
#include "script/interpreter.h"
#include "script/set_definition_expansion.h"
#include "script/source_compiler.h"
#include "screens/seltree.h"
#include "writers/compressed_image_writer.h"
#include "writers/config_writer.h"
#include "writers/data_archive_writer.h"
#include "writers/folder_archive_writer.h"
#include "writers/wady_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace tsuzuri;

// Output root, set once by main before any seed function runs; Seed, WriteDictionary and the
// scratch paths of the folder archive and demo saves all build their paths under it.
fs::path g_out;
// Counts every Fail call. Nothing stops on a failure: main checks this count only after all seeds
// and dictionaries are written, and returns 1 if it is nonzero.
int g_failures = 0;

// Reports and counts a problem, then returns. Callers go on, so one bad seed never keeps the other
// targets from getting theirs.
void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", what.c_str());
    ++g_failures;
}

// Parent folders are made on each call, so a target's seed folder needs no setup. trunc replaces a
// file of the same name. The single check after the write also catches a stream that failed to
// open, because writing to it leaves it failed.
void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) Fail("cannot write " + path.string());
}

// A view over the vector's own bytes, with no copy; it is valid only while that vector lives, and
// each caller uses it at once.
std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Writes a seed when its reader takes it; names the seed otherwise.
void Seed(const std::string& target, const std::string& name, std::string_view bytes, bool valid) {
    // The file is written whether or not it read back. A bad seed shows only in the message and
    // the exit status.
    if (!valid) Fail(target + ": seed " + name + " does not read back");
    WriteFile(g_out / "seeds" / target / name, bytes);
}
// Byte-vector form of Seed: the bytes are passed on as a view.
void Seed(const std::string& target, const std::string& name, const std::vector<std::uint8_t>& bytes, bool valid) {
    Seed(target, name, AsText(bytes), valid);
}

// Reads a whole file as raw bytes. On failure it counts the failure and returns an empty string,
// and callers carry on with it; the "demo" configuration, for instance, would then parse "".
std::string ReadHostFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        Fail("cannot read " + path.string());
        return {};
    }
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// One dictionary entry a line, every byte outside printable ASCII (and the
// quote and backslash) as \xNN.
void WriteDictionary(const std::string& target, const std::vector<std::string>& words) {
    // The header line starts with '#', which the dictionary format reads as a comment.
    std::string text = "# Keywords of " + target + "'s input, written by fuzz_seeds.\n";
    // Holds the words already written, so a word listed twice gets one entry. Output order still
    // follows the input list.
    std::set<std::string> seen;
    for (const std::string& w : words) {
        // Empty words are skipped, and so are repeats. The script dictionary, for example, gets
        // "=" both from its marks and from ExpressionWords, and writes it once.
        if (w.empty() || !seen.insert(w).second) continue;
        text += '"';
        for (unsigned char c : w) {
            // Printable ASCII goes through as it is. Every other byte, such as a tab or either
            // byte of a Shift-JIS character, becomes a four-character \xNN escape, and so do '"'
            // and '\\', which would otherwise end or escape the entry.
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
                text += static_cast<char>(c);
            } else {
                // "\xNN" takes four characters plus the terminator, so eight bytes leave room to
                // spare.
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                text += hex;
            }
        }
        text += "\"\n";
    }
    WriteFile(g_out / "dict" / (target + ".dict"), text);
}

// --- pictures --------------------------------------------------------------

void PictureSeeds() {
    // One picture and one error string are reused by every decode below; only each decoder's
    // boolean result is used.
    kit::DecodedPicture picture;
    std::string error;
    // The fixture's name prefix picks both the target and the decoder that must accept it. A
    // fixture with no known prefix is counted as a failure and is not written.
    for (const Fixture& f : LosslessFixtures()) {
        const std::string name = f.name;
        // A generic lambda, so the same body calls DecodePng, DecodeBmp or DecodeTiff on this
        // fixture's bytes.
        const auto decodes = [&](auto decode) { return decode(f.bytes.data(), f.bytes.size(), picture, error); };
        if (name.starts_with("png")) Seed("decode_png", name + ".png", f.bytes, decodes(kit::DecodePng));
        else if (name.starts_with("bmp")) Seed("decode_bmp", name + ".bmp", f.bytes, decodes(kit::DecodeBmp));
        else if (name.starts_with("tiff")) Seed("decode_tiff", name + ".tif", f.bytes, decodes(kit::DecodeTiff));
        else Fail("a picture fixture of no known format: " + name);
    }
    // The kit's own writer: deflate-compressed rows with filters, unlike the
    // stored rows of the fixtures.
    std::vector<std::uint32_t> argb(12 * 8);
    // Every pixel is opaque, and its colour varies with column i % 12 and row i / 12 of the 12 x 8
    // grid. For i = 13 that is column 1 and row 1, so the colour is 0x150B03 + 0x000F20.
    for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000u | static_cast<std::uint32_t>((i % 12) * 0x150B03 + (i / 12) * 0x000F20);
    // One half-transparent pixel, so the picture is not all opaque.
    argb[5] = 0x80FF0000u;
    std::vector<std::uint8_t> png;
    // A row stride of 12 pixels equals the width, so the rows are packed. The seed counts as valid
    // only if the encode succeeded and the decoder then accepts the result.
    const bool encoded = kit::EncodeArgbPixelsAsPng(argb.data(), 12, 8, 12, png);
    Seed("decode_png", "writer_rgba.png", png, encoded && kit::DecodePng(png.data(), png.size(), picture, error));

    // The two JPEG fixtures are arrays, so sizeof gives their byte counts.
    const struct {
        const char* name;
        const std::uint8_t* data;
        std::size_t size;
    } jpegs[] = {{"colour.jpg", kColourJpeg, sizeof kColourJpeg},
                 {"grey_progressive.jpg", kGreyProgressiveJpeg, sizeof kGreyProgressiveJpeg}};
    for (const auto& j : jpegs)
        Seed("decode_jpeg", j.name, std::string_view(reinterpret_cast<const char*>(j.data), j.size),
             kit::DecodeJpeg(j.data, j.size, picture, error));
}

// A small picture with flat runs, gradients and a repeated row, so each stage
// of the compressed-picture format has something to do.
std::vector<std::uint8_t> SamplePixels(int width, int height) {
    // Four bytes per pixel in BGRA order. The width is widened to size_t before the multiply.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
            // Row 3 reuses row 2's values. Channel 0 and alpha depend only on x, so row 3 comes
            // out byte for byte equal to row 2.
            const int row = y == 3 ? 2 : y;
            // The left half is flat at 40 and the right half is a gradient. With width 16, x =
            // 0..7 gives 40 and x = 8 gives 72.
            p[0] = static_cast<std::uint8_t>(x < width / 2 ? 40 : x * 9);
            p[1] = static_cast<std::uint8_t>(row * 17);
            p[2] = static_cast<std::uint8_t>((x + row) * 5);
            // Column 0 is fully transparent; every other column is opaque.
            p[3] = static_cast<std::uint8_t>(x == 0 ? 0 : 255);
        }
    }
    return bgra;
}

// Encodes the 16 x 8 sample with the given flags. The stride is width * 4 bytes because the rows
// are packed.
std::vector<std::uint8_t> CompressedPicture(int flags) {
    const int width = 16, height = 8;
    const std::vector<std::uint8_t> pixels = SamplePixels(width, height);
    writers::CompressedImageEncodeOptions options;
    options.flags = flags;
    return writers::EncodeCompressedImage(pixels.data(), width, height, std::size_t(width) * 4, options);
}

// The same picture is encoded once per flags value and seeded under that variant's name.
void CompressedImageSeeds() {
    const struct {
        const char* name;
        int flags;
    } variants[] = {{"lz_only", 0}, {"run_length", 0x40}, {"delta", 0x80}, {"delta_run_length", 0xC0}};
    for (const auto& v : variants) {
        const std::vector<std::uint8_t> member = CompressedPicture(v.flags);
        CompressedImagePixels pixels;
        // Valid only when the encoder produced bytes and the decoder returns 0 for them.
        Seed("compressed_image", v.name, member,
             !member.empty() && DecodeCompressedImagePixels(member.data(), member.size(), pixels) == 0);
    }
}

// --- archives --------------------------------------------------------------

void DataArchiveSeeds() {
    // The same compressed picture is a member of both the picture archive and the append archive.
    const std::vector<std::uint8_t> picture = CompressedPicture(-1);
    // A one-line script text ending in a zero byte, shared by the script and append archives.
    const std::vector<std::uint8_t> text = {'!', 'V', '1', '=', '1', 0};
    const struct {
        const char* name;
        writers::DataArchiveWriteKind kind;
        DataArchiveLayout layout;
        std::vector<writers::DataArchiveMember> members;
    } archives[] = {
        {"script_plain", writers::DataArchiveWriteKind::ScriptPlain, DataArchiveLayout::Script,
         {{"START", text, 0, 0}, {kit::Sj("序章"), text, 12, 0}}},
        {"script_scrambled", writers::DataArchiveWriteKind::ScriptScrambled, DataArchiveLayout::Script,
         {{"START", std::vector<std::uint8_t>(40, 7), 0, 0}, {"NEXT", text, 30, 0}}},
        {"picture", writers::DataArchiveWriteKind::Picture, DataArchiveLayout::Picture,
         {{"BG_ROOM", picture, 0, 0}, {"EMPTY", {}, 0, 0}}},
        {"music", writers::DataArchiveWriteKind::Music, DataArchiveLayout::Picture,
         {{"M01", {'W', 'A', 'D', 'Y', 0, 0, 0, 0}, 0, 0}}},
        {"append", writers::DataArchiveWriteKind::Append, DataArchiveLayout::Append,
         {{"EXTRA", text, 5, 1}, {"PIC", picture, 0, 2}}},
    };
    for (const auto& a : archives) {
        std::string error;
        const std::vector<std::uint8_t> bytes = writers::BuildDataArchive(a.kind, a.members, error);
        DataArchiveHeader header;
        DataArchiveIndex index;
        // The header is parsed from the first 16 bytes and the index from the rest, with the whole
        // size given as the file length. Short-circuiting keeps an output under 16 bytes from
        // being parsed at all. The index must also hold exactly as many entries as members were
        // written.
        const bool valid = bytes.size() >= 16 && ParseDataArchiveHeader(bytes.data(), bytes.size(), header) &&
                           BuildDataArchiveIndex(header, bytes.data() + 16, bytes.size() - 16,
                                                 static_cast<std::int64_t>(bytes.size()), a.layout, index, error) &&
                           index.count == static_cast<int>(a.members.size());
        Seed("archive_index", a.name, bytes, valid);
    }
}

void FolderArchiveSeeds() {
    // Forty lines whose number cycles through i % 7, so the text repeats every seven lines and the
    // compressor finds matches.
    std::vector<std::uint8_t> prose;
    for (int i = 0; i < 40; ++i) {
        const std::string line = "line " + std::to_string(i % 7) + " of a text that repeats itself\r\n";
        prose.insert(prose.end(), line.begin(), line.end());
    }
    std::vector<writers::FolderArchiveItem> items(4);
    items[0].path = "readme.txt";
    items[0].data = prose;
    items[1].path = kit::Sj("画像\\背景.bmp");
    // The second item takes the bmp24 fixture's bytes when that fixture exists; otherwise its data
    // stays empty.
    for (const Fixture& f : LosslessFixtures())
        if (std::string_view(f.name) == "bmp24") items[1].data = f.bytes;
    items[1].compression = writers::FolderArchiveCompression::Store;
    items[2].path = "data/sub/table.bin";
    items[2].data = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 9};
    items[2].compression = writers::FolderArchiveCompression::Compress;
    items[2].writeTime = writers::FileTimeFromUnixSeconds(1700000000);
    items[3].path = "empty";
    items[3].isFolder = true;

    // The reader opens archives by path, so each build is written to this one scratch file and
    // opened from there.
    const fs::path scratch = g_out / "folder_archive.scratch";
    // Versions 0 to 6, plus a pass numbered 7 that writes version 6 with the second key. Pass 7
    // becomes options.version 6, secondKey true, and the seed "v6_second_key".
    for (int version = 0; version <= 7; ++version) {
        writers::FolderArchiveWriteOptions options;
        options.version = version == 7 ? 6 : version;
        options.secondKey = version == 7;
        // A fresh copy for each version, so that forcing Store for the old versions does not carry
        // over to later ones.
        std::vector<writers::FolderArchiveItem> these = items;
        if (options.version < 2)  // compression came with version 2
            for (auto& item : these) item.compression = writers::FolderArchiveCompression::Store;
        std::vector<std::uint8_t> bytes;
        std::string error;
        const bool built = writers::BuildFolderArchive(these, options, bytes, &error);
        if (!built) Fail("folder archive version " + std::to_string(options.version) + ": " + error);
        WriteFile(scratch, AsText(bytes));
        kit::FolderArchiveContext archive;
        // Only a built archive is opened, and only an archive that opened is closed. The seed is
        // valid when it opens.
        const bool opens = built && kit::OpenFolderArchiveFile(archive, scratch.string()) == 0;
        if (opens) kit::CloseFolderArchive(archive);
        const std::string name = version == 7 ? "v6_second_key" : "v" + std::to_string(version);
        Seed("folder_archive", name, bytes, opens);
    }
    // The scratch file is removed once the loop is done.
    fs::remove(scratch);

    const struct {
        const char* name;
        std::vector<std::uint8_t> data;
    } streams[] = {
        {"prose", prose},
        {"one_byte", {42}},
        {"long_run", std::vector<std::uint8_t>(3000, 0xAB)},
        {"pattern", [] {
             std::vector<std::uint8_t> v(700);
             // '%' binds tighter than '^'. For i = 70: 4900 % 251 = 131, and 70 / 64 = 1, so the
             // byte is 131 ^ 1 = 130.
             for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>((i * i) % 251 ^ (i / 64));
             return v;
         }()},
    };
    for (const auto& s : streams) {
        const std::vector<std::uint8_t> lz = writers::EncodeFolderArchiveLz(s.data.data(), s.data.size());
        // The output buffer has the decoder's slack past the expected size. It is cut back to that
        // size before the compare.
        std::vector<std::uint8_t> out(s.data.size() + kit::kFolderArchiveLzSlack);
        const std::int64_t n = kit::DecodeFolderArchiveLz(lz.data(), lz.size(), out.data(), out.size());
        out.resize(s.data.size());
        // Valid when the decoder reports exactly the original length and the bytes match the
        // original.
        Seed("folder_archive_lz", s.name, lz, n == static_cast<std::int64_t>(s.data.size()) && out == s.data);
    }
}

// --- configuration -----------------------------------------------------------

void ConfigSeeds(const fs::path& demo) {
    const std::string full =
        "title = \"試験\"\n"
        "caption = \"Seed\"\n"
        "size_preset = 2\n"
        "player_name 1 = \"太郎\"\n"
        "player_name 4 = \"花子\"\n"
        "text_window = 24 32 20 40 600 120 0 0 4 2 1 1\n"
        "region 5 = 10 20 110 60\n"
        "region 6 = 0 0 640 480\n"
        "voice_prefix 0 = \"AY\"\n"
        "choice_variable 0 = 1000\n"
        "cell 14 = 1\n"
        "cell 51 = 1\n"
        "cell 93 = 2\n";
    const struct {
        const char* name;
        std::string text;
    } texts[] = {{"demo", ReadHostFile(demo / "config.txt")}, {"fields", full}, {"zero", ""}};
    for (const auto& t : texts) {
        std::vector<std::uint8_t> record;
        std::string error;
        const bool parsed = tools::ParseConfigText(t.text, record, error);
        if (!parsed) Fail(std::string("configuration ") + t.name + ": " + error);
        const GameConfig config = DecodeGameConfigRecord(record);
        // Valid when parsed, when the record is 4096 bytes, and when it decodes to a positive game
        // width. An empty text must therefore still give a usable width.
        Seed("config_record", t.name, record, parsed && record.size() == 4096 && config.gameWidth > 0);
    }
}

// --- scripts -----------------------------------------------------------------

std::string Lines(const std::vector<std::string>& utf8Lines) {
    // Each UTF-8 line is converted to Shift-JIS and ended with CR LF, as a source file on disk
    // holds it.
    std::string text;
    for (const std::string& l : utf8Lines) text += kit::Sj(l) + "\r\n";
    return text;
}

struct ScriptSource {
    std::string name;
    std::string bytes;  // Shift-JIS, as a source file holds it
};

// The four demo scripts are converted from UTF-8 to code page 932. If a conversion fails it is
// counted, and whatever the conversion left in sjis is still added.
std::vector<ScriptSource> ScriptSources(const fs::path& demo) {
    std::vector<ScriptSource> sources;
    for (const char* name : {"_start.s", "title.s", "_sprset.s", "_bgset.s"}) {
        std::string sjis;
        if (!kit::Utf8ToCp932(ReadHostFile(demo / "scripts" / name), sjis)) Fail(std::string("demo script ") + name);
        sources.push_back({std::string("demo") + name, sjis});
    }
    // The second line is a global define (the target reads the first two
    // lines as "_DEF").
    sources.push_back({"flow", Lines({
        "; flow, blocks, choices and text",
        "#HERO\t太郎",
        "#BGNAME\t@BG room",
        "!V1=0",
        "!B3=V1*2+$1F",
        ":TOP",
        "@IF V1 = 1 @JMP NEXT",
        "@IF V1>=2",
        "{",
        "!V1=V1+1",
        "}",
        "@ELSE",
        "{",
        "!F10=[V1%3]/2-1",
        "}",
        "#BGNAME,3",
        "【#HERO】「やあ」",
        ">#HERO",
        "こんにちは、世界。\\",
        "二行目です。=",
        "Choose:",
        "@SELECT V5",
        "{",
        "<Yes",
        "Yes text",
        "<(V1=1)No",
        "●More",
        "}",
        "@LOOP",
        "{",
        "@IF V2>10 @BREAK",
        "!V2=V2+1",
        "}",
        "@CALL SUB",
        "@CALL2 sub:l",
        "@GO TOP",
        ":NEXT",
        "@RETURN",
    })});
    sources.push_back({"commands", Lines({
        "; one line of many commands",
        "@BG pic,5",      "@BGKEEP Pic,12800", "@GRA pic,200",  "@SPR 3,a,b",         "@CLRS",
        "@CLRB 20",       "@CV v001,x",        "@SE se01",      "@SELOOP s,2",        "@SEOFF 3",
        "@MUSIC 4 // comment", "@SHAKE 1,300,-2", "@WIN_OPEN 500", "@WIN_CLOSE 0",    "@SLEEP $10",
        "@UNTIL BGZ",     "@GAMEINIT",         "@BRING 3,slow", "@TITLE Hello World", "@SAVECTRL 300",
        "@SETNAME 名前,1", "@OBJ_SET 1,pic,10,-10,2", "@OBJ_DEL -1", "@OBJ_OUT 2,1,2,3,4", "@MAINTENANCE 2",
        "@FACE f01,12",   "@VSYNC",            "@OBJ V1,V2,V3,F4", "@SCROLL pic,2,3", "@ROLLMODE 1,400,20",
        "@GRA_ENTRY pic", "@UPDATE 1000",      "@IN_SPR 1,10,20", "@MOV_SPR 1,10,20,30", "@CLICK",
        "@CLS",           "@CHG_TW w,1,2,3,4,5,6,7,8,9,10", "@TW_MODE 1", "@READFLAG 1,0,70000",
        "@SEENFLAG 1,a,b", "@SET_SPR X,10,,30", "@BG_ANIM !anim,20", "@MANPU m,1", "@FLAGSET V,10,12,0",
        "@FLAGSET2 S,5,-1,0", "@SYNC 100,T,name,1,2", "@WATCH 2,V5", "@WEB Read Me.TXT", "@TITLEMODE 7",
        "@GAMECLR",       "@STOP",
    })});
    // Two table sections, each given by its header line. Blank lines and comments are included
    // among their rows.
    sources.push_back({"viewer_table", Lines({"#RULE_VIEWER", "a,b ;;c", "", "\tx\ty // z", "; note", "a,b"})});
    sources.push_back({"dictionary_table", Lines({"#RULE_DIC", "a", "", "b"})});
    return sources;
}

// Compiles the way the script_compiler target does: split, reset the defines, read the first two
// lines as global defines, then compile with default settings. It returns false only when
// splitting fails, and sets errors from the compiler's count.
bool CompileSeed(const std::string& bytes, int& errors) {
    std::vector<std::string> lines;
    if (!SplitSourceLines(bytes, SourceEncoding::kShiftJis, lines)) return false;
    ResetGlobalDefines();
    // Only when there are at least two lines, matching the target.
    if (lines.size() > 1) ReadGlobalDefines({lines.begin(), lines.begin() + 2});
    SetCompilerSettings(CompilerSettings{});
    CompileSourceLines("SEED", lines);
    errors = GetCompilerState().errorCount;
    return true;
}

void ScriptSeeds(const fs::path& demo) {
    SetScriptMessagesQuiet(true);
    for (const ScriptSource& s : ScriptSources(demo)) {
        int errors = 0;
        const bool compiled = CompileSeed(s.bytes, errors);
        // A source that compiles with errors is counted here, and counted again by Seed below
        // because its valid flag is false.
        if (errors != 0) Fail("script " + s.name + " compiles with " + std::to_string(errors) + " errors");
        Seed("script_compiler", s.name, s.bytes, compiled && errors == 0);
        // The compiler state still holds this source's code from the compile just done. Sources
        // whose names end in "table" or "set.s" get no interpreter seed.
        if (!s.name.ends_with("table") && !s.name.ends_with("set.s"))
            Seed("interpreter", s.name, GetCompilerState().code, compiled && errors == 0);
    }

    // Set definitions: the target puts "#RULE_SPR" in front itself.
    const auto body = [](const std::string& source) { return source.substr(source.find('\n') + 1); };
    for (const char* name : {"_sprset.s", "_bgset.s"}) {
        const std::string text = ReadHostFile(demo / "scripts" / name);
        // Valid only when the demo file begins with a "#RULE_" header, the line that body() drops.
        Seed("set_definitions", std::string("demo") + name, body(text), text.starts_with("#RULE_"));
    }
    const std::vector<std::string> parts = {"PREFIX:P,P_", "{",          "BODY:A,BA", "FACE:1,F1,10,20",
                                            "PARTS:X,PX",  "PARTS2:Y,QY", "PARTS2:Z,", "}",
                                            "PASS_START",  "{",           "BODY:B,BB", "}",
                                            "PASS_END",    "#KEPT"};
    std::string text;
    for (const std::string& l : parts) text += l + "\n";
    // The expander is given the header followed by the parts. The seed file holds only the parts,
    // as the target expects.
    std::vector<std::string> lines = {"#RULE_SPR"};
    lines.insert(lines.end(), parts.begin(), parts.end());
    ExpandSetDefinitions(lines, kSpriteSets);
    // Valid when the expansion leaves more than two entries in SpriteSetList.
    Seed("set_definitions", "parts", text, SpriteSetList.size() > 2);

    // Click maps: six bytes of options and blink style, then the section.
    const std::vector<std::vector<std::string>> maps = {
        {"TYPE:0", "GRA:BASE,HOVER,0,3", "*,0,0,100,50,0,200", "0,100,0,200,50"},
        {"TYPE:1", "GPARTS:BASE,P1,P2", "10,10,1,0,0,2", "50,10,2,40,40,1"},
        {"TYPE:2", "GRA:BASE,HOVER,THIRD,F,0", "OBJ:V1=0,MARK,5,5", "0,0,30,30", "30,0,60,30"},
        {"TYPE:3", "GRA:SHEET,2", "0,0,N1,H1,D1,X1", "40,0,N2,H2,,X2"},
    };
    CreateScriptSlotBuffers();
    int n = 0;
    for (const std::vector<std::string>& map : maps) {
        // The six option bytes are given an explicit length, so the zero bytes among them are
        // kept; built from a plain C string, the text would stop at the first zero.
        std::string bytes("\x07\x00\x00\x00\x01\x03", 6);
        // The reader gets the header and the ":FUZZ" label in front of the map's lines. The seed
        // bytes hold only the option bytes and the lines.
        std::vector<std::string> table = {"#RULE_MAP_OLD", ":FUZZ"};
        for (const std::string& l : map) {
            bytes += l + "\n";
            table.push_back(l);
        }
        int effect = 0;
        // n++ names the seeds type0 to type3 in list order.
        Seed("click_map", "type" + std::to_string(n++), bytes, ReadClickMapSection(table, "FUZZ", effect));
        // Freed after each read, so the next map starts from nothing.
        FreeClickMap();
    }

    // The scenario tree: four bytes of sizes and flags, then the table.
    {
        const std::vector<std::string> tree = {
            "EXIT:40,30,48,36", "PAGE:0,30,6,30,12,30,18,30", "DESC1:1,1,0", "DESC2:1,1,8,1,10,8",
            kit::Sj("●1,2,2,ONE,A"), kit::Sj("○2,2,10,B1,B"), kit::Sj("・3,2,2,S1\\NS2,SCENE.L,T,1,1"),
            kit::Sj("▲0"), kit::Sj("○4,2,10,B2,C"), kit::Sj("・5,2,2,S3,SCENE"), kit::Sj("●6,2,10,TWO,D")};
        // Explicit length 4, so the zero first byte is kept.
        std::string bytes("\x00\x08\x08\xFF", 4);
        for (const std::string& l : tree) bytes += l + "\n";
        ReadSeltreeDefinition(tree, false);
        // Valid when the reader yields exactly seven nodes from these eleven lines.
        Seed("seltree", "table", bytes, GetSeltree().nodes.size() == 7);
    }

    const char* expressions[] = {
        "V1=V2+3", "S5=1&V3<>0|F10>=$FF", "(V1*2)/[B3%4]-E7", "G1<=R2 ;; note", "Q5=L3=<D9=>1", "D999>V10000",
    };
    int i = 0;
    for (const char* e : expressions) {
        std::vector<std::uint8_t> code;
        // Each expression is compiled once. The text seed needs a positive stop position, and the
        // code seed needs non-empty output that ends in kTokenEnd.
        const int stop = CompileExpression(e, code);
        Seed("expressions", "text" + std::to_string(i), e, stop > 0);
        Seed("expressions", "code" + std::to_string(i), code, !code.empty() && code.back() == kTokenEnd);
        ++i;
    }
}

// --- text, symbols and music ----------------------------------------------------

// The demo story's text lines (no commands, comments, speaker names or
// labels), Shift-JIS.
std::vector<std::string> DemoTextLines(const fs::path& demo) {
    // Reads scene.s as raw UTF-8. Lines are split at LF, with a trailing CR removed.
    std::vector<std::string> lines;
    std::string text = ReadHostFile(demo / "scripts" / "scene.s");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        // Empty lines, and lines starting with any of @ ; > : ! *, are not story text and are
        // skipped.
        if (line.empty() || std::string_view("@;>:!*").find(line[0]) != std::string_view::npos) continue;
        std::string sjis;
        // A line that does not convert to code page 932 is dropped without being counted as a
        // failure.
        if (kit::Utf8ToCp932(line, sjis)) lines.push_back(sjis);
    }
    return lines;
}

void TextSeeds(const fs::path& demo) {
    const std::vector<std::string> lines = DemoTextLines(demo);
    // A short story is counted as a failure, but the seeds are still written from whatever lines
    // there are.
    if (lines.size() < 4) Fail("the demo story has fewer than 4 text lines");
    // Message text: grid bytes (characters per line, lines, indent and wrap
    // bits, reveal speed), then the lines.
    const std::string grids[] = {std::string("\x18\x04\x03\xC8", 4), std::string("\x0A\x02\x01\x10", 4),
                                 std::string("\x27\x07\x00\xFF", 4)};
    std::string story;
    for (const std::string& l : lines) story += l + "\n";
    // The whole story behind each of the three grids. These seeds are marked valid without any
    // read-back.
    for (std::size_t g = 0; g < std::size(grids); ++g)
        Seed("message_text", "story" + std::to_string(g), grids[g] + story, true);
    for (std::size_t i = 0; i < lines.size() && i < 12; ++i) {
        Seed("message_text", "line" + std::to_string(i), grids[i % std::size(grids)] + lines[i], true);
        // The same line is also a font_atlas_text seed, valid when its visible length measures as
        // zero or more.
        Seed("font_atlas_text", "line" + std::to_string(i), lines[i], MeasureVisibleTextLength(lines[i]) >= 0);
    }
    FontSetHeader header;
    header.cellWidth = 24;
    header.cellHeight = 26;
    const std::string face = kit::Sj("ＭＳ ゴシック");
    // The face name is cut to the header's field size. Bytes past the name stay as they were in
    // the header.
    std::copy_n(face.begin(), std::min(face.size(), header.faceName.size()), header.faceName.begin());
    header.flags = 5;
    header.version = kFontSetVersion;
    header.dependencies = 0x01020304;
    const std::array<std::uint8_t, kFontCacheHeaderSize> bytes = SerializeFontSetHeader(header);
    FontSetHeader back;
    // Round trip: the header is serialized, parsed back and compared field by field with the one
    // that was written.
    Seed("font_atlas_text", "cache_header", std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
         ParseFontSetHeader(bytes, back) && FontSetHeadersMatch(back, header));
}

// Each symbol of the demo's definition table, as the section's lines.
void ManpuSeeds(const fs::path& demo) {
    std::string text;
    std::vector<std::string> lines;
    if (!kit::Utf8ToCp932(ReadHostFile(demo / "scripts" / "_manpu.s"), text) ||
        !SplitSourceLines(text, SourceEncoding::kShiftJis, lines))
        Fail("the demo's symbols do not read");
    std::string name, body;
    // As the target reads its input: the body's lines under a header.
    auto flush = [&] {
        if (name.empty()) return;
        std::vector<std::string> section;
        SplitSourceLines(body, SourceEncoding::kShiftJis, section);
        section.insert(section.begin(), ":FUZZ");
        // Slots are reset before and after each compile, so no symbol sees another's state.
        ResetAllManpuSlots();
        Seed("manpu_compiler", name, body, CompileManpuDefinition(section, "FUZZ", 0));
        ResetAllManpuSlots();
    };
    for (const std::string& line : lines) {
        // A label line ends the previous symbol and starts a new one. Lines starting with ';' or
        // '#', and empty lines, stay out of the body.
        if (line.starts_with(":")) {
            flush();
            name = line.substr(1);
            body.clear();
        } else if (!line.empty() && line[0] != ';' && line[0] != '#') {
            body += line + "\n";
        }
    }
    // The last symbol has no label after it, so it is flushed here.
    flush();
}

void WadySeeds() {
    const struct {
        const char* name;
        int channels;
        int rate;
        int frames;
    } tones[] = {{"mono", 1, 8000, 6000}, {"stereo", 2, 11025, 3000}, {"long", 1, 2000, 9000}};
    for (const auto& t : tones) {
        std::vector<std::int16_t> samples;
        // Samples are interleaved frame by frame. The base value x % 4000 - 2000 lies in
        // -2000..1999, and the first 450 frames of every 900 are four times louder, which reaches
        // -8000..7996 and fits in int16.
        for (int i = 0; i < t.frames; ++i)
            for (int c = 0; c < t.channels; ++c)
                samples.push_back(static_cast<std::int16_t>(((i * (37 + c * 11)) % 4000 - 2000) * (i % 900 < 450 ? 4 : 1)));
        std::string error;
        const std::vector<std::uint8_t> member = writers::EncodeWady(samples, t.channels, t.rate, error);
        WadyHeader header;
        // Valid when the encoder produced bytes and their WADY header parses.
        Seed("wady", t.name, member, !member.empty() && ParseWadyHeader(member.data(), member.size(), header));
    }
}

// --- sounds and movies -----------------------------------------------------------

bool RunQuiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A short 16-bit PCM WAV file.
std::string ToneWav(int rate, int channels, int frames) {
    std::string data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // The values lie in -3000..2999. Each one is written as two bytes, low byte first.
            const int v = (i * (40 + c * 9)) % 6000 - 3000;
            data += static_cast<char>(v & 0xFF);
            data += static_cast<char>((v >> 8) & 0xFF);
        }
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    auto u16 = [](unsigned v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    // 36 counts the bytes after the RIFF size field up to the sample data: "WAVE", the 24-byte fmt
    // chunk and the 8-byte data chunk header. For 8000 Hz mono the byte rate is 16000 and the
    // block align is 2.
    return "RIFF" + u32(static_cast<std::uint32_t>(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) +
           u16(static_cast<unsigned>(channels)) + u32(static_cast<std::uint32_t>(rate)) +
           u32(static_cast<std::uint32_t>(rate * channels * 2)) + u16(static_cast<unsigned>(channels * 2)) + u16(16) + "data" +
           u32(static_cast<std::uint32_t>(data.size())) + data;
}

bool DecodesAsSound(const fs::path& file) {
    std::string error;
    // A sound file counts as readable when a decoder opens on it.
    return kit::OpenSoundDecoder(file.string(), error) != nullptr;
}

// Every sound format by content: small WAVs, the demo's own Ogg Vorbis
// sounds, and Opus and MP3 made from a WAV by the Debian encoders.
void SoundSeeds(const fs::path& assets) {
    const fs::path dir = g_out / "seeds" / "sound_decode";
    fs::create_directories(dir);
    // The sound seeds are written straight into the target's folder and checked after writing,
    // rather than through Seed.
    WriteFile(dir / "tone16.wav", ToneWav(8000, 1, 800));
    WriteFile(dir / "stereo.wav", ToneWav(11025, 2, 600));
    if (!DecodesAsSound(dir / "tone16.wav") || !DecodesAsSound(dir / "stereo.wav")) Fail("sound_decode: a WAV seed does not read back");
    const std::string wav = (dir / "tone16.wav").string();
    // Opus and MP3 seeds are tried only when the encoder command succeeds. If the encoder is
    // absent there is no seed and no failure.
    if (RunQuiet("opusenc --quiet '" + wav + "' '" + (dir / "tone.opus").string() + "'") && !DecodesAsSound(dir / "tone.opus"))
        Fail("sound_decode: the Opus seed does not read back");
    if (RunQuiet("lame --quiet -b 32 '" + wav + "' '" + (dir / "tone.mp3").string() + "'") && !DecodesAsSound(dir / "tone.mp3"))
        Fail("sound_decode: the MP3 seed does not read back");
    // Without an assets folder, only the generated sounds are seeded.
    if (assets.empty()) return;
    for (const char* file : {"tn_se/SE_SPARK.ogg", "tn_se/LOOP_CRICKET.ogg", "tn_cv/SUM003.ogg", "se_wav/SE_PAGE.wav"}) {
        const std::string bytes = ReadHostFile(assets / file);
        // The seed keeps only the file's name; its folder is dropped.
        const fs::path seed = dir / fs::path(file).filename();
        WriteFile(seed, bytes);
        if (!DecodesAsSound(seed)) Fail(std::string("sound_decode: the demo's ") + file + " does not read back");
    }
}

// The test fixtures' movies (MPEG-1 with and without sound, Ogg Theora) and
// the demo's own.
void MovieSeeds(const fs::path& assets) {
    using testing_support::EncodeFixtureMovie;
    using testing_support::FixtureMovieKind;
    const struct {
        const char* name;
        testing_support::FixtureMovie movie;
    } movies[] = {{"mpeg1.mpg", {.frames = 6}},
                  {"mpeg1_sound.mpg", {.frames = 8, .sound = true}},
                  {"theora.ogv", {.kind = FixtureMovieKind::Theora, .frames = 6}}};
    for (const auto& m : movies) {
        const std::vector<std::uint8_t> bytes = EncodeFixtureMovie(m.movie);
        // A movie seed counts as valid when the fixture encoder returns any bytes. No decode is
        // tried.
        Seed("movie", m.name, bytes, !bytes.empty());
    }
    // Marked valid without a check. If the file cannot be read, the failure is counted and an
    // empty seed is written.
    if (!assets.empty()) Seed("movie", "demo.mpg", ReadHostFile(assets / "tn_anim" / "INKDROP.MPG"), true);
}

// Gallery definitions: a picture page, a scene page and a character page;
// the first byte picks the page the target reads (and its high bit the
// fuzzer's keyword mode).
void GallerySeeds() {
    const std::vector<std::vector<std::string>> definitions = {
        {":VIEW_0", "{", "M1:0,0,10,10", "TRACKS:5,5,T1,T2", "TR_LIMITED:2,3", "}", ":VIEW_1", "{", "TYPE:0",
         "GRA:S,T,U", "1:10,10", "2:100,10", "THM_SIZE:80,60", "SET:2", "P1:0,500,50,520", "}", "{",
         "1:TH,A" + kit::Sj("↑") + ",B", "0:TH2,C", "}", "{", "GRA:S2,T2", "1:TH3,D", "}"},
        {":VIEW_0", "{", "}", ":VIEW_2", "{", "TYPE:1", "GRA:S,T", "1:0,0", "SET:1", "CAPTION:5,5,0,0", "}", "{",
         "1:7,SCENE.LABEL,CAPTION,TH", "}"},
        {":VIEW_0", "{", "}", ":VIEW_4", "{", "TYPE:4", "AXIS_BTN:1,2,3,4,5,6", "GRA:ROOM,BG01", "CHARA:A,PA,B,PB",
         "SET:2", "}", "{", "BODY:S,1", "FACE:F,2", "}", "{", "CONDITION:9", "}"},
    };
    // pages[n] is both the seed's first byte and the page number the reader is asked for.
    const int pages[] = {1, 2, 4};
    for (std::size_t n = 0; n < definitions.size(); ++n) {
        std::string bytes(1, static_cast<char>(pages[n]));
        for (const std::string& line : definitions[n]) bytes += line + "\n";
        GalleryPage page;
        Seed("gallery_definition", "page" + std::to_string(n), bytes, ReadGalleryPage(definitions[n], pages[n], page));
    }
}

// --- dictionaries ------------------------------------------------------------

std::vector<std::string> ExpressionWords() {
    std::vector<std::string> words = {"+", "-", "*", "/", "%", "&", "|", "<", "<=", "<>", ">", ">=",
                                      "=", "=<", "=>", "[", "]", "(", ")", "$", ";;", "//"};
    // One variable reference per bank letter, for example "V1" and "B1".
    for (char bank : std::string_view("VBFEGDRSLQ")) words.push_back(std::string(1, bank) + "1");
    return words;
}

// --- system screens ----------------------------------------------------------

// A save as the writer lays it out (header strings, then the variable
// blocks), with no thumbnail, as the target reads its input: one with empty
// strings, one with names, a backlog entry and marked banks.
void SaveFileSeeds() {
    // Default configuration, the same one the save_files target uses, so the sizes match what it
    // reads.
    GetGameConfig() = GameConfig{};
    ScriptVariables v{};
    auto build = [&](const std::vector<std::string>& strings, int backlog) {
        // The header starts as all zeros. Strings are written from offset 2, and each
        // PutSaveHeaderString returns the offset after the string it wrote.
        std::vector<std::uint8_t> file(kSaveHeaderSize, 0);
        int position = 2;
        for (const std::string& text : strings) position = PutSaveHeaderString(text, file, position);
        // Byte 0 holds the backlog count. Each backlog entry adds four "entry" strings, so a
        // backlog of 1 writes four.
        file[0] = static_cast<std::uint8_t>(backlog);
        for (int e = 0; e < backlog * 4; ++e) position = PutSaveHeaderString("entry", file, position);
        // The lambda takes v by reference, so the "empty" save gets all-zero banks and the "named"
        // save gets the values set after it.
        const std::vector<std::uint8_t> blocks = SerializeSaveVariableBlocks(v);
        file.insert(file.end(), blocks.begin(), blocks.end());
        return file;
    };
    const std::vector<std::uint8_t> empty = build({}, 0);
    Seed("save_files", "empty", empty, CheckSaveFileBytes(empty));
    // Every seventh V word and every fifth D word are set to non-zero values; index 0 stays 0 in
    // both.
    for (int i = 0; i < kBankVCount; i += 7) v.bankV[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    for (int i = 0; i < kBankDCount; i += 5) v.bankD[static_cast<std::size_t>(i)] = 100000 * i;
    const std::vector<std::uint8_t> named =
        build({"SCENE", "", kit::Sj("しおり"), kit::Sj("すみまる"), "BG01", "SPR_A", "FACE"}, 1);
    Seed("save_files", "named", named, CheckSaveFileBytes(named));
}

// Saves as the demo writes them, at stops of its story with more on the
// screen each time (sprites, the backlog, the choice menu open), and the
// system data file they leave. The demo runs in a child process, so the
// engine it starts leaves nothing behind in this one; its files come back
// through `scratch`.
constexpr int kDemoSaveStops[] = {2, 4, 7, 8};

void WriteDemoSaves(const fs::path& scratch) {
    started_demo::Start();
    // done starts at the story's length up to stop 2. The first pass therefore runs no further
    // steps and writes save 1 there, and each later pass runs only the steps past the previous
    // stop.
    std::size_t done = demo_checkpoints::StoryTo(2).size();
    int number = 1;
    for (int stop : kDemoSaveStops) {
        const std::vector<demo_checkpoints::Step> steps = demo_checkpoints::StoryTo(stop);
        bench_demo::RunSteps({steps.begin() + static_cast<std::ptrdiff_t>(done), steps.end()});
        done = steps.size();
        // Saves 1 to 4. number ends at 5.
        WriteSaveFile(number++);
    }
    std::error_code ec;
    fs::create_directories(scratch, ec);
    // Files 0 to 4 are copied: save 0 is read later as the system data file, and 1 to 4 are the
    // saves. Copy errors are collected in ec, and the parent sees a missing file only when it
    // fails to read it.
    for (int n = 0; n < number; ++n)
        fs::copy_file(kit::ToHostPath(SaveFilePath(n)), scratch / ("save" + std::to_string(n) + ".sav"), ec);
    started_demo::RemoveFolder();
}

void DemoSaveSeeds() {
    const fs::path scratch = g_out / "demo_saves.scratch";
    fs::remove_all(scratch);
    // The child runs the demo and leaves with _exit, which runs no destructors or exit handlers.
    // Only the files copied into scratch reach this process.
    const pid_t child = fork();
    if (child == 0) {
        WriteDemoSaves(scratch);
        _exit(0);
    }
    int status = 0;
    // The parent fails if the fork failed, if the wait did not return the child, or if the child
    // did not exit normally with status 0.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Fail("the demo game did not run to its saves");
        return;
    }
    GetGameConfig() = GameConfig{};  // thumbnails 0 x 0, as save_files reads its input
    for (std::size_t k = 0; k < std::size(kDemoSaveStops); ++k) {
        // Save k + 1 is the one written at stop k.
        const std::string file = ReadHostFile(scratch / ("save" + std::to_string(k + 1) + ".sav"));
        const std::string name = "stop" + std::to_string(kDemoSaveStops[k]);
        // Valid as a save_load seed when the file is at least as long as a save of the default
        // thumbnail size.
        const bool sized = file.size() >= static_cast<std::size_t>(kSaveFixedSize);
        Seed("save_load", name, file, sized);
        if (!sized) continue;
        // Without its thumbnail: the header and the variable blocks.
        const std::string bare = file.substr(0, kSaveHeaderSize) + file.substr(file.size() - kSaveVariableBlocksSize);
        const std::vector<std::uint8_t> bytes(bare.begin(), bare.end());
        Seed("save_files", name, bare, CheckSaveFileBytes(bytes));
    }
    const std::string system = ReadHostFile(scratch / "save0.sav");
    const std::vector<std::uint8_t> bytes(system.begin(), system.end());
    // Valid when the file has exactly the system data size and the CRC-32 of the bytes before the
    // CRC offset equals the little-endian word stored there. The top byte is widened to unsigned
    // 32 bits before it is shifted by 24.
    Seed("system_data", "after_saves", system,
         bytes.size() == static_cast<std::size_t>(kSystemDataSize) &&
             UpdateCrc32(bytes.data(), kSystemDataCrcOffset, 0) ==
                 (bytes[kSystemDataCrcOffset] | bytes[kSystemDataCrcOffset + 1] << 8 |
                  bytes[kSystemDataCrcOffset + 2] << 16 | static_cast<std::uint32_t>(bytes[kSystemDataCrcOffset + 3]) << 24));
    fs::remove_all(scratch);
}

// Save captions' titles behind their wrap width: one line, one cut by the
// width between double-byte characters, one at "\\N" marks, and one of
// more lines than a caption holds.
void SaveCaptionSeeds() {
    const struct {
        const char* name;
        int width;
        std::string title;
    } titles[] = {
        {"short", 24, kit::Sj("第一章　書斎")},
        {"wrapped", 10, kit::Sj("雨の夜、庭の灯籠のそばで") + "ABC"},
        {"marks", 0, kit::Sj("第二章") + "\\N" + kit::Sj("灯籠") + "\\N3"},
        {"many_lines", 4, std::string(30, 'x') + kit::Sj("ああああああ")},
    };
    for (const auto& t : titles) {
        const std::vector<std::string> lines = WrapSaveTitle(t.title, t.width);
        // The seed is the width as one byte, then the title. It is valid when the wrap gives
        // between one and ten lines.
        Seed("save_caption", t.name, std::string(1, static_cast<char>(t.width)) + t.title,
             !lines.empty() && lines.size() <= 10);
    }
}

// Lines of both system definition tables after the mode byte (odd: slot-
// volume mode on), each seed's first line one the reader takes.
void SystemDefinitionSeeds() {
    const std::string sysMes = "CONFIRM_EXIT," + kit::Sj("やめますか") + "\nCONFIRM_QS," + kit::Sj("保存しました") +
                               "\nCONFIRM_GRA,10,-20,1\n";
    const std::string system =
        "VOLUME_KNOB,4\nTW_SAMPLE_TYPE,2\nSAVE_DEL_RECT,1,2,3,4\nQB_TYPE,1\nQB_OM_OFS,-3,5\nBLOG_DARK,1,2,3,$80\n"
        "FLT03,Aoi,100,200,180\nFLT07,Mob,-1,3,0\nFILTER_BUTTON,20,10,0,0,0,0\n";
    // As the target reads a seed: both tables from the lines after the byte.
    auto read = [](const std::string& seed) {
        std::vector<std::string> lines;
        std::size_t start = 1;
        while (start <= seed.size()) {
            std::size_t end = seed.find('\n', start);
            if (end == std::string::npos) end = seed.size();
            lines.push_back(seed.substr(start, end - start));
            start = end + 1;
        }
        GetGameConfig() = GameConfig{};
        // The low bit of the first byte turns on slot-volume mode.
        GetGameConfig().cells[kCellSoundSlotMode] = (seed[0] & 1) != 0;
        // The same lines are given as both tables, as the target does.
        ReadSystemDefinitions(lines, lines);
    };
    // The first two seeds start with an even byte; the slot-mode seed starts with an odd one and
    // holds both tables' lines.
    const std::string messages = "\x02" + sysMes, layout = "\x02" + system, slotMode = "\x01" + system + sysMes;
    read(messages);
    Seed("system_definitions", "messages", messages, GetConfirmTexts().texts[kConfirmTextExit] == kit::Sj("やめますか"));
    read(layout);
    Seed("system_definitions", "layout", layout, GetSystemLayout().volumeKnob == 4);
    read(slotMode);
    Seed("system_definitions", "slot_mode", slotMode,
         GetSystemLayout().volumeKnob == 4 && GetConfirmTexts().texts[kConfirmTextExit] == kit::Sj("やめますか"));
    // The configuration is reset again so that later seeds start from defaults.
    GetGameConfig() = GameConfig{};
}

// The target reads the bytes after its two option bytes as the lines of
// the enemy's section, which the common section may follow.
void BattleSeeds() {
    const std::string common = ":VORDAN\nHP,100\nGUARD_TIME,200\nCHG_MAX,100\nCHG,10,5\nATK_POW,10,20,30,40,100\n"
                               "COMBO,10,15,20,0\n";
    const std::string enemy = "HP,200\nPOW,10,50\nATK_MULTI,10,20,10,10,10\nATK_REDUCE,7,7,7,7,7\n"
                              "ATK_DELAY,330,660,330,330,330\nSEQ,1,2,0\nATK_COL,$FF0000,$00FF00,0,0,0\n";
    const std::string finish = "HP,5\nPOW,10,10\nFINISH,1\nATK_DELAY,3300,3300,3300,3300,3300\nSEQ,1,0\n";
    // Prepends the ":FUZZ" label and splits at LF. Because start must stay below the size, a
    // trailing newline adds no empty line.
    auto valid = [](const std::string& text) {
        std::vector<std::string> lines = {":FUZZ"};
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        BattleDefinition out;
        return ReadBattleDefinition(lines, "FUZZ", out);
    };
    // The two option bytes are given an explicit length, so a zero byte among them is kept.
    Seed("battle_definition", "duel", std::string("\x00\x01", 2) + enemy + common, valid(enemy + common));
    Seed("battle_definition", "finish", std::string("\x00\x02", 2) + finish, valid(finish));
    // The keyword-picking form: the high bit set, each later byte a word.
    Seed("battle_definition", "words", std::string("\x80\x03\x00\x10\x01\x16\x1D\x0F\x19", 9), true);
}

void Dictionaries() {
    std::vector<std::string> script;
    // Every command keyword except "EOC" is added with its '@' prefix.
    for (const CommandKeyword& k : CommandKeywordTable())
        if (k.text != "EOC") script.push_back("@" + std::string(k.text));
    for (const char* header : {"#RULE_SPR2", "#RULE_BG2", "#RULE_SPR", "#RULE_BG", "#RULE_MAP_OLD", "#RULE_ETC",
                               "#RULE_ETC2", "#RULE_VIEWER", "#RULE_DIC"})
        script.push_back(header);
    for (const char* mark : {"!", ":", "{", "}", "<", ">", "\\", "=", ";", "\t", "#", "\r\n", ",", "$1"})
        script.push_back(mark);
    // These marks are converted to Shift-JIS, as the sources hold them.
    for (const char* mark : {"●", "【", "】", "￥", "「", "」"}) script.push_back(kit::Sj(mark));
    const std::vector<std::string> operators = ExpressionWords();
    script.insert(script.end(), operators.begin(), operators.end());
    // The script dictionary also holds every expression word, since expressions appear inside
    // script lines.
    WriteDictionary("script_compiler", script);
    WriteDictionary("expressions", operators);
    WriteDictionary("click_map", {"TYPE:", "GRA:", "GPARTS:", "OBJ:", "*", "0", ",", ":", "F", "\n"});
    WriteDictionary("seltree", {"EXIT:", "PAGE:", "DESC1:", "DESC2:", "DESC3:", kit::Sj("●"), kit::Sj("○"),
                                kit::Sj("・"), kit::Sj("▲"), "\\N", ".", ",", ":", "\n"});
    WriteDictionary("gallery_definition", {":VIEW_0", ":VIEW_1", "{", "}", "TYPE:", "SET:", "GRA:", "TRACKS:",
                                           "TR_LIMITED:", "CHARA:", "BODY:", "FACE:", "CONDITION:", "AXIS_BTN:",
                                           "THM_SIZE:", "SABUN_TYPE:", "PER_NUM:", "0:", "1:", "P1:", "M1:", ",",
                                           "\n"});
    WriteDictionary("save_caption", {"\\N", kit::Sj("あ"), kit::Sj("章"), " ", "\\"});
    WriteDictionary("set_definitions", {"PREFIX:", "BODY:", "FACE:", "PARTS:", "PARTS2:", "PASS_START", "PASS_END",
                                        "{", "}", ",", "//", ";", "#", "\n"});
}

}  // namespace

int main(int argc, char** argv) {
    // Two or three arguments only. Any other count prints the usage and returns 2 before anything
    // is written or removed.
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR DEMO_DIR [DEMO_ASSETS_DIR]\n");
        return 2;
    }
    g_out = argv[1];
    const fs::path demo = argv[2];
    const fs::path assets = argc == 4 ? fs::path(argv[3]) : fs::path();
    // Earlier seeds and dictionaries are removed, so only this run's output remains.
    fs::remove_all(g_out / "seeds");
    fs::remove_all(g_out / "dict");
    DemoSaveSeeds();  // first: its child process is forked before this one starts any thread
    PictureSeeds();
    CompressedImageSeeds();
    DataArchiveSeeds();
    FolderArchiveSeeds();
    ConfigSeeds(demo);
    ScriptSeeds(demo);
    TextSeeds(demo);
    ManpuSeeds(demo);
    GallerySeeds();
    WadySeeds();
    SoundSeeds(assets);
    MovieSeeds(assets);
    SaveFileSeeds();
    SaveCaptionSeeds();
    SystemDefinitionSeeds();
    BattleSeeds();
    Dictionaries();
    // Every step has run and written what it could. Any counted failure makes the exit status 1.
    if (g_failures != 0) return 1;
    std::printf("fuzz seeds and dictionaries written to %s\n", g_out.string().c_str());
    return 0;
}
