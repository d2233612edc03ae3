// The message window: text lines laid out on a grid of half-width columns
// (wrapping, line-start rules, hanging indent, enlarged glyphs, ruby), inline
// tags that play sounds and change the scene as the reveal reaches them, the
// per-frame reveal with its glyph effects, the speaker name, the auto wait,
// and the backlog entry written when a page is cleared.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

inline constexpr int kGlyphEntryCount = 2000;
inline constexpr int kInlineCommandSlotCount = 20;  // slot 0 is never used
inline constexpr int kBacklogMaximum = 300;
inline constexpr int kBacklogTrimCount = 50;

// `GlyphKind`: 0 own picture, 1 control entry, k >= 2 shared hiragana
// graph of character 0x829F + (k - 2).
inline constexpr int kGlyphOwnPicture = 0;
inline constexpr int kGlyphControl = 1;
inline constexpr int kGlyphFirstHiragana = 2;

// `ControlCode` of a control entry; 1 to 19 run the inline command of that slot.
enum ControlCode : int {
    kControlWaitVoiceOrTimer = 100,  // [U]
    kControlWaitVoice = 101,         // [U CV]
    kControlWaitSe = 102,            // [U SE]
    kControlStopSe = 103,            // [SEOFF]
    kControlNewPage = 104,           // [P]
    kControlClickWait = 105,         // [=]
    kControlDelay = 106,             // [W n]
    kControlManpuWait = 107,         // a fired [MANP]
    kControlPause = 108,             // [|]
};

// `InlineCommand` kinds.
enum InlineCommandKind : int {
    kInlineSprite = 1,
    kInlineVoice = 2,
    kInlineSe = 3,
    kInlineFace = 4,
    kInlineBackground = 5,
    kInlineFlash = 6,
    kInlineShake = 7,
    kInlineName = 8,
    kInlineManpu = 9,
};

struct GlyphEntry {
    int softImage = -1;
    int graph = -1;
    std::uint32_t colour = 0;  // 0x00RRGGBB
    int x = 0;                 // inside the text area
    int y = 0;
    int line = 0;              // line + 1; 0 for enlarged and ruby glyphs
    int kind = kGlyphOwnPicture;
    int size = 0;              // enlarged and ruby glyphs
    // Glyph: above 255 hidden, 255 to 1 appearing, 0 shown. Control entry:
    // the remaining delay, above 0 while pending.
    int counter = 0;
    int effect = 0;            // `RevealEffect`; 0 the default of EngineState word 23
    int step = 0;
    int code = 0;              // `ControlCode`
    // A glyph drawn from the atlas shares its picture with every glyph of the
    // same character: the slot of that picture in the glyph cache, or -1
    // when the entry owns its picture (enlarged and ruby glyphs).
    int cacheSlot = -1;
};

struct InlineCommand {
    int kind = 0;
    int first = 0;
    int second = 0;
    std::string text;
};

struct MessageState {
    int column = 0;              // half-width units
    int line = 0;
    int textPosition = 0;        // 1-based byte position in the text being laid out
    int overflow = 0;
    int cumulativeDelay = 0;
    int currentStep = 0;
    int effectForNewGlyphs = 0;
    int speedOverride = 0;
    int sizeMode = 0;
    std::uint32_t colour = 0xFFFFFF;
    // The read or unread colour the page's text began in; a colour tag
    // changes only `colour`, so this is what the page is laid out in again.
    std::uint32_t lineColour = 0xFFFFFF;
    int inlineCommandCount = 0;
    int firstDrawn = 0;
    int glyphCount = 0;
    int inlineVoiceTimer = 0;    // ms; only U tags count it down
    int accumulatedAutoLength = 0;
    std::string pendingText;     // set by the text line, taken by StartMessage
    std::array<GlyphEntry, kGlyphEntryCount> glyphs{};
    std::array<InlineCommand, kInlineCommandSlotCount> commands{};
};
MessageState& GetMessageState();

// `MessageLines`: the text lines of the page on screen, in order.
std::vector<std::string>& GetMessageLines();

// `BacklogLists`: one string per read message in each list, oldest first,
// kept in step.
struct BacklogLists {
    std::vector<std::string> text;
    std::vector<std::string> scene;
    std::vector<std::string> voice;
    std::vector<std::string> sprites;
    // The face shown beside the message ("" none), so that the scene
    // backlog shows the page with its face and the room the face took. It
    // may be shorter than the others (a save made without it): a missing
    // entry is no face.
    std::vector<std::string> face;
};
BacklogLists& GetBacklogLists();
// The speaker part and the voice part of the entry being collected.
std::string& GetBacklogSpeaker();
std::string& GetBacklogVoices();
// `LastSpriteLine`: the source line of the last SPR command.
std::int32_t& GetLastSpriteLine();
// `RevealSpeed`: 0 to 255; 255 shows the whole message at once.
std::int32_t& GetRevealSpeed();

// `CreateMessageLists`: empty message lines and backlog lists.
void CreateMessageLists();

void StartMessage();
std::string ExpandNamePlaceholders(std::string_view text);
void SetSpeakerName(std::string_view name, std::int32_t colour);
void ClearMessage();
void DrawMessageGlyphs(int windowAlpha);
void LayoutStoredText(std::uint32_t colour, const std::vector<std::string>& lines);
void ComputeAutoWait(int length);
void SkipPendingControlDelay();
void FinishGlyphReveal();
void FinishGlyphRevealIfShowing();

// Layout steps, public for the layout's own users and tests.
void ProcessMessageTag(std::string_view tag);
void AddGlyph(int code, std::uint32_t colour, int x, int speed, int y);
void AddSizedGlyph(int code, std::uint32_t colour, int x, int size, int y);
void AddControlEntry(int code);
void AddRubyText(std::string_view text);
void NewMessageLine();
int GetKinsokuClass(int code);
// The class of the character that begins at pos (0 past the end).
int GetKinsokuClassAt(std::string_view text, std::size_t pos);
// The automatic line breaks the wrap pass inserts ("\n" escapes).
std::string InsertAutomaticWraps(std::string_view text);

// Frees the shared glyph pictures no entry uses and makes the others be
// filled again from the atlas; after the atlas was rebuilt.
void ForgetGlyphCache();

// The window image, name plate and name box graphs from their soft images.
void CreateMessageWindowGraphs();
// The graph of every glyph entry below the glyph count that has a soft image.
void CreateGlyphGraphs();

// One step of the window fade, then the window, the glyphs, the face and
// the speaker name; true while the window is shown or fading.
bool DrawMessageWindow();

// The voice command in a game: the voice list of the backlog entry being
// collected becomes this name.
void SetBacklogVoice(std::string_view name);

}  // namespace tsuzuri
