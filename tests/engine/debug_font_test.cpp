// The debug font's cells and its text drawer, with a synthetic font so that
// every pixel is known; and the font rendered from the installed Gothic face.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/back_buffer.h"
#include "screens/debug_font.h"
#include "kit/glyph_canvas.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"

namespace {

using namespace tsuzuri;

constexpr std::uint32_t kBackground = 0xFF102030;

std::vector<std::uint32_t> BackBufferPixels() {
    const kit::BackBufferView b = kit::GetBackBuffer();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < b.height; ++y) pixels.insert(pixels.end(), b.pixels + y * b.pitch, b.pixels + y * b.pitch + b.width);
    return pixels;
}

// Cells: "A" solid 255, "B" grey 0x80, "ｱ" (0xB1) solid, "あ" (0x82A0) solid.
class DebugTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        DebugFont& font = GetDebugFont();
        saved_ = font;
        font.pending.clear();
        font.cells.assign(static_cast<std::size_t>(kDebugFontCellCount) * kDebugFontCellBytes, 0);
        Fill('A', 255);
        Fill('B', 0x80);
        Fill(0xB1, 255);
        Fill(0x82A0, 255);
        image_ = kit::CreateArgbSoftImage(64, 40);
        kit::FillSoftImageColor(image_, kBackground);
    }
    void TearDown() override {
        kit::DeleteSoftImageHandle(image_);
        GetDebugFont() = saved_;
    }
    static void Fill(int code, std::uint8_t grey) {
        int cell = DebugFontCellIndex(code);
        ASSERT_GE(cell, 0);
        std::fill_n(GetDebugFont().cells.begin() + cell * kDebugFontCellBytes, kDebugFontCellBytes, grey);
    }
    std::uint32_t Pixel(int x, int y) const { return kit::GetSoftImageRow(image_, y)[x]; }
    // Columns of row y that the drawing changed, as a string of '#' and '.'.
    std::string Row(int y) const {
        std::string out;
        for (int x = 0; x < 64; ++x) out += Pixel(x, y) == kBackground ? '.' : '#';
        return out;
    }
    int image_ = -1;
    DebugFont saved_;
};

TEST_F(DebugTextTest, TheWidthLimitsTheBytesDrawn) {
    struct Case {
        const char* what;
        std::string text;
        int width;
        int firstColumn;  // changed columns of row 0 are [firstColumn, lastColumn]
        int lastColumn;
    };
    const Case cases[] = {
        {"width 50: four bytes", "AAAAAA", 50, 4, 4 + 8 * 3 + 15},
        {"width 24: one byte", "AAAAAA", 24, 4, 4 + 15},
        {"width 23: nothing", "AAAAAA", 23, -1, -1},
        {"a text shorter than the limit", "AA", 400, 4, 4 + 8 + 15},
        {"a lead byte at the limit draws its character whole", "AAA" + kit::Sj("あ"), 50, 4, 4 + 24 + 15},
        {"a lone lead byte at the end draws nothing", std::string("A\x82", 2), 400, 4, 4 + 15},
        {"half-width katakana from their own cells", "\xB1\xB1", 400, 4, 4 + 8 + 15},
        {"0xFD draws nothing but takes a column", "\xFD" "A", 400, 12, 12 + 15},
        {"a lead byte above 0xEF draws nothing but takes two", "\xF0\x40" "A", 400, 20, 20 + 15},
        {"a character with no cell draws nothing", "\x7F", 400, -1, -1},
    };
    for (const Case& c : cases) {
        kit::FillSoftImageColor(image_, kBackground);
        DrawDebugText(c.text, 4, 0, image_, 0xFFFFFFFF, c.width);
        std::string row = Row(0);
        int first = static_cast<int>(row.find('#'));
        int last = static_cast<int>(row.rfind('#'));
        if (c.firstColumn < 0) {
            EXPECT_EQ(row.find('#'), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(first, c.firstColumn) << c.what;
            EXPECT_EQ(last, std::min(c.lastColumn, 63)) << c.what;
        }
    }
}

TEST_F(DebugTextTest, GreyLevelsAreMaskedByTheColour) {
    struct Case {
        int code;
        std::uint32_t colour;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {'A', 0xFFFFFFFF, 0xFFFFFFFF},
        {'B', 0xFFFFFFFF, 0x80808080},
        {'B', 0xFFFFFF00, 0x80808000},
        {'B', 0xFF000000, 0x80000000},
    };
    for (const Case& c : cases) {
        DrawDebugGlyph(c.code, c.colour, 0, image_, 0);
        EXPECT_EQ(Pixel(5, 5), c.expected) << c.code;
    }
}

TEST_F(DebugTextTest, GlyphsAreClippedAtAllFourEdges) {
    struct Case {
        int x;
        int y;
        std::string row;  // the row that the glyph's middle crosses
        int rowY;
    };
    const std::string none(64, '.');
    const Case cases[] = {
        {56, 0, std::string(56, '.') + std::string(8, '#'), 8},   // right edge: the left 8 columns
        {-8, 0, std::string(8, '#') + std::string(56, '.'), 8},   // left edge: the right 8 columns
        {0, -10, std::string(16, '#') + std::string(48, '.'), 5}, // top edge: rows 10 to 15 at 0 to 5
        {0, 36, std::string(16, '#') + std::string(48, '.'), 39}, // bottom edge
        {70, 0, none, 8},                                          // wholly outside
    };
    for (const Case& c : cases) {
        kit::FillSoftImageColor(image_, kBackground);
        DrawDebugGlyph('A', 0xFFFFFFFF, c.x, image_, c.y);
        EXPECT_EQ(Row(c.rowY), c.row) << c.x << "," << c.y;
    }
    kit::FillSoftImageColor(image_, kBackground);
    DrawDebugGlyph('A', 0xFFFFFFFF, 0, image_, -10);
    EXPECT_EQ(Row(6), none);  // nothing wraps below the glyph's last row
}

// A handle that names no picture draws into no other picture and not onto
// the screen.
TEST_F(DebugTextTest, NoPictureDrawsNothing) {
    kit::SetBackBufferSize(16, 8);
    const std::vector<std::uint32_t> screen = BackBufferPixels();
    const std::uint64_t changes = kit::GetBackBufferChangeCount();
    DrawDebugText("AAAA", 0, 0, -1, 0xFFFFFFFF, 400);
    DrawDebugText("AAAA", 0, 0, 123456, 0xFFFFFFFF, 400);
    EXPECT_EQ(BackBufferPixels(), screen);
    EXPECT_EQ(kit::GetBackBufferChangeCount(), changes);
    for (int y = 0; y < 40; ++y) EXPECT_EQ(Row(y), std::string(64, '.')) << "row " << y;
}

TEST(DebugFontCells, CellIndexesByCode) {
    struct Case {
        int code;
        int cell;
    };
    const Case cases[] = {
        {0x1F, -1},   {0x20, 0},     {0x7E, 94},    {0xA1, 129},  {0xDF, 191},  {0xE0, -1},
        {0xFF, -1},   {0x8140, 192}, {0x81FC, 380}, {0x813F, -1}, {0x81FD, -1}, {0x8240, 381},
        {0x9FFC, 192 + 30 * 189 + 188},            {0xE040, 192 + 31 * 189},   {0xEFFC, 192 + 46 * 189 + 188},
        {0xF040, -1}, {0xA040, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(DebugFontCellIndex(c.code), c.cell) << std::hex << c.code;
    EXPECT_LT(DebugFontCellIndex(0xEFFC), kDebugFontCellCount);
}

TEST(DebugFontCells, RenderedFromTheGothicFace) {
    BuildDebugFont();
    int image = kit::CreateArgbSoftImage(16, 16);
    const DebugFont& font = GetDebugFont();
    auto ink = [&](int code) {
        DrawDebugGlyph(code, 0xFFFFFFFF, 0, image, 0);  // renders the cell on first use
        int cell = DebugFontCellIndex(code);
        int sum = 0;
        for (int i = 0; i < kDebugFontCellBytes; ++i) sum += font.cells[static_cast<std::size_t>(cell * kDebugFontCellBytes + i)];
        return sum;
    };
    EXPECT_GT(ink('A'), 0);
    EXPECT_GT(ink(0x82A0), ink('A'));  // "あ" has more ink than "A"
    EXPECT_GT(ink(0xB1), 0);
    EXPECT_EQ(ink(' '), 0);
    EXPECT_EQ(ink(0x8140), 0);   // the full-width space
    // Cells that are not rendered stay blank.
    EXPECT_EQ(ink(0xA0), 0);
    EXPECT_EQ(ink(0x817F), 0);
    kit::DeleteSoftImageHandle(image);
}

// The start renders no cell; a cell rendered when first drawn is exactly
// what the glyph canvas draws in the Gothic face, and the canvas keeps the
// face a later set-up gave it.
TEST(DebugFontCells, CellsRenderedOnFirstUseMatchTheCanvas) {
    GetDebugFont() = DebugFont{};
    BuildDebugFont();
    const DebugFont& font = GetDebugFont();
    EXPECT_EQ(std::count(font.cells.begin(), font.cells.end(), 0), static_cast<std::ptrdiff_t>(font.cells.size()));
    const int codes[] = {'A', 'g', 0xB1, 0x82A0, 0x88A0, 0x8140, 0xEAA4};
    auto canvasCell = [](int code) {
        kit::FillGlyphCanvasRect(0, 0, kDebugFontCellSize, kDebugFontCellSize);
        std::string text;
        if (code > 0xFF) text += static_cast<char>(code >> 8);
        text += static_cast<char>(code & 0xFF);
        kit::DrawGlyphCanvasText(0, 0, text);
        std::vector<std::uint8_t> out;
        for (int r = 0; r < kDebugFontCellSize; ++r)
            for (int k = 0; k < kDebugFontCellSize; ++k)
                out.push_back(static_cast<std::uint8_t>(kit::GetGlyphCanvasPixels()[r * kit::kGlyphCanvasSize + k] & 0xFF));
        return out;
    };
    std::vector<std::vector<std::uint8_t>> expected;
    for (int code : codes) expected.push_back(canvasCell(code));
    kit::SetGlyphCanvasFace(kit::Sj("ＭＳ 明朝"));  // a later set-up of the shared canvas
    kit::SetGlyphCanvasPointSize(20);
    int image = kit::CreateArgbSoftImage(16, 16);
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        DrawDebugGlyph(codes[i], 0xFFFFFFFF, 0, image, 0);
        const auto* cell = font.cells.data() + DebugFontCellIndex(codes[i]) * kDebugFontCellBytes;
        EXPECT_EQ(std::vector<std::uint8_t>(cell, cell + kDebugFontCellBytes), expected[i]) << std::hex << codes[i];
    }
    EXPECT_EQ(kit::GlyphCanvasRasterizer().PixelSize(), kit::FontRasterizer::PointsToPixels(20));
    kit::DeleteSoftImageHandle(image);
}

TEST(DebugFontCells, GdiTextAdvancesByTwoThirdsOfTheSizePerColumn) {
    int image = kit::CreateArgbSoftImage(120, 40);
    kit::FillSoftImageColor(image, 0);
    BuildDebugFont();
    DrawTextGdiToSoftImage("1 1", 10, 2, 12, image, 0xFFFFFFFF);
    // Characters at 10, 18 (12 x 2 / 3) and 26: the two digits' ink lies
    // within their boxes and the space between them draws none.
    std::vector<int> inkColumns;
    for (int x = 0; x < 120; ++x) {
        bool ink = false;
        for (int y = 0; y < 40; ++y) ink = ink || kit::GetSoftImageRow(image, y)[x] != 0;
        if (ink) inkColumns.push_back(x);
    }
    ASSERT_FALSE(inkColumns.empty());
    EXPECT_GE(inkColumns.front(), 10);
    EXPECT_LE(inkColumns.back(), 26 + 12 + 12);
    EXPECT_GE(inkColumns.back(), 26);
    kit::DeleteSoftImageHandle(image);
}

}  // namespace
