// The start-up message box and the line splitting it shares with the
// confirmation panel.
#include "screens/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "kit/back_buffer.h"
#include "kit/default_font.h"
#include "kit/sjis.h"
#include "support/engine_records.h"
#include "support/headless_kit.h"

namespace {

using namespace tsuzuri;
using kit::Sj;

TEST(SplitMessageLines, BreaksAtTheEscapeAndLineFeedsByCharacter) {
    struct Case {
        const char* what;
        std::string text;
        int maxLines;
        std::vector<std::string> lines;
    } cases[] = {
        {"one line", Sj("終了しますか？"), 5, {Sj("終了しますか？")}},
        {"the script's escape", Sj("一行目\\n二行目"), 5, {Sj("一行目"), Sj("二行目")}},
        {"a line feed", Sj("一行目\n二行目"), 5, {Sj("一行目"), Sj("二行目")}},
        // "ソ" is 83 5C: its trail byte is a backslash.
        {"a trail byte is no break", Sj("ソn"), 5, {Sj("ソn")}},
        {"an empty line stays", "a\\n\\nb", 5, {"a", "", "b"}},
        {"the rest goes to the last line", "1\n2\n3\n4\n5\n6", 5, {"1", "2", "3", "4", "5\n6"}},
        {"empty text", "", 5, {""}},
        {"a backslash alone", "a\\", 5, {"a\\"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitMessageLines(c.text, c.maxLines), c.lines) << c.what;
}

TEST(WrapMessageLine, CutsByCharacterAndAtBlanksWherePossible) {
    // Ten pixels a character, whatever its width in bytes.
    const auto measure = [](std::string_view text) { return static_cast<int>(kit::CountSjisChars(text)) * 10; };
    struct Case {
        const char* what;
        std::string line;
        int width;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a line that fits", "The game", 80, {"The game"}},
        {"at the last blank that fits", "The game cannot start", 120, {"The game", "cannot start"}},
        {"at a blank just after the fit", "abc def", 30, {"abc", "def"}},
        {"a word longer than the box, by character", "abcdefgh ij", 30, {"abc", "def", "gh", "ij"}},
        {"Japanese, by character", Sj("カスタムインストール"), 40, {Sj("カスタム"), Sj("インスト"), Sj("ール")}},
        // "ソ" is 83 5C: its trail byte is a backslash, never a place to cut.
        {"a two-byte character stays whole", Sj("ソソソ"), 20, {Sj("ソソ"), Sj("ソ")}},
        {"narrower than a character: one each", Sj("あい"), 5, {Sj("あ"), Sj("い")}},
        {"an empty line keeps its place", "", 50, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapMessageLine(c.line, c.width, measure), c.pieces) << c.what;
}

class MessageBox : public testing_support::HeadlessKitTest<640, 480> {
protected:
    testing_support::SavedEngineRecords records;
};

// The first and last column of the grey box on a row; -1 when none.
std::pair<int, int> GreySpan(int y) {
    kit::BackBufferView bb = kit::GetBackBuffer();
    int first = -1, last = -1;
    for (int x = 0; x < bb.width; ++x) {
        if ((bb.pixels[y * bb.pitch + x] & 0xFFFFFFu) == 0x808080u) {
            if (first < 0) first = x;
            last = x;
        }
    }
    return {first, last};
}

TEST_F(MessageBox, TheBoxIsAsWideAsItsWidestLineAndCentredOnTheGame) {
    GetEngineRuntime().gameWidth = 640;
    GetEngineRuntime().gameHeight = 480;
    const std::string lines[] = {Sj("短い"), Sj("ずっと長い二行目の文章です"), Sj("三行目")};
    ShowBlockingMessageBox(lines[0] + "\n" + lines[1] + "\n" + lines[2]);  // no key comes: it returns
    kit::SetDefaultFontPixelSize(24);
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, kit::MeasureDefaultFontString(line));
    const int width = widest + 100;
    // Three lines: rows from 240 - 45 - 30 to before 240 + 45 + 50.
    const auto top = GreySpan(165);
    EXPECT_EQ(top.first, (640 - width) / 2);
    EXPECT_EQ(top.second, (640 + width) / 2 - 1);
    EXPECT_EQ(GreySpan(164).first, -1);
    EXPECT_NE(GreySpan(334).first, -1);
    EXPECT_EQ(GreySpan(335).first, -1);
    // The widest line lies inside the box: white text on its row.
    bool white = false;
    kit::BackBufferView bb = kit::GetBackBuffer();
    for (int y = 225; y < 255; ++y)
        for (int x = 0; x < bb.width; ++x) white = white || (bb.pixels[y * bb.pitch + x] & 0xFFFFFFu) == 0xFFFFFFu;
    EXPECT_TRUE(white);
}

// The box keeps every line the text gives, however many: none is folded
// into the last with its break marks left inside.
TEST_F(MessageBox, EveryLineTheTextGivesIsLaidOutOnItsOwn) {
    GetEngineRuntime().gameWidth = 640;
    GetEngineRuntime().gameHeight = 480;
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"one line", "one", {"one"}},
        {"three lines", "one\ntwo\nthree", {"one", "two", "three"}},
        {"seven lines by line feed", "1\n2\n3\n4\n5\n6\n7", {"1", "2", "3", "4", "5", "6", "7"}},
        {"seven lines by the script's escape", "1\\n2\\n3\\n4\\n5\\n6\\n7",
         {"1", "2", "3", "4", "5", "6", "7"}},
    };
    for (const Case& c : cases) {
        const MessageBoxLayout layout = LayOutMessageBox(c.text);
        EXPECT_EQ(layout.lines, c.lines) << c.what;
        EXPECT_EQ(layout.lineY.size(), c.lines.size()) << c.what;
    }
}

}  // namespace
