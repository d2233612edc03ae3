/*
 * Keeps Shift-JIS text fields in a handle table, with at most one of them active for typing. The
 * backend's text events reach the active field through TextInputOnCommit, TextInputOnComposition
 * and TextInputOnKey. The IME text still being composed is held as UTF-8 in one shared string, and
 * keys are ignored while it is not empty. DrawTextInput paints the committed text, the underlined
 * composition and a caret straight into the back buffer, and tells the backend where the candidate
 * window belongs. Enter finishes a field and Escape cancels it when allowed; both end typing.
 */
#include "kit/text_input.h"

#include <algorithm>

#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/default_font.h"
#include "kit/handles.h"
#include "kit/sjis.h"
#include "kit/system.h"
#include "kit/window_backend.h"

namespace kit {

namespace {

constexpr int kTextPixelSize = 20;
constexpr std::uint32_t kTextColor = 0xFFFFFF;
// CreateTextInput caps each field at this, so a request of 10000 bytes becomes 4096.
constexpr int kMaxBytesLimit = 4096;

struct TextInput {
    std::string text;  // Shift-JIS
    int maxBytes = 0;
    bool escapeCancels = false;
    int state = kTextInputTyping;
};

HandleTable<TextInput> g_inputs;
// A value of -1 means no field is active.
int g_active = -1;
std::string g_composition;  // UTF-8
// The field position last sent to the backend; -1 makes the next draw of the active field send it
// again.
int g_areaX = -1, g_areaY = -1;

CachedFont& InputFont() {
    static CachedFont font("IPAGothic");
    font.SetPixelSize(kTextPixelSize);
    return font;
}

TextInput* Active() { return g_inputs.Get(g_active); }

void StopTyping() {
    g_active = -1;
    g_composition.clear();
    g_areaX = g_areaY = -1;
    // The backend is called only once the kit is initialized, so fields can be cleared before or
    // after it.
    if (IsKitInitialized()) ActiveBackend().SetTextInputArea(false, 0, 0, 0, 0);
}

// Removes the last whole Shift-JIS character.
void RemoveLastChar(std::string& text) {
    // Walking whole characters makes the erase start at the first byte of the last one; on empty
    // text, last stays 0 and nothing is erased.
    std::size_t pos = 0, last = 0;
    while (pos < text.size()) {
        last = pos;
        pos = NextSjisChar(text, pos);
    }
    text.erase(last);
}

// The fields write the back buffer themselves: a kept draw list goes first.
BackBufferView Target() {
    FlushDrawList();
    return GetBackBuffer();
}

}  // namespace

int CreateTextInput(int maxBytes, int escapeCancels) {
    // A limit of zero or less gives -1 and creates no field.
    if (maxBytes <= 0) return -1;
    TextInput input;
    input.maxBytes = std::min(maxBytes, kMaxBytesLimit);
    input.escapeCancels = escapeCancels != 0;
    return g_inputs.Add(std::move(input));
}

int ActivateTextInput(int handle) {
    if (handle == -1) {
        StopTyping();
        return 0;
    }
    TextInput* input = g_inputs.Get(handle);
    if (!input) return -1;
    input->state = kTextInputTyping;
    // Reactivating the same field keeps its composition; switching fields drops it.
    if (g_active != handle) g_composition.clear();
    g_active = handle;
    // A 1x1 area at the origin stands until DrawTextInput reports where the field is drawn.
    if (IsKitInitialized()) ActiveBackend().SetTextInputArea(true, 0, 0, 1, 1);
    return 0;
}

int GetTextInputState(int handle) {
    TextInput* input = g_inputs.Get(handle);
    return input ? input->state : -1;
}

int GetTextInputString(int handle, std::string& sjisText) {
    TextInput* input = g_inputs.Get(handle);
    if (!input) return -1;
    sjisText = input->text;
    return 0;
}

int DrawTextInput(int x, int y, int handle) {
    TextInput* input = g_inputs.Get(handle);
    if (!input) return -1;
    if (!IsDrawableTextPosition(x, y)) return 0;
    CachedFont& font = InputFont();
    BackBufferView bb = Target();
    PixelTarget t{bb.pixels, bb.width, bb.height, bb.pitch};
    // The pen moves past the committed text by the advance that DrawCodePoints returns, so the
    // composition and caret follow it.
    int pen = x + DrawCodePoints(font, t, x, y, SjisToCodePoints(input->text), kTextColor);
    const int lineHeight = std::max(font.LineHeight(), kTextPixelSize);
    if (handle == g_active) {
        if (!g_composition.empty()) {
            const int start = pen;
            pen += DrawCodePoints(font, t, pen, y, DecodeUtf8(g_composition), kTextColor);
            // The composition is underlined on the bottom row of the line, clipped to the back
            // buffer.
            const int uy = y + lineHeight - 1;
            if (uy >= 0 && uy < bb.height)
                for (int px = std::max(start, 0); px < std::min(pen, bb.width); ++px)
                    bb.pixels[static_cast<std::ptrdiff_t>(uy) * bb.pitch + px] = 0xFF000000u | kTextColor;
        }
        // Caret.
        if (pen >= 0 && pen < bb.width)
            for (int py = std::max(y, 0); py < std::min(y + lineHeight, bb.height); ++py)
                bb.pixels[static_cast<std::ptrdiff_t>(py) * bb.pitch + pen] = 0xFF000000u | kTextColor;
        // The IME's candidate window opens next to the field.
        if ((x != g_areaX || y != g_areaY) && IsKitInitialized()) {
            g_areaX = x;
            g_areaY = y;
            int wx = 0, wy = 0, wx2 = 0, wy2 = 0;
            BackBufferToWindow(CurrentWindowLayout(), x, y, &wx, &wy);
            // The candidate area spans 200 back-buffer pixels by one line, converted to window
            // coordinates; the max keeps its size at least 1x1.
            BackBufferToWindow(CurrentWindowLayout(), x + 200, y + lineHeight, &wx2, &wy2);
            ActiveBackend().SetTextInputArea(true, wx, wy, std::max(wx2 - wx, 1), std::max(wy2 - wy, 1));
        }
    }
    NoteBackBufferChanged();
    return 0;
}

int DrawImeModeLabel(int x, int y) {
    // The label is drawn only while something is being composed.
    if (g_active < 0 || g_composition.empty()) return 0;
    BackBufferView bb = Target();
    DrawCodePoints(InputFont(), {bb.pixels, bb.width, bb.height, bb.pitch}, x, y, U"あ", kTextColor);
    NoteBackBufferChanged();
    return 0;
}

int DeleteTextInput(int handle) {
    if (!g_inputs.Remove(handle)) return -1;
    if (handle == g_active) StopTyping();
    return 0;
}

int DeleteAllTextInputs() {
    g_inputs.Clear();
    if (g_active != -1) StopTyping();
    return 0;
}

std::string GetTextInputComposition() { return g_composition; }

void TextInputOnCommit(const std::string& utf8) {
    TextInput* input = Active();
    g_composition.clear();
    if (!input || input->state != kTextInputTyping) return;
    bool dropped = false;
    for (char32_t c : DecodeUtf8(utf8)) {
        // Newlines, tabs and other control characters in a commit are skipped.
        if (c < 0x20 || c == 0x7F) continue;  // control characters are keys, not text
        std::string one;
        // Encode the one character back to UTF-8 and convert it alone, so a
        // character that code page 932 lacks drops only itself.
        char buf[4];
        int n = 0;
        // Trace for U+3042: 0x3042 >> 12 gives E3, (0x3042 >> 6) & 0x3F gives 81, and 0x3042 &
        // 0x3F gives 82.
        if (c < 0x80) buf[n++] = static_cast<char>(c);
        else if (c < 0x800) {
            buf[n++] = static_cast<char>(0xC0 | (c >> 6));
            buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            buf[n++] = static_cast<char>(0xE0 | (c >> 12));
            buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            buf[n++] = static_cast<char>(0xF0 | (c >> 18));
            buf[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        if (!Utf8ToCp932(std::string_view(buf, static_cast<std::size_t>(n)), one) || one.empty()) {
            dropped = true;
            continue;
        }
        // The first character that does not fit ends the commit, and everything after it is lost
        // too; with maxBytes 4, "ab" plus one two-byte character fills the field exactly.
        if (input->text.size() + one.size() > static_cast<std::size_t>(input->maxBytes)) break;
        input->text += one;
    }
    // The message is logged once per commit, however many characters were dropped.
    if (dropped) LogToStderr(Sj("kit: Shift-JIS にない文字は入力できません"));
}

void TextInputOnComposition(const std::string& utf8, int) {
    if (!Active()) return;
    // The second argument is ignored; the composition is replaced whole each time.
    g_composition = utf8;
}

void TextInputOnKey(int scanCode) {
    TextInput* input = Active();
    // While the IME is composing, Backspace and Enter belong to it and must not edit or finish the
    // field.
    if (!input || input->state != kTextInputTyping || !g_composition.empty()) return;
    switch (scanCode) {
    case 0x0E: RemoveLastChar(input->text); break;  // Backspace
    case 0x1C:
    case 0x9C:  // Enter, keypad Enter
        input->state = kTextInputFinished;
        StopTyping();
        break;
    case 0x01:  // Escape
        // Without escapeCancels, Escape leaves the field typing.
        if (input->escapeCancels) {
            input->state = kTextInputCancelled;
            StopTyping();
        }
        break;
    default: break;
    }
}

void ResetTextInputs() { DeleteAllTextInputs(); }

}  // namespace kit
