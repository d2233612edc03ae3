// The kit's message box: which lines it shows, that the default face can
// draw every character of them, and that it ends without a person headless.
#include "kit/message_box.h"

#include <gtest/gtest.h>

#include "kit/back_buffer.h"
#include "kit/default_font.h"
#include "kit/font_rasterizer.h"
#include "kit/sjis.h"
#include "support/headless_kit.h"

using namespace kit;

namespace {

class MessageBox : public testing_support::HeadlessKitTest<640, 480> {};

TEST_F(MessageBox, SplitsTheTextAndAddsTheEnglishLine) {
    struct Case {
        const char* what;
        std::string text;  // UTF-8 here, Shift-JIS to the box
        const char* english;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"two lines and English", "全画面モードを解除しました。\n最大化をご利用ください。", "Full screen is off.",
         {"全画面モードを解除しました。", "最大化をご利用ください。", "Full screen is off."}},
        {"at most five, the rest in the fifth", "1\n2\n3\n4\n5\n6", "", {"1", "2", "3", "4", "5\n6"}},
        {"English alone", "", "The game stopped on an error: x", {"The game stopped on an error: x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageBoxLines(Sj(c.text), c.english), c.lines) << c.what;
}

// What a failed start shows reaches the screen as text the renderer has
// glyphs for: valid UTF-8, every character in the default face, and drawn
// in white on the panel.
TEST_F(MessageBox, DrawsEveryCharacterOfAStartupMessage) {
    const std::vector<std::string> lines =
        MessageBoxLines(Sj("起動に必要なファイルがみつかりません。"),
                        "The game cannot start: its first script (_start) is missing or damaged.");
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        ASSERT_TRUE(IsValidUtf8(line)) << line;
        for (char32_t c : DecodeUtf8(line)) EXPECT_TRUE(DefaultFontFace().HasGlyph(c)) << line << " U+" << std::hex << static_cast<std::uint32_t>(c);
    }
    DrawMessageBox(lines);
    const BackBufferView bb = GetBackBuffer();
    auto at = [&](int x, int y) { return bb.pixels[y * bb.pitch + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(0, 0), 0u);  // cleared around the panel
    // Ink: lighter than the grey panel (strokes are smoothed at their edges).
    auto ink = [&](int x, int y) { return (at(x, y) & 0xFF) > 0xA0; };
    int inked = 0, grey = 0;
    for (int y = 0; y < bb.height; ++y)
        for (int x = 0; x < bb.width; ++x) {
            inked += ink(x, y) ? 1 : 0;
            grey += at(x, y) == 0x808080u ? 1 : 0;
        }
    EXPECT_GT(inked, 1000);  // two lines of text
    EXPECT_GT(grey, 20000);
    // The long English line was made to fit: no ink at the edges.
    for (int y = 0; y < bb.height; ++y) {
        EXPECT_FALSE(ink(0, y));
        EXPECT_FALSE(ink(bb.width - 1, y));
    }
}

TEST_F(MessageBox, ShowingItHeadlessReportsAndReturns) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox("Game", Sj("あ"), "A"), 0);  // nothing to wait for headless
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Game] あ / A\n");
}

}  // namespace
