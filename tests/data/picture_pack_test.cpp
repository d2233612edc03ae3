/*
 * Checks that packing a folder of pictures builds an archive whose pictures come back pixel for
 * pixel through the archive lookup, and that the pack fails on clashing names, a missing folder or
 * an unreadable file. Pattern and WritePng put generated PNG files into a DataFolder before each
 * pack.
 */
#include "writers/picture_archive_writer.h"

#include <gtest/gtest.h>

#include "data/data_archive.h"
#include "data/picture_lookup.h"
#include "kit/files.h"
#include "kit/png_writer.h"
#include "kit/soft_image.h"
#include "support/data_folder.h"

using namespace tsuzuri;
using archive_testing::DataFolder;

namespace {

// Pixels come in runs of 21: the first 7 equal `seed` and the other 14 are `seed` XORed with a
// value that changes per index, so rows and edges differ.
std::vector<std::uint32_t> Pattern(int width, int height, std::uint32_t seed) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i / 7 % 3 == 0) ? seed : static_cast<std::uint32_t>(seed ^ (i * 2654435761u));
    return pixels;
}

void WritePng(const DataFolder& data, const std::string& name, const std::vector<std::uint32_t>& pixels, int width,
              int height) {
    std::vector<std::uint8_t> png;
    // The stride equals the width, so rows are packed with no padding.
    ASSERT_TRUE(kit::EncodeArgbPixelsAsPng(pixels.data(), width, height, width, png));
    data.dir().write(name, std::string(png.begin(), png.end()));
}

}  // namespace

TEST(PackPictureFolder, PicturesReadBackThroughTheLookup) {
    DataFolder data;
    const auto a = Pattern(33, 9, 0xFF102030u);
    const auto b = Pattern(5, 40, 0x80FFFFFFu);
    WritePng(data, "pics/ev_a.png", a, 33, 9);
    WritePng(data, "pics/Ev_B.PNG", b, 5, 40);
    writers::PicturePackReport report;
    std::string error;
    ASSERT_TRUE(writers::PackPictureFolder("pics", "tn_gra.trn", {}, report, error)) << error;
    EXPECT_EQ(report.packed, 2);
    EXPECT_TRUE(report.skipped.empty());
    // Four bytes per pixel over both pictures: (33*9 + 5*40) * 4 = 497 * 4 = 1988.
    EXPECT_EQ(report.rawBytes, (a.size() + b.size()) * 4);

    // The index load runs only once a script archive sits beside the picture archive.
    data.writeArchive("tn_scr.trn", writers::DataArchiveWriteKind::ScriptPlain, {{"A", {0}, 0, 0}});
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    // Names are stored upper-case without their extension, so "Ev_B.PNG" becomes "EV_B".
    EXPECT_EQ(PictureArchives[0].names, (std::vector<std::string>{"EV_A", "EV_B"}));
    struct Case {
        const char* name;
        const std::vector<std::uint32_t>* pixels;
        int width;
    };
    // Lookups are tried in both cases to show that case is ignored.
    for (const Case& c : {Case{"ev_a", &a, 33}, Case{"EV_B", &b, 5}}) {
        const int image = LoadArchiveImage(c.name);
        ASSERT_NE(image, -1) << c.name;
        const kit::SoftImageView view = kit::GetSoftImageView(image);
        ASSERT_EQ(view.width, c.width);
        std::vector<std::uint32_t> got;
        for (int y = 0; y < view.height; ++y)
            got.insert(got.end(), kit::GetSoftImageRow(image, y), kit::GetSoftImageRow(image, y) + view.width);
        EXPECT_EQ(got, *c.pixels) << c.name;
        kit::DeleteSoftImageHandle(image);
    }
}

// "bg.png" and "BG.bmp" both become "BG", so the pack fails before any archive is written.
TEST(PackPictureFolder, TwoFilesOfOneNameAreRefused) {
    DataFolder data;
    WritePng(data, "pics/bg.png", Pattern(2, 2, 1), 2, 2);
    data.dir().write("pics/BG.bmp", "x");
    writers::PicturePackReport report;
    std::string error;
    EXPECT_FALSE(writers::PackPictureFolder("pics", "tn_gra.trn", {}, report, error));
    EXPECT_NE(error.find("BG"), std::string::npos);
    EXPECT_FALSE(kit::FileExists("tn_gra.trn"));
    EXPECT_FALSE(writers::PackPictureFolder("nofolder", "tn_gra.trn", {}, report, error));
}

TEST(PackPictureFolder, AFileThatIsNoReadablePictureFailsThePack) {
    struct Case {
        const char* file;
        std::string bytes;
    };
    const Case cases[] = {
        {"notes.txt", "not a picture"},
        {"cut.png", "\x89PNG\r\n\x1A\n"},  // a PNG cut short after its signature
    };
    for (const Case& c : cases) {
        DataFolder data;
        WritePng(data, "pics/bg.png", Pattern(2, 2, 1), 2, 2);
        data.dir().write(std::string("pics/") + c.file, c.bytes);
        // A failed pack must leave an existing archive as it was.
        data.dir().write("tn_gra.trn", "the old archive");
        writers::PicturePackReport report;
        std::string error;
        EXPECT_FALSE(writers::PackPictureFolder("pics", "tn_gra.trn", {}, report, error)) << c.file;
        EXPECT_NE(error.find(std::string("pics/") + c.file), std::string::npos) << error;
        // `skipped` holds the name within the folder, while the error carries the "pics/" path.
        EXPECT_EQ(report.skipped, std::vector<std::string>{c.file});
        EXPECT_EQ(data.dir().read("tn_gra.trn"), "the old archive") << c.file;
    }
}
