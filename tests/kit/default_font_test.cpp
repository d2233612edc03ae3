#include "kit/default_font.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "kit/back_buffer.h"
#include "kit/font_rasterizer.h"
#include "kit/sjis.h"
#include "support/temp_folder.h"

using namespace kit;

// IPA Gothic is set up with the project (scripts/setup.sh); its full-width
// characters advance one em and its half-width ones half an em.
TEST(FontRasterizer, FindsTheJapaneseFaceByFamily) {
    EXPECT_TRUE(FontRasterizer::IsFamilyInstalled("IPAGothic"));
    EXPECT_TRUE(FontRasterizer::IsFamilyInstalled("IPAゴシック"));
    EXPECT_FALSE(FontRasterizer::IsFamilyInstalled("No Such Family 12345"));
    EXPECT_FALSE(FontRasterizer::IsFamilyInstalled(""));
    FontRasterizer font;
    ASSERT_TRUE(font.OpenFamily("IPAGothic"));
    EXPECT_FALSE(font.FilePath().empty());
    ASSERT_TRUE(font.SetPixelSize(16));
    GlyphBitmap g;
    ASSERT_TRUE(font.RenderGlyph(U'あ', g));
    EXPECT_EQ(g.advance, 16);
    EXPECT_GT(g.width, 8);
    EXPECT_LE(g.width, 16);
    EXPECT_GT(g.top, 0);
    EXPECT_EQ(g.coverage.size(), static_cast<std::size_t>(g.pitch * g.height));
    ASSERT_TRUE(font.RenderGlyph(U' ', g));
    EXPECT_EQ(g.advance, 8);
    EXPECT_TRUE(g.coverage.empty());
    FontRasterizer closed;
    EXPECT_FALSE(closed.OpenFile("/nonexistent/font.ttf"));
    EXPECT_FALSE(closed.RenderGlyph(U'a', g));
}

TEST(FontRasterizer, DecodesUtf8AndReplacesBrokenBytes) {
    EXPECT_EQ(DecodeUtf8("aあ\xF0\x9F\x98\x80"), (std::u32string{U'a', U'あ', 0x1F600}));
    EXPECT_EQ(DecodeUtf8("\xE3\x81"), (std::u32string{0xFFFD, 0xFFFD}));
    EXPECT_EQ(DecodeUtf8("\xFF" "b"), (std::u32string{0xFFFD, U'b'}));
}

TEST(DefaultFont, MeasuresAndDrawsShiftJisText) {
    SetBackBufferSize(200, 60);
    ASSERT_EQ(SetDefaultFontPixelSize(24), 0);
    EXPECT_EQ(SetDefaultFontPixelSize(0), -1);
    EXPECT_EQ(MeasureDefaultFontString(Sj("あいう")), 72);
    EXPECT_EQ(MeasureDefaultFontString("abc"), 36);
    EXPECT_EQ(MeasureDefaultFontString(""), 0);
    EXPECT_GT(MeasureDefaultFontString("\x82"), 0);  // a lone lead byte is one character
    const std::uint64_t before = GetBackBufferChangeCount();
    ASSERT_EQ(DrawDefaultFontString(10, 10, Sj("全画面"), 0xFFFFFF), 0);
    EXPECT_GT(GetBackBufferChangeCount(), before);
    BackBufferView bb = GetBackBuffer();
    int inside = 0, outside = 0;
    for (int y = 0; y < bb.height; ++y)
        for (int x = 0; x < bb.width; ++x) {
            bool lit = bb.pixels[y * bb.pitch + x] != 0xFF000000u;
            bool inBox = x >= 10 && x < 10 + 72 && y >= 10 && y < 10 + 28;
            (inBox ? inside : outside) += lit;
            EXPECT_EQ(bb.pixels[y * bb.pitch + x] >> 24, 0xFFu);  // alpha stays 255
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    // Off the edges: clipped, nothing written outside.
    DrawDefaultFontString(190, 50, Sj("全画面"), 0xFFFFFF);
    DrawDefaultFontString(-30, -20, Sj("全画面"), 0xFFFFFF);
    // Coordinates at the ends of int draw nothing and do not overflow.
    DrawDefaultFontString(INT_MAX - 5, INT_MAX - 5, Sj("全画面"), 0xFFFFFF);
    DrawDefaultFontString(INT_MIN, INT_MIN, Sj("全画面"), 0xFFFFFF);
}

// 0 when a named face and the default one open, neither has Japanese, a
// Latin letter has its glyph and the missing font was noted.
int OpenFacesWithoutJapanese() {
    FontRasterizer named;
    FontRasterizer fallback;
    const bool served = named.OpenFamily("IPAGothic") && fallback.OpenFamily("") && !named.CoversJapanese() &&
                        named.HasGlyph(U'A') && JapaneseFontMissing();
    return served ? 0 : 1;
}

// A machine with only Latin faces: the missing Japanese font is reported (in
// a fresh process, where fontconfig reads this folder's configuration), and
// a Latin face still serves the text it can draw.
TEST(FontRasterizerDeathTest, NoJapaneseFaceIsReportedAndALatinFaceServes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing_support::TempFolder dir;
    dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>" +
                                dir.file("cache") + "</cachedir></fontconfig>\n");
    ::setenv("FONTCONFIG_FILE", dir.file("fonts.conf").c_str(), 1);
    EXPECT_EXIT(std::exit(OpenFacesWithoutJapanese()), testing::ExitedWithCode(0),
                "no Japanese font found.*fonts-ipafont-gothic");
    ::unsetenv("FONTCONFIG_FILE");
}
