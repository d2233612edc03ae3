#include "data/picture_lookup.h"

#include <gtest/gtest.h>

#include "core/script_message.h"
#include "data/data_archive.h"
#include "data/set_definitions.h"
#include "kit/files.h"
#include "kit/png_writer.h"
#include "kit/soft_image.h"
#include "support/data_folder.h"
#include "writers/compressed_image_writer.h"

using namespace tsuzuri;
using archive_testing::DataFolder;
using writers::DataArchiveMember;
using writers::DataArchiveWriteKind;

namespace {

// A 2x1 picture whose first pixel tells where it came from.
std::vector<std::uint32_t> Marked(std::uint32_t mark) { return {mark, 0xFF000000u}; }

std::vector<std::uint8_t> CompressedMember(std::uint32_t mark) {
    const auto pixels = Marked(mark);
    return writers::EncodeCompressedImage(reinterpret_cast<const std::uint8_t*>(pixels.data()), 2, 1, 8);
}

std::string PngBytes(std::uint32_t mark) {
    const auto pixels = Marked(mark);
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(kit::EncodeArgbPixelsAsPng(pixels.data(), 2, 1, 2, png));
    return {png.begin(), png.end()};
}

// The first pixel of an image (then deleted), or 0 for -1.
std::uint32_t FirstPixelOf(int image) {
    if (image < 0) return 0;
    const std::uint32_t pixel = kit::GetSoftImageRow(image, 0)[0];
    kit::DeleteSoftImageHandle(image);
    return pixel;
}

// The data folder of the lookup tests: two picture archives and two PNG
// folders (their archive files only mark them present; the plain folders
// serve the files).
struct LookupFolder : DataFolder {
    LookupFolder() {
        writeArchive("tn_scr.trn", DataArchiveWriteKind::ScriptPlain, {{"A", {0}, 0, 0}});
        writeArchive("tn_gra.trn", DataArchiveWriteKind::Picture,
                     {{"BG01", CompressedMember(0xFF000001u)},
                      {"EV01", CompressedMember(0xFF000002u)},
                      {"ONLYARC", CompressedMember(0xFF000003u)},
                      {"BROKEN", {1, 2, 3}}});
        writeArchive("tn_gra10.trn", DataArchiveWriteKind::Picture, {{"ev01", CompressedMember(0xFF00000Au)}});
        dir().write("tn_pg.trn", "kit archive");
        dir().write("tn_pg/BG01.png", PngBytes(0xFF0000F0u));
        dir().write("tn_pg/BAD.png", "not a picture");
        dir().write("tn_pg3/BG01.png", "damaged");  // passes the search on to folder 0
        dir().write("tn_pg3.trn", "kit archive");
        dir().write("tn_pg3/Face.png", PngBytes(0x80000033u));
        dir().write("tn_pg2/HIDDEN.png", PngBytes(0xFF000022u));  // no archive file: not searched
        EXPECT_EQ(LoadArchiveIndexes(), 0);
    }
};

}  // namespace

TEST(PictureLookup, SourcesInTheirOrder) {
    LookupFolder data;
    struct Case {
        const char* name;
        std::uint32_t first;  // 0: not found
    };
    const Case cases[] = {
        {"BG01", 0xFF0000F0u},     // a PNG folder before the picture archives
        {"bg01", 0xFF0000F0u},     // any letter case
        {"EV01", 0xFF00000Au},     // archive 10 before archive 1
        {"face", 0x80000033u},     // PNG folder 3, alpha kept
        {"ONLYARC", 0xFF000003u},  //
        {"HIDDEN", 0},             // a plain folder without its archive file
        {"NOWHERE", 0},
        {"BAD", 0},                // a PNG that does not decode, and nothing else of the name
        {"BROKEN", 0},             // a damaged member
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstPixelOf(LoadArchiveImage(c.name)), c.first) << c.name;
        EXPECT_EQ(FirstPixelOf(LoadInterfaceImage(c.name)), c.first) << c.name;
    }
}

// The pixels of an image (then deleted); empty for -1.
std::vector<std::uint32_t> PixelsOf(int image) {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    if (image < 0 || kit::GetSoftImageDimensions(image, &width, &height) != 0) return pixels;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = kit::GetSoftImageRow(image, y);
        pixels.insert(pixels.end(), row, row + width);
    }
    kit::DeleteSoftImageHandle(image);
    return pixels;
}

TEST(PictureLookup, SeveralAtOnceGiveWhatOneAtATimeGives) {
    LookupFolder data;
    // A larger picture beside the marked ones, so that its decode overlaps theirs.
    std::vector<std::uint32_t> large(300 * 200);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(kit::EncodeArgbPixelsAsPng(large.data(), 300, 200, 300, png));
    data.dir().write("tn_pg3/LARGE.png", std::string(png.begin(), png.end()));
    const std::vector<std::string> names = {"BG01", "large", "ev01", "face", "ONLYARC", "HIDDEN",
                                            "NOWHERE", "BAD", "BROKEN", "bg01", "Large"};
    struct Result {
        std::vector<std::vector<std::uint32_t>> pictures;
        std::vector<std::string> messages;
        std::string log;
    };
    auto run = [&](auto load) {
        Result r;
        ClearRecentScriptMessages();
        testing::internal::CaptureStderr();
        for (int image : load()) r.pictures.push_back(PixelsOf(image));
        r.log = testing::internal::GetCapturedStderr();
        for (const auto& m : GetRecentScriptMessages()) r.messages.push_back(m.text);
        return r;
    };
    const Result one = run([&] {
        std::vector<int> images;
        for (const std::string& name : names) images.push_back(LoadArchiveImage(name));
        return images;
    });
    const Result several = run([&] { return LoadArchiveImages(names); });
    ASSERT_EQ(several.pictures.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(several.pictures[i], one.pictures[i]) << names[i];
    EXPECT_EQ(several.pictures[1], large);
    EXPECT_EQ(several.messages, one.messages);
    EXPECT_EQ(several.log, one.log);
    EXPECT_NE(one.log.find("BG01"), std::string::npos);  // the damaged file in folder 3 was reported
    EXPECT_TRUE(LoadArchiveImages({}).empty());
}

TEST(PictureLookup, DamagedMemberIsReportedNotShown) {
    LookupFolder data;
    ClearRecentScriptMessages();
    EXPECT_EQ(LoadArchiveImage("broken"), -1);
    ASSERT_FALSE(GetRecentScriptMessages().empty());
    EXPECT_NE(GetRecentScriptMessages().back().text.find("BROKEN"), std::string::npos);
}

TEST(PictureLookup, ImageExistsRules) {
    LookupFolder data;
    SpriteSetList = {"#CHR_A", "body01", "#END"};
    BgSetList = {"#Room_Night", "BG01"};
    struct Case {
        const char* name;
        bool exists;
    };
    const Case cases[] = {
        {"", false},
        {"#chr_a", true},          // a composite of the sprite sets, any case
        {"#ROOM_NIGHT", true},
        {"#nothing", false},
        {"s123", true},            // a plain colour picture
        {"SFFF", true},
        {"S12", false},            // 3 or 5 characters are looked up like any name
        {"S1234", false},
        {"ONLYARC", true},         // only in an archive, PNG folders present
        {"face", true},
        {"BAD", false},            // a PNG that does not decode
        {"HIDDEN", false},
        {"body01", false},         // a layer line is no picture name
    };
    for (const Case& c : cases) EXPECT_EQ(ImageExists(c.name), c.exists) << c.name;
    SpriteSetList.clear();
    BgSetList.clear();
}

TEST(PictureLookup, PictureWithoutAlphaBecomesOpaqueArgb) {
    DataFolder data;
    // A 32-bit bitmap whose spare bytes are all 0 decodes without alpha.
    const int source = kit::CreateArgbSoftImage(2, 2);
    kit::FillSoftImageColor(source, 0x00123456u);
    ASSERT_TRUE(SaveSoftImageAsBitmap(data.dir().file("x.bmp"), source));
    kit::DeleteSoftImageHandle(source);
    const int image = LoadPngAsArgbImage(data.dir().file("x.bmp"));
    ASSERT_NE(image, -1);
    kit::SoftImageFormat format;
    kit::GetSoftImageFormat(image, &format);
    EXPECT_EQ(format, kit::SoftImageFormat::Argb);
    EXPECT_EQ(FirstPixelOf(image), 0xFF123456u);
    EXPECT_EQ(LoadPngAsArgbImage(data.dir().file("missing.png")), -1);
}

TEST(PictureLookup, BitmapLayout) {
    DataFolder data;
    const int image = kit::CreateArgbSoftImage(2, 2);
    kit::GetSoftImageRow(image, 0)[0] = 0x44332211u;
    kit::GetSoftImageRow(image, 0)[1] = 0x88776655u;
    kit::GetSoftImageRow(image, 1)[0] = 0xCCBBAA99u;
    kit::GetSoftImageRow(image, 1)[1] = 0x00FFEEDDu;
    ASSERT_TRUE(SaveSoftImageAsBitmap(data.dir().file("out.bmp"), image));
    kit::DeleteSoftImageHandle(image);
    const std::string bytes = data.dir().read("out.bmp");
    const std::string expected = std::string("BM") + std::string("\x46\0\0\0", 4) + std::string(4, '\0') +
                                 std::string("\x36\0\0\0", 4) + std::string("\x28\0\0\0", 4) +
                                 std::string("\x02\0\0\0\x02\0\0\0\x01\0\x20\0", 12) + std::string(4, '\0') +
                                 std::string("\x10\0\0\0", 4) + std::string("\xC4\x0E\0\0\xC4\x0E\0\0", 8) +
                                 std::string(8, '\0') +
                                 // Bottom row first, each pixel B, G, R, A.
                                 std::string("\x99\xAA\xBB\xCC\xDD\xEE\xFF\x00", 8) +
                                 std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8);
    EXPECT_EQ(bytes, expected);
    EXPECT_FALSE(SaveSoftImageAsBitmap(data.dir().file("none.bmp"), -1));
}

namespace {
std::vector<std::pair<std::string, std::int64_t>> g_opened;
int RecordOpen(std::string_view path, std::int64_t offset) {
    g_opened.emplace_back(std::string(path), offset);
    return 0;
}
}  // namespace

TEST(PictureLookup, MusicByNumberFromTheWadyArchive) {
    DataFolder data;
    data.writeArchive("tn_scr.trn", DataArchiveWriteKind::ScriptPlain, {{"A", {0}, 0, 0}});
    data.writeArchive("tn_bgm.trn", DataArchiveWriteKind::Music,
                      {{"M07", {1, 2, 3}, 0, 0}, {"M123", {4, 5}, 0, 0}});
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    SetOpenWadyStreamFunction(RecordOpen);
    g_opened.clear();
    EXPECT_EQ(PlayBgmFromArchive(7), 0);
    EXPECT_EQ(PlayBgmFromArchive(123), 0);
    EXPECT_EQ(PlayBgmFromArchive(8), 1);
    SetOpenWadyStreamFunction(nullptr);
    // Entries of 4 + 13 bytes: members start at 16 + 2 x 17.
    const std::vector<std::pair<std::string, std::int64_t>> expected = {{"tn_bgm.trn", 50}, {"tn_bgm.trn", 53}};
    EXPECT_EQ(g_opened, expected);
}

TEST(PictureLookup, MediaExtractionIsSwitchedOff) {
    DataFolder data;
    data.writeArchive("tn_scr.trn", DataArchiveWriteKind::ScriptPlain, {{"A", {0}, 0, 0}});
    data.writeArchive("tn_apnd1.trn", DataArchiveWriteKind::Append, {{"OP", {1, 2}, 0, kAppendMpegMovie}});
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    EXPECT_EQ(ExtractAppendMedia("op.mpg", 1), "");
    data.dir().write("movie.mpg", "x");
    LastExtractedFile = data.dir().file("movie.mpg");
    DeleteExtractedMovie();
    EXPECT_EQ(LastExtractedFile, "");
    EXPECT_FALSE(kit::FileExists(data.dir().file("movie.mpg")));
}
