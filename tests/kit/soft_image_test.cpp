// Soft images: creation limits, formats, fills, rectangle transfers and the
// graphs made from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/graph.h"
#include "kit/soft_image.h"

namespace {

// Each test ends by releasing every graph handle and then every soft image, so no handle or image
// carries over into the next test.
class SoftImageTest : public ::testing::Test {
protected:
    void TearDown() override {
        kit::DeleteAllGraphHandles();
        kit::DeleteAllSoftImages();
    }
};

// Each side is accepted from 1 to 16384 and refused at 0, below 0 or above 16384. All three image
// formats and CreateEmptyGraph share these limits.
TEST_F(SoftImageTest, SizesOutsideTheLimitsAreRefused) {
    const struct {
        int w, h;
        bool ok;
    } cases[] = {{1, 1, true}, {16384, 1, true}, {1, 16384, true}, {0, 5, false}, {5, 0, false},
                 {-1, 5, false}, {16385, 1, false}, {1, 16385, false}, {INT32_MAX, INT32_MAX, false}};
    for (const auto& c : cases) {
        for (auto create : {kit::CreateArgbSoftImage, kit::CreateXrgbSoftImage, kit::CreatePaletteSoftImage}) {
            const int image = create(c.w, c.h);
            EXPECT_EQ(image >= 0, c.ok) << c.w << "x" << c.h;
            // Delete is called even when creation failed and the handle is negative.
            kit::DeleteSoftImageHandle(image);
        }
        EXPECT_EQ(kit::CreateEmptyGraph(c.w, c.h, 1) >= 0, c.ok) << c.w << "x" << c.h;
    }
}

TEST_F(SoftImageTest, NewImagesFillsAndViewsFollowTheFormat) {
    const int argb = kit::CreateArgbSoftImage(3, 2);
    const int xrgb = kit::CreateXrgbSoftImage(3, 2);
    const int grey = kit::CreatePaletteSoftImage(3, 2);
    // New pixels differ by format: ARGB starts at zero, XRGB starts at opaque black (alpha 0xFF),
    // and palette images start at index 0.
    EXPECT_EQ(kit::GetSoftImageRow(argb, 1)[2], 0x00000000u);
    EXPECT_EQ(kit::GetSoftImageRow(xrgb, 1)[2], 0xFF000000u);
    EXPECT_EQ(kit::GetSoftImageRow8(grey, 1)[2], 0);
    kit::FillSoftImageColor(argb, 0x40112233);
    // Filling with 0x40112233 keeps the word for ARGB, forces alpha to 0xFF for XRGB, and stores
    // only the low byte 0x33 in the 8-bit image.
    kit::FillSoftImageColor(xrgb, 0x40112233);
    kit::FillSoftImageColor(grey, 0x40112233);
    EXPECT_EQ(kit::GetSoftImageRow(argb, 0)[0], 0x40112233u);
    EXPECT_EQ(kit::GetSoftImageRow(xrgb, 0)[0], 0xFF112233u);
    EXPECT_EQ(kit::GetSoftImageRow8(grey, 0)[0], 0x33);
    // Rows of the wrong size or outside the image are null.
    EXPECT_EQ(kit::GetSoftImageRow(grey, 0), nullptr);
    // GetSoftImageRow8 serves only 8-bit images, just as GetSoftImageRow serves only 32-bit ones.
    EXPECT_EQ(kit::GetSoftImageRow8(argb, 0), nullptr);
    EXPECT_EQ(kit::GetSoftImageRow(argb, 2), nullptr);
    EXPECT_EQ(kit::GetSoftImageRow(argb, -1), nullptr);
    const kit::SoftImageView v = kit::GetSoftImageView(grey);
    // For these images the pitch is width times bytes per pixel: 3 × 1 = 3 here, and 3 × 4 = 12
    // for the ARGB image.
    EXPECT_EQ(v.pitch, 3);
    EXPECT_EQ(v.bytesPerPixel, 1);
    EXPECT_EQ(kit::GetSoftImageView(argb).pitch, 12);
    int w = 0, h = 0;
    ASSERT_EQ(kit::GetSoftImageDimensions(argb, &w, &h), 0);
    // Packs both dimensions into one check: 3 × 10 + 2 = 32.
    EXPECT_EQ(w * 10 + h, 32);
    // A deleted image is gone for every call.
    kit::DeleteSoftImageHandle(argb);
    EXPECT_EQ(kit::GetSoftImageDimensions(argb, &w, &h), -1);
    EXPECT_EQ(kit::GetSoftImageView(argb).bytes, nullptr);
    EXPECT_EQ(kit::FillSoftImageColor(argb, 0), -1);
    EXPECT_EQ(kit::ConvertSoftImageToGraph(argb), -1);
    kit::DeleteAllSoftImages();
    // DeleteAllSoftImages also invalidates handles that were never deleted one by one, such as
    // xrgb.
    EXPECT_EQ(kit::GetSoftImageRow(xrgb, 0), nullptr);
}

// Concatenates the rows of a 32-bit image top to bottom into one width × height vector.
std::vector<std::uint32_t> Rows(int image) {
    int w, h;
    kit::GetSoftImageDimensions(image, &w, &h);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y) out.insert(out.end(), kit::GetSoftImageRow(image, y), kit::GetSoftImageRow(image, y) + w);
    return out;
}

TEST_F(SoftImageTest, TransferClipsToBothImages) {
    const struct {
        int dx, dy, sx, sy, w, h;
        // Each picture has three lines of four characters.
        const char* picture;  // destination 4x3 afterwards: letters name source pixels, '.' untouched
    } cases[] = {
        {0, 0, 0, 0, 3, 2, "abc.\ndef.\n...."},
        {2, 1, 0, 0, 3, 2, "....\n..ab\n..de"},
        {-1, -1, 0, 0, 3, 2, "ef..\n....\n...."},
        {0, 0, -1, 1, 9, 9, ".def\n....\n...."},  // source rows and columns outside are skipped
        {0, 0, 2, 0, 5, 2, "c...\nf...\n...."},
        {4, 0, 0, 0, 3, 2, "....\n....\n...."},
        {0, 0, 0, 0, -2, 2, "....\n....\n...."},
    };
    const int src = kit::CreateArgbSoftImage(3, 2);
    // Writes 'a' to 'f' in row-major order: i / 3 is the row and i % 3 the column.
    for (int i = 0; i < 6; ++i) kit::GetSoftImageRow(src, i / 3)[i % 3] = static_cast<std::uint32_t>('a' + i);
    for (const auto& c : cases) {
        const int dst = kit::CreateArgbSoftImage(4, 3);
        // Filling with '.' lets untouched pixels print as '.', since an ARGB fill stores the word
        // unchanged.
        kit::FillSoftImageColor(dst, '.');
        ASSERT_EQ(kit::TransferSoftImageRect(dst, c.dx, c.dy, src, c.sx, c.sy, c.w, c.h), 0);
        std::string picture;
        const std::vector<std::uint32_t> px = Rows(dst);
        for (int i = 0; i < 12; ++i) {
            picture += static_cast<char>(px[i]);
            // Adds a newline after every fourth pixel except the twelfth.
            if (i % 4 == 3 && i != 11) picture += '\n';
        }
        EXPECT_EQ(picture, c.picture) << c.dx << "," << c.dy << " from " << c.sx << "," << c.sy;
        kit::DeleteSoftImageHandle(dst);
    }
    // An invalid source handle fails the whole call with -1.
    EXPECT_EQ(kit::TransferSoftImageRect(src, 0, 0, -1, 0, 0, 1, 1), -1);
}

TEST_F(SoftImageTest, TransferConvertsBetweenFormatsAndWithinOneImage) {
    const int grey = kit::CreatePaletteSoftImage(2, 1);
    kit::GetSoftImageRow8(grey, 0)[0] = 7;
    kit::GetSoftImageRow8(grey, 0)[1] = 200;
    // Index 7 has no entry set and reads as 0xFF070707. Entry 200 carries alpha 0x80, which
    // survives into ARGB but becomes 0xFF in XRGB.
    kit::SetSoftImagePaletteEntry(grey, 200, 0x80102030);
    const int argb = kit::CreateArgbSoftImage(2, 1);
    const int xrgb = kit::CreateXrgbSoftImage(2, 1);
    kit::TransferSoftImageRect(argb, 0, 0, grey, 0, 0, 2, 1);
    kit::TransferSoftImageRect(xrgb, 0, 0, grey, 0, 0, 2, 1);
    EXPECT_EQ(Rows(argb), (std::vector<std::uint32_t>{0xFF070707u, 0x80102030u}));
    EXPECT_EQ(Rows(xrgb), (std::vector<std::uint32_t>{0xFF070707u, 0xFF102030u}));
    // 32-bit into 8-bit keeps the blue byte.
    const int back = kit::CreatePaletteSoftImage(2, 1);
    kit::TransferSoftImageRect(back, 0, 0, argb, 0, 0, 2, 1);
    // 0x80102030 reduces to its low byte, 0x30.
    EXPECT_EQ(kit::GetSoftImageRow8(back, 0)[1], 0x30);
    // Overlapping copy within one image moves the pixels as a whole.
    const int strip = kit::CreateArgbSoftImage(5, 2);
    for (int i = 0; i < 10; ++i) kit::GetSoftImageRow(strip, i / 5)[i % 5] = static_cast<std::uint32_t>(i);
    // Rows start as 0–4 and 5–9. The first copy puts row 0's 0–3 at row 1 from x = 1, giving
    // 5,0,1,2,3. The second shifts row 0 left by one over itself, giving 1,2,3,4,4.
    kit::TransferSoftImageRect(strip, 1, 1, strip, 0, 0, 4, 1);
    kit::TransferSoftImageRect(strip, 0, 0, strip, 1, 0, 4, 1);
    EXPECT_EQ(Rows(strip), (std::vector<std::uint32_t>{1, 2, 3, 4, 4, 5, 0, 1, 2, 3}));
}

TEST_F(SoftImageTest, AnXrgbImageTakesAlphaWhereItStandsAsATransferWouldGiveIt) {
    const int xrgb = kit::CreateXrgbSoftImage(3, 2);
    kit::FillSoftImageColor(xrgb, 0x12345678);
    // The filled pixels read 0xFF345678 and this one 0xFFABCDEF. The copy made by transfer is the
    // reference that the in-place conversion must match.
    kit::GetSoftImageRow(xrgb, 1)[2] = 0xFFABCDEFu;
    const int copy = kit::CreateArgbSoftImage(3, 2);
    kit::TransferSoftImageRect(copy, 0, 0, xrgb, 0, 0, 3, 2);
    ASSERT_EQ(kit::MakeSoftImageArgb(xrgb), 0);
    kit::SoftImageFormat format{};
    kit::GetSoftImageFormat(xrgb, &format);
    EXPECT_EQ(format, kit::SoftImageFormat::Argb);
    EXPECT_EQ(Rows(xrgb), Rows(copy));
    // Alpha already there, it stays as it is.
    EXPECT_EQ(kit::MakeSoftImageArgb(copy), 0);
    // An 8-bit image holds no colours to keep, and a stale handle is no image.
    const int grey = kit::CreatePaletteSoftImage(1, 1);
    // A palette image cannot be converted; the call returns -1 and leaves the format Palette8.
    EXPECT_EQ(kit::MakeSoftImageArgb(grey), -1);
    kit::GetSoftImageFormat(grey, &format);
    EXPECT_EQ(format, kit::SoftImageFormat::Palette8);
    kit::DeleteSoftImageHandle(xrgb);
    EXPECT_EQ(kit::MakeSoftImageArgb(xrgb), -1);
}

TEST_F(SoftImageTest, GraphsAreCopiesOfTheirImages) {
    const int image = kit::CreateXrgbSoftImage(2, 2);
    kit::FillSoftImageColor(image, 0x00ABCDEF);
    const int graph = kit::ConvertSoftImageToGraph(image);
    // The image is cleared and deleted after conversion, so the graph must hold its own pixels.
    // Pixel 3, the last of the 2×2 grid, has gained alpha 0xFF.
    kit::FillSoftImageColor(image, 0x00000000);
    kit::DeleteSoftImageHandle(image);
    const kit::GraphPixelsView g = kit::GetGraphPixels(graph);
    ASSERT_NE(g.pixels, nullptr);
    EXPECT_EQ(g.pixels[3], 0xFFABCDEFu);
    int w = 0, h = 0;
    EXPECT_EQ(kit::GetGraphSize(graph, &w, &h), 0);
    // For a 2×2 graph, w + h = 4.
    EXPECT_EQ(w + h, 4);
    // 8-bit images become pictures through their palette.
    const int grey = kit::CreatePaletteSoftImage(1, 1);
    kit::GetSoftImageRow8(grey, 0)[0] = 9;
    EXPECT_EQ(kit::GetGraphPixels(kit::ConvertSoftImageToGraph(grey)).pixels[0], 0xFF090909u);
    // A rule graph has no picture pixels.
    EXPECT_EQ(kit::GetGraphPixels(kit::CreateRuleGraphFromSoftImage(grey)).pixels, nullptr);
    // A negative image handle yields -1 rather than a rule graph.
    EXPECT_EQ(kit::CreateRuleGraphFromSoftImage(-1), -1);
    // With third argument 0, an empty 1×1 graph starts opaque black.
    EXPECT_EQ(kit::GetGraphPixels(kit::CreateEmptyGraph(1, 1, 0)).pixels[0], 0xFF000000u);
}

}  // namespace
