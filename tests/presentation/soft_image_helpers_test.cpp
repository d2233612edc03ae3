// The soft-image helpers: the composite's exact arithmetic, clipping at every
// edge of both pictures, and the fills, outlines and mask lines.
#include "presentation/soft_image_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/soft_image.h"

using namespace tsuzuri;

namespace {

// Every soft image is deleted after each test, so handles do not carry over from one test to the
// next.
class SoftImageHelpersTest : public ::testing::Test {
protected:
    void TearDown() override { kit::DeleteAllSoftImages(); }
};

int Filled(int width, int height, std::uint32_t colour) {
    const int image = kit::CreateArgbSoftImage(width, height);
    kit::FillSoftImageColor(image, colour);
    return image;
}

// At and Set index the row pointer directly with no bounds check, so callers must keep x and y
// inside the picture.
std::uint32_t At(int image, int x, int y) { return kit::GetSoftImageRow(image, y)[x]; }
void Set(int image, int x, int y, std::uint32_t colour) { kit::GetSoftImageRow(image, y)[x] = colour; }

// The picture as rows of characters: '.' for pixels still of the fill, '#'
// for changed ones.
std::vector<std::string> Changed(int image, std::uint32_t fill) {
    int w = 0, h = 0;
    kit::GetSoftImageDimensions(image, &w, &h);
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        // The comparison is exact, so a change in any byte, alpha included, marks the pixel '#'.
        for (int x = 0; x < w; ++x) row += At(image, x, y) == fill ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

TEST_F(SoftImageHelpersTest, TheCompositeArithmetic) {
    struct Case {
        const char* what;
        std::uint32_t destination, source, expected, expectedMax;
    };
    // In the half-over-transparent case, red is 255 x 128 >> 8 = 127 and Max takes the larger
    // alpha, 0x80. In the lower-alpha case, 255 x 64 >> 8 = 63 (0x3F) and the destination's 0xC0
    // is kept because it is higher.
    const Case cases[] = {
        // (127 x 255) >> 8 = 126; the destination's alpha stays (Max raises it).
        {"black at alpha 128 over white", 0xFFFFFFFFu, 0x80000000u, 0xFF7E7E7Eu, 0xFF7E7E7Eu},
        // Opaque gives source x 255 / 256: 255 becomes 254.
        {"opaque white over black", 0x00000000u, 0xFFFFFFFFu, 0x00FEFEFEu, 0xFFFEFEFEu},
        {"alpha 0 changes nothing", 0x40102030u, 0x00FFFFFFu, 0x40102030u, 0x40102030u},
        {"half over transparent", 0x00000000u, 0x80FF0000u, 0x007F0000u, 0x807F0000u},
        {"lower alpha keeps the higher", 0xC0000000u, 0x40FFFFFFu, 0xC03F3F3Fu, 0xC03F3F3Fu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int source = Filled(1, 1, c.source);
        // Each of the four operations gets its own fresh destination, so no result feeds into
        // another.
        const int plain = Filled(1, 1, c.destination);
        const int max = Filled(1, 1, c.destination);
        const int blit = Filled(1, 1, c.destination);
        const int rect = Filled(1, 1, c.destination);
        // The blend helpers return 0 on success; the bad-handle checks further down expect 1.
        EXPECT_EQ(BlendSoftImageAlpha(plain, 0, 0, source), 0);
        EXPECT_EQ(BlendSoftImageAlphaMax(max, 0, 0, source), 0);
        AlphaBlitSoftImage(blit, 0, 0, source);
        // A 1 x 1 rectangle from (0, 0) must give the same result as compositing the whole
        // picture.
        AlphaBlitSoftImageRect(rect, 0, 0, 0, 0, 1, 1, source);
        EXPECT_EQ(At(plain, 0, 0), c.expected);
        EXPECT_EQ(At(blit, 0, 0), c.expected);
        EXPECT_EQ(At(rect, 0, 0), c.expected);
        EXPECT_EQ(At(max, 0, 0), c.expectedMax);
    }
}

TEST_F(SoftImageHelpersTest, CompositesClipToBothPictures) {
    // A 20 x 20 source whose pixel (x, y) is opaque with blue x and green y.
    const int source = kit::CreateArgbSoftImage(20, 20);
    // Pixel (x, y) holds 0xFF000000 | y << 8 | x, so its position can be read back from the
    // result.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) Set(source, x, y, 0xFF000000u | (std::uint32_t(y) << 8) | std::uint32_t(x));
    {
        SCOPED_TRACE("off the top left: the source from its pixel (10, 10)");
        const int d = Filled(8, 8, 0);
        // Placed at (-10, -10), the destination's pixel (0, 0) reads source pixel (10, 10). Opaque
        // over black gives value x 255 >> 8: 10 becomes 9 and 17 becomes 16. The 0xFFFF mask
        // leaves out the alpha, which the plain blend keeps at 0.
        EXPECT_EQ(BlendSoftImageAlpha(d, -10, -10, source), 0);
        EXPECT_EQ(At(d, 0, 0) & 0xFFFFu, ((10u * 255 >> 8) << 8) | (10u * 255 >> 8));
        EXPECT_EQ(At(d, 7, 7) & 0xFFFFu, ((17u * 255 >> 8) << 8) | (17u * 255 >> 8));
    }
    {
        SCOPED_TRACE("off the bottom right");
        const int d = Filled(8, 8, 0);
        // At (5, 6), the source covers only destination columns 5 to 7 and rows 6 to 7. Source
        // pixel (0, 0) has RGB 0 but still counts as changed, because Max raises its alpha to
        // 0xFF.
        EXPECT_EQ(BlendSoftImageAlphaMax(d, 5, 6, source), 0);
        EXPECT_EQ(Changed(d, 0), (std::vector<std::string>{"........", "........", "........", "........",
                                                           "........", "........", ".....###", ".....###"}));
    }
    {
        SCOPED_TRACE("a source rectangle partly outside the source");
        const int d = Filled(8, 8, 0);
        // A 6 x 5 rectangle from (17, -2) covers source columns 17 to 19 and rows 0 to 2. The two
        // rows above the source shift the output down, into destination rows 2 to 4 and columns 0
        // to 2.
        AlphaBlitSoftImageRect(d, 0, 0, 17, -2, 6, 5, source);
        EXPECT_EQ(Changed(d, 0), (std::vector<std::string>{"........", "........", "###.....", "###.....",
                                                           "###.....", "........", "........", "........"}));
        EXPECT_EQ(At(d, 0, 2) & 0xFFu, 17u * 255 >> 8);
    }
    {
        SCOPED_TRACE("the grey copy");
        const int d = Filled(4, 2, 0x7F000000u);
        // Placed at x = 3, the 2 x 2 source is clipped to destination column 3. The destination
        // keeps its alpha of 0x7F and the source's 0x10 is ignored.
        const int s = Filled(2, 2, 0x10030609u);  // (9 + 6 + 3) / 3 = 6
        EXPECT_EQ(CopySoftImageGray(d, 3, 0, 0, s), 0);
        EXPECT_EQ(At(d, 3, 1), 0x7F060606u);
        EXPECT_EQ(At(d, 2, 1), 0x7F000000u);
        EXPECT_EQ(CopySoftImageGray(d, 0, 0, 1, s), 0);  // other modes change nothing
        EXPECT_EQ(At(d, 0, 0), 0x7F000000u);
    }
    {
        SCOPED_TRACE("bad handles");
        const int d = Filled(2, 2, 0);
        // Each bad case returns 1: a negative handle, a handle with no image behind it, and a
        // palette picture as the destination.
        EXPECT_EQ(BlendSoftImageAlpha(-1, 0, 0, source), 1);
        EXPECT_EQ(BlendSoftImageAlpha(d, 0, 0, -1), 1);
        EXPECT_EQ(BlendSoftImageAlphaMax(d, 0, 0, 12345), 1);
        EXPECT_EQ(CopySoftImageGray(d, 0, 0, 0, -1), 1);
        EXPECT_EQ(BlendSoftImageAlpha(kit::CreatePaletteSoftImage(2, 2), 0, 0, source), 1);
    }
}

// The three pictures of the masked blend may differ in size: only the area
// they share is read or written.
TEST_F(SoftImageHelpersTest, TheMaskedBlendWorksOverTheSmallestPicture) {
    // The shared area is min(4, 2, 3) = 2 wide and min(4, 3, 2) = 2 tall. With mask pixel (1, 1)
    // skipped, this gives "##.." and "#...".
    const int d = Filled(4, 4, 0x00000000u);
    const int s = Filled(2, 3, 0xFFFFFFFFu);
    const int m = Filled(3, 2, 0xFF000080u);  // blue byte 128
    Set(m, 1, 1, 0xFFFFFF00u);                // blue 0: skipped
    BlendSoftImagesByMask(d, s, m);
    EXPECT_EQ(Changed(d, 0), (std::vector<std::string>{"##..", "#...", "....", "...."}));
    // All four bytes blend: (128 x 255) >> 8 = 127.
    EXPECT_EQ(At(d, 0, 0), 0x7F7F7F7Fu);
    // A mask handle of -1 leaves the destination as it was.
    BlendSoftImagesByMask(d, s, -1);
    EXPECT_EQ(At(d, 0, 0), 0x7F7F7F7Fu);
}

TEST_F(SoftImageHelpersTest, CopiesAndTransfers) {
    const int s = Filled(3, 2, 0x40112233u);
    Set(s, 2, 1, 0x80AABBCCu);
    // The ARGB copy keeps each pixel's alpha and the XRGB copy forces it to 0xFF; copying handle
    // -1 gives -1.
    const int argb = CopySoftImageARGB(s);
    const int xrgb = CopySoftImageXRGB(s);
    EXPECT_EQ(At(argb, 2, 1), 0x80AABBCCu);
    EXPECT_EQ(At(xrgb, 2, 1), 0xFFAABBCCu);
    EXPECT_EQ(CopySoftImageARGB(-1), -1);

    const int d = Filled(4, 4, 0);
    // This is a plain copy, not a blend, so the source's low alpha of 0x40 is written as it is.
    BlitSoftImageRect(d, 3, 3, 1, 0, 3, 2, s);  // 2 x 2 from (1, 0), clipped to one pixel
    EXPECT_EQ(Changed(d, 0), (std::vector<std::string>{"....", "....", "....", "...#"}));
    EXPECT_EQ(At(d, 3, 3), 0x40112233u);  // copied as it is, alpha too
    // Placed at x = -2, destination column 0 reads source column 2, and row 1 of that column holds
    // 0x80AABBCC.
    BlitSoftImage(d, -2, 0, s);
    EXPECT_EQ(At(d, 0, 1), 0x80AABBCCu);
}

TEST_F(SoftImageHelpersTest, FillsAndOutlines) {
    struct Case {
        const char* what;
        bool frame;
        int x1, y1, x2, y2;
        std::vector<std::string> expected;
    };
    // The second corner is exclusive, so 1, 1, 4, 3 fills columns 1 to 3 and rows 1 to 2. Reversed
    // corners are swapped first. An outline is drawn around the rectangle after clipping: 9, 3, 2,
    // -1 clips to columns 2 to 5 and rows 0 to 2, so its right and top edges lie on the picture's
    // border.
    const Case cases[] = {
        {"fill", false, 1, 1, 4, 3, {"......", ".###..", ".###..", "......"}},
        {"fill, corners reversed", false, 4, 3, 1, 1, {"......", ".###..", ".###..", "......"}},
        {"fill, clipped", false, -5, 2, 50, 9, {"......", "......", "######", "######"}},
        {"outline", true, 0, 0, 5, 4, {"#####.", "#...#.", "#...#.", "#####."}},
        {"outline, corners reversed and clipped", true, 9, 3, 2, -1, {"..####", "..#..#", "..####", "......"}},
        {"outline of one row", true, 1, 1, 4, 2, {"......", ".###..", "......", "......"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int d = Filled(6, 4, 0);
        if (c.frame)
            DrawFrameSoftImage(d, c.x1, c.y1, c.x2, c.y2, 0xFF0000FFu);
        else
            FillRectSoftImage(d, c.x1, c.y1, c.x2, c.y2, 0xFF0000FFu);
        EXPECT_EQ(Changed(d, 0), c.expected);
    }
    // Handle -1 passed to the fill and the outline; nothing is checked afterwards.
    FillRectSoftImage(-1, 0, 0, 1, 1, 0);
    DrawFrameSoftImage(-1, 0, 0, 1, 1, 0);
}

TEST_F(SoftImageHelpersTest, MaskRectanglesAndLines) {
    struct Case {
        const char* what;
        bool line;
        int x1, y1, x2, y2;
        std::vector<std::string> expected;
    };
    // The line end is exclusive as well, so 3, 1, 0, 1 marks columns 0 to 2. Only horizontal and
    // vertical lines draw, and a line lying wholly outside the 4 x 3 mask draws nothing.
    const Case cases[] = {
        {"rectangle, reversed and clipped", false, 9, 9, 2, 1, {"....", "..##", "..##"}},
        {"horizontal line", true, 3, 1, 0, 1, {"....", "###.", "...."}},
        {"vertical line", true, 2, 0, 2, 9, {"..#.", "..#.", "..#."}},
        {"a slanted line draws nothing", true, 0, 0, 3, 2, {"....", "....", "...."}},
        {"a row below the mask", true, 0, 3, 4, 3, {"....", "....", "...."}},
        {"a column left of the mask", true, -1, 0, -1, 3, {"....", "....", "...."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An 8-bit palette picture, read back through GetSoftImageRow8. Only pixels equal to 200
        // count as drawn.
        const int mask = kit::CreatePaletteSoftImage(4, 3);
        if (c.line)
            DrawMaskLine(mask, c.x1, c.y1, c.x2, c.y2, 200);
        else
            FillMaskRect(mask, c.x1, c.y1, c.x2, c.y2, 200);
        std::vector<std::string> rows;
        for (int y = 0; y < 3; ++y) {
            std::string row;
            for (int x = 0; x < 4; ++x) row += kit::GetSoftImageRow8(mask, y)[x] == 200 ? '#' : '.';
            rows.push_back(row);
        }
        EXPECT_EQ(rows, c.expected);
    }
}

}  // namespace
