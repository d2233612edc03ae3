/*
 * Drives text input fields through the headless window and checks what reaches them. Each test
 * creates fields and queues IME commits, compositions and key presses with the Headless push
 * calls. A single PumpWindowMessages then hands the queued events to the active field, and the
 * test reads back its Shift-JIS string and state. The drawing test clears the back buffer to
 * opaque black and counts the pixels that differ, to tell whether a draw left anything.
 */
#include "kit/text_input.h"

#include <gtest/gtest.h>

#include <climits>

#include <vector>

#include "kit/back_buffer.h"
#include "kit/headless.h"
#include "kit/sjis.h"
#include "kit/window.h"
#include "support/headless_kit.h"

using namespace kit;

namespace {

// The 320 x 240 back buffer sets the edges for the clipping cases: (310, 235) lies just inside its
// bottom-right corner.
class TextInput : public testing_support::HeadlessKitTest<320, 240> {};

// Key codes passed to HeadlessPushKey; the case table also presses 0x9C, which its own description
// calls keypad Enter.
constexpr int kBackspace = 0x0E, kEnter = 0x1C, kEscape = 0x01;

// One step a player takes: commit text, compose text, or press a key.
struct Step {
    // Kind picks which push call the test loop makes: text is read only for Commit and Compose,
    // key only for Key.
    enum Kind { Commit, Compose, Key } kind;
    const char* text = "";
    int key = 0;
};
// Short builders so a case reads as a list of steps, e.g. {C("a"), P("な"), K(kBackspace)} commits
// "a", starts composing, then taps Backspace.
Step C(const char* t) { return {Step::Commit, t, 0}; }
Step P(const char* t) { return {Step::Compose, t, 0}; }
Step K(int k) { return {Step::Key, "", k}; }

// Scans only the visible width of each row, stepping rows by pitch, and counts every pixel that is
// not the opaque black ClearBackBuffer writes.
std::size_t CountChangedPixels() {
    BackBufferView bb = GetBackBuffer();
    std::size_t n = 0;
    for (int y = 0; y < bb.height; ++y)
        for (int x = 0; x < bb.width; ++x) n += bb.pixels[y * bb.pitch + x] != 0xFF000000u;
    return n;
}

// Covers pitch * height, so row padding is reset as well as the visible pixels.
void ClearBackBuffer() {
    BackBufferView bb = GetBackBuffer();
    for (int i = 0; i < bb.pitch * bb.height; ++i) bb.pixels[i] = 0xFF000000u;
}

}  // namespace

// maxBytes counts Shift-JIS bytes. At 12, "あいうえおかきく" keeps six double-byte characters. At 5, "あいう"
// keeps two (4 bytes), and the single-byte "a" fills the fifth.
TEST_F(TextInput, TypingReachesTheInputAsShiftJisWithinTheByteLimit) {
    struct Case {
        const char* what;
        int maxBytes;
        int escapeCancels;
        std::vector<Step> steps;
        const char* text;  // UTF-8 of the Shift-JIS result
        int state;
    } cases[] = {
        {"kana", 12, 1, {C("たなか")}, "たなか", kTextInputTyping},
        {"limit in bytes", 12, 1, {C("あいうえおかきく")}, "あいうえおか", kTextInputTyping},
        {"a double-byte character does not split", 5, 1, {C("あいう"), C("a")}, "あいa", kTextInputTyping},
        {"Backspace takes a whole character", 12, 1, {C("aソ"), K(kBackspace)}, "a", kTextInputTyping},
        {"Backspace on empty text", 12, 1, {K(kBackspace)}, "", kTextInputTyping},
        {"characters code page 932 lacks are dropped", 12, 1, {C("a\xF0\x9F\x98\x80" "b한c")}, "abc", kTextInputTyping},
        {"control characters are not text", 12, 1, {C("a\tb\n")}, "ab", kTextInputTyping},
        {"Enter finishes", 12, 1, {C("名前"), K(kEnter)}, "名前", kTextInputFinished},
        {"keypad Enter finishes", 12, 1, {C("名前"), K(0x9C)}, "名前", kTextInputFinished},
        {"Enter while composing belongs to the IME", 12, 1, {P("なまえ"), K(kEnter)}, "", kTextInputTyping},
        {"Backspace while composing belongs to the IME", 12, 1, {C("a"), P("な"), K(kBackspace)}, "a", kTextInputTyping},
        {"the commit ends the composition", 12, 1, {P("なまえ"), C("名前"), K(kEnter)}, "名前", kTextInputFinished},
        {"Escape cancels", 12, 1, {C("名"), K(kEscape)}, "名", kTextInputCancelled},
        {"Escape without cancelling", 12, 0, {C("名"), K(kEscape)}, "名", kTextInputTyping},
        {"nothing is typed after Enter", 12, 1, {K(kEnter), C("x")}, "", kTextInputFinished},
    };
    // Every case reuses the fixture's window, so all fields from the case before are deleted
    // first.
    for (const Case& c : cases) {
        DeleteAllTextInputs();
        int h = CreateTextInput(c.maxBytes, c.escapeCancels);
        ASSERT_GE(h, 0);
        ASSERT_EQ(ActivateTextInput(h), 0);
        for (const Step& s : c.steps) {
            // Every step is only queued here, and the single pump below delivers them in order;
            // that order decides, for example, whether Enter arrives while a composition is still
            // open.
            if (s.kind == Step::Commit) HeadlessPushTextCommit(s.text);
            if (s.kind == Step::Compose) HeadlessPushComposition(s.text);
            if (s.kind == Step::Key) {
                // A press and a release, so each Key step is one tap.
                HeadlessPushKey(s.key, true);
                HeadlessPushKey(s.key, false);
            }
        }
        PumpWindowMessages();
        std::string text;
        ASSERT_EQ(GetTextInputString(h, text), 0);
        EXPECT_EQ(text, Sj(c.text)) << c.what;
        EXPECT_EQ(GetTextInputState(h), c.state) << c.what;
    }
}

// Activating b moves typing to it, so "い" must not reach a. Deleting the active field also turns
// typing off, and every call with the deleted handle returns -1.
TEST_F(TextInput, OnlyTheActiveInputTakesTextAndBadHandlesAreRefused) {
    int a = CreateTextInput(12, 1), b = CreateTextInput(12, 1);
    ASSERT_EQ(ActivateTextInput(a), 0);
    EXPECT_TRUE(GetHeadlessWindowState().typing);
    HeadlessPushTextCommit("あ");
    PumpWindowMessages();
    ASSERT_EQ(ActivateTextInput(b), 0);
    HeadlessPushTextCommit("い");
    PumpWindowMessages();
    std::string ta, tb;
    GetTextInputString(a, ta);
    GetTextInputString(b, tb);
    EXPECT_EQ(ta, Sj("あ"));
    EXPECT_EQ(tb, Sj("い"));
    ASSERT_EQ(DeleteTextInput(b), 0);
    EXPECT_FALSE(GetHeadlessWindowState().typing);  // the IME goes off with it
    EXPECT_EQ(GetTextInputState(b), -1);
    EXPECT_EQ(GetTextInputString(b, tb), -1);
    EXPECT_EQ(DrawTextInput(0, 0, b), -1);
    EXPECT_EQ(ActivateTextInput(b), -1);
    EXPECT_EQ(DeleteTextInput(b), -1);
    EXPECT_EQ(CreateTextInput(0, 1), -1);
    // c is created after b was deleted, yet must get a different number.
    int c = CreateTextInput(4, 0);
    EXPECT_NE(c, b);  // a handle is never handed out twice
    DeleteAllTextInputs();
    EXPECT_EQ(GetTextInputState(a), -1);
}

TEST_F(TextInput, DrawsTextCompositionAndTheImeLabel) {
    int h = CreateTextInput(12, 1);
    ActivateTextInput(h);
    ClearBackBuffer();
    // Nothing has been composed yet, so no label is drawn.
    DrawImeModeLabel(10, 10);
    EXPECT_EQ(CountChangedPixels(), 0u);  // not composing: no label
    HeadlessPushComposition("なま");
    PumpWindowMessages();
    EXPECT_EQ(GetTextInputComposition(), "なま");
    DrawImeModeLabel(10, 10);
    const std::size_t label = CountChangedPixels();
    // The thresholds are lower bounds that only tell "something was drawn" from "nothing".
    EXPECT_GT(label, 20u);
    ClearBackBuffer();
    DrawTextInput(20, 100, h);
    const std::size_t composing = CountChangedPixels();
    EXPECT_GT(composing, 40u);
    // The IME's candidate window is told where the field is.
    EXPECT_EQ(GetHeadlessWindowState().textAreaX, 20);
    EXPECT_EQ(GetHeadlessWindowState().textAreaY, 100);
    // An empty composition ends the open one before the commit arrives.
    HeadlessPushComposition("");
    HeadlessPushTextCommit("名前");
    PumpWindowMessages();
    ClearBackBuffer();
    DrawTextInput(20, 100, h);
    EXPECT_GT(CountChangedPixels(), 40u);
    // Drawing at the edge clips instead of writing outside the back buffer.
    DrawTextInput(310, 235, h);
    // Off-screen draws only have to stay inside the buffer.
    DrawTextInput(-50, -10, h);
    ClearBackBuffer();
    // Positions near INT_MAX and INT_MIN must not wrap around into the visible area while the
    // text's extent is added: both calls succeed, and the cleared buffer stays black.
    EXPECT_EQ(DrawTextInput(INT_MAX - 5, INT_MAX - 5, h), 0);
    EXPECT_EQ(DrawTextInput(INT_MIN, INT_MIN, h), 0);
    EXPECT_EQ(CountChangedPixels(), 0u);
}
