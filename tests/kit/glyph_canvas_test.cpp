// The installed Japanese fonts, the exact family check, point sizes, bold,
// and plain text on the shared glyph canvas, against the IPA fonts that the
// set-up installs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "kit/font_rasterizer.h"
#include "kit/glyph_canvas.h"
#include "kit/sjis.h"

namespace {

const std::string kIpaGothicFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

TEST(InstalledFonts, TheIpaFamiliesAreListedUnderTheirJapaneseNames) {
    std::vector<std::string> fonts = kit::ListInstalledJapaneseFonts();
    auto has = [&](const char* utf8) { return std::find(fonts.begin(), fonts.end(), kit::Sj(utf8)) != fonts.end(); };
    EXPECT_TRUE(has("IPAゴシック"));
    EXPECT_TRUE(has("IPA明朝"));
    EXPECT_FALSE(has("IPAGothic"));  // the Latin name is not listed beside the Japanese one
    EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end()));
    EXPECT_EQ(std::adjacent_find(fonts.begin(), fonts.end()), fonts.end());
}

TEST(InstalledFonts, LookupsMadeWhileTheConfigurationIsStillBeingReadWaitForAllOfIt) {
    kit::StartReadingFontConfiguration();
    kit::StartReadingFontConfiguration();  // a second start does nothing
    // The atlas build looks fonts up from several threads at once.
    std::vector<std::vector<std::string>> seen(4);
    std::vector<std::thread> threads;
    for (auto& fonts : seen) threads.emplace_back([&fonts] { fonts = kit::ListInstalledJapaneseFonts(); });
    for (std::thread& t : threads) t.join();
    for (const auto& fonts : seen) EXPECT_EQ(fonts, seen[0]);
    EXPECT_NE(std::find(seen[0].begin(), seen[0].end(), kit::Sj("IPAゴシック")), seen[0].end());
    EXPECT_TRUE(kit::IsFontFamilyInstalled(kit::Sj("IPA明朝")));
}

// A name whose kana carry combining sound marks reads as the font names
// itself, not with a spacing "゛" after the base.
TEST(InstalledFonts, FamilyNamesAreComposedBeforeShiftJis) {
    struct Case {
        const char* utf8;
        const char* sjisAsUtf8;
    };
    const Case cases[] = {
        {"シータ\u3099 ゴシック", "シーダ ゴシック"},
        {"ほ\u309Aっぷ体", "ぽっぷ体"},
        {"IPAゴシック", "IPAゴシック"},
    };
    for (const Case& c : cases) {
        std::string sjis;
        ASSERT_TRUE(kit::FontFamilyToSjis(c.utf8, sjis)) << c.sjisAsUtf8;
        EXPECT_EQ(kit::Cp932ToUtf8Lossy(sjis), c.sjisAsUtf8);
    }
    std::string sjis;
    EXPECT_FALSE(kit::FontFamilyToSjis("\U0001F600 Font", sjis)) << "a name Shift-JIS cannot hold is left out";
}

TEST(InstalledFonts, InstalledMeansAnExactFamilyMatch) {
    struct Case {
        const char* family;
        bool installed;
    };
    const Case cases[] = {
        {"IPAゴシック", true}, {"IPAGothic", true}, {"IPA明朝", true},
        {"ＭＳ ゴシック", false}, {"メイリオ", false}, {"IPA", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(kit::IsFontFamilyInstalled(kit::Sj(c.family)), c.installed) << c.family;
}

TEST(FontRasterizer, PointSizesAreAt96Dpi) {
    struct Case {
        int points;
        int pixels;
    };
    const Case cases[] = {{12, 16}, {9, 12}, {10, 13}, {11, 15}, {24, 32}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(kit::FontRasterizer::PointsToPixels(c.points), c.pixels) << c.points;
}

int Ink(const kit::GlyphBitmap& g) {
    int sum = 0;
    for (std::uint8_t v : g.coverage) sum += v;
    return sum;
}

TEST(FontRasterizer, BoldThickensTheGlyph) {
    kit::FontRasterizer raster;
    ASSERT_TRUE(raster.OpenFile(kIpaGothicFile));
    ASSERT_TRUE(raster.SetPointSize(12));
    EXPECT_EQ(raster.PixelSize(), 16);
    kit::GlyphBitmap plain, bold;
    ASSERT_TRUE(raster.RenderGlyph(U'あ', plain));
    raster.SetBold(true);
    ASSERT_TRUE(raster.RenderGlyph(U'あ', bold));
    EXPECT_GT(Ink(bold), Ink(plain) * 11 / 10);
    EXPECT_GE(bold.width, plain.width);
}

TEST(GlyphCanvas, TextIsDrawnWithItsLineTopAtY) {
    ASSERT_EQ(kit::SetGlyphCanvasFace(kit::Sj("IPAゴシック")), 0);
    ASSERT_EQ(kit::SetGlyphCanvasPointSize(12), 0);
    kit::SetGlyphCanvasBold(0);
    kit::SetGlyphCanvasColors(0xFFFFFFFF, 0xFF000000);
    kit::FillGlyphCanvasRect(0, 0, kit::kGlyphCanvasSize, kit::kGlyphCanvasSize);
    int advance = kit::DrawGlyphCanvasText(20, 30, kit::Sj("日本"));
    EXPECT_EQ(advance, 32);  // two full-width characters of 16 pixels
    const std::uint32_t* pixels = kit::GetGlyphCanvasPixels();
    int top = 256, bottom = -1, left = 256, right = -1;
    for (int y = 0; y < kit::kGlyphCanvasSize; ++y) {
        for (int x = 0; x < kit::kGlyphCanvasSize; ++x) {
            std::uint32_t p = pixels[y * kit::kGlyphCanvasSize + x];
            if (p == 0xFF000000) continue;
            // White on black: every channel is the coverage, alpha stays opaque.
            EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
            EXPECT_EQ(p >> 24, 0xFFu);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_GE(top, 30);
    EXPECT_LT(bottom, 30 + 16 + 2);
    EXPECT_GE(left, 20);
    EXPECT_LT(right, 20 + 32);
    // The brush fills a rectangle, clipped to the canvas.
    kit::FillGlyphCanvasRect(-5, -5, 400, 400);
    EXPECT_EQ(pixels[100 * kit::kGlyphCanvasSize + 30], 0xFF000000u);
}

TEST(GlyphCanvas, AFamilyThatIsNotInstalledFallsBackToAJapaneseFace) {
    ASSERT_EQ(kit::SetGlyphCanvasFace(kit::Sj("ＭＳ ゴシック")), 0);
    EXPECT_TRUE(kit::GlyphCanvasRasterizer().IsOpen());
    ASSERT_EQ(kit::SetGlyphCanvasFace(kit::Sj("ＭＳ 明朝")), 0);
    EXPECT_NE(kit::GlyphCanvasRasterizer().FilePath().find("mincho"), std::string::npos);
}

}  // namespace
