/*
 * Lays out, reveals and draws the text of the message window, and keeps the backlog of finished
 * pages. StartMessage walks the newest stored line one character at a time. Bracketed tags become
 * control or inline-command entries, and characters become glyph entries placed on a column and
 * line grid under line-break rules. Each entry holds a countdown that DrawMessageGlyphs lowers on
 * every call, so characters fade in one after another and control entries hold the reveal until
 * their action ends. Atlas glyph pictures come from a cache keyed by character code, counted by
 * the entries using them and dropped when the font atlas changes; enlarged and ruby glyphs get
 * pictures of their own. ClearMessage frees the page and writes its joined, tag-stripped text into
 * parallel backlog lists, while LayoutStoredText lays a page out again fully shown.
 */
#include "presentation/message_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/configuration.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/background_layer.h"
#include "presentation/font_atlas.h"
#include "presentation/interface_parts.h"
#include "presentation/manpu.h"
#include "presentation/soft_image_helpers.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "script/command_arguments.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// The page being shown: its entry table, grid cursor (line, column) and reveal settings. Every
// function in this file shares it.
MessageState g_message;
// Text lines of the current page. StartMessage lays out only the last one, and ClearMessage joins
// them all into one backlog entry.
std::vector<std::string> g_messageLines;
BacklogLists g_backlog;
// Speaker and comma-separated voice names recorded with the next backlog entry. ClearMessage
// empties both after writing the entry.
std::string g_backlogSpeaker;
std::string g_backlogVoices;
// Appended after the sprite names of each backlog entry.
std::int32_t g_lastSpriteLine = 0;
// Reveal speed 0-255, used when neither skip mode nor an [S] override applies. At 255 StartMessage
// shows the window at once, and ClearMessage starts the next page with no delay.
std::int32_t g_revealSpeed = 180;
// One report per page when a table is full, not one per dropped entry.
bool g_glyphTableFullReported = false;
bool g_commandTableFullReported = false;

// Codes are lead byte x 256 + trail, as CharacterAt builds them. LayOutCharacter gives a line
// starting with one of these no hanging indent.
constexpr int kOpeningBrackets[] = {0x8175, 0x8177, 0x8169, 0x8179};  // 「 『 （ 【
constexpr int kFullWidthSpace = 0x8140;
// A full-width dollar followed by a full-width digit is a name placeholder. The digit's code minus
// kFullWidthZero picks the name.
constexpr int kFullWidthDollar = 0x8190;
constexpr int kFullWidthZero = 0x824F;

int Word(int n) { return GetEngineStateWord(n); }

// Config cell. When set, lines begin at column 2, except a line whose first character is an
// opening bracket and was not reached by wrapping.
bool HangingIndent() { return GetGameConfig().Cell(kCellHangingIndent) != 0; }

// The character at pos: its code (one byte, or lead x 256 + trail) and length.
struct Character {
    int code = 0;
    std::size_t length = 0;
};
// A length of 0 (end of text, or a byte SjisCharLength gives no length) returns code 0 and length
// 0. Example: bytes 0x82 0xA0 give code 0x82A0 and length 2.
Character CharacterAt(std::string_view text, std::size_t pos) {
    const std::size_t length = kit::SjisCharLength(text, pos);
    if (length == 0) return {};
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    return {length == 2 ? byte(pos) * 256 + byte(pos + 1) : byte(pos), length};
}

bool IsOpeningBracket(int code) {
    return std::find(std::begin(kOpeningBrackets), std::end(kOpeningBrackets), code) != std::end(kOpeningBrackets);
}

// Text starts right of the face picture: its width is added to every glyph's x.
int FaceTextOffset() { return GetFaceImage().width; }

int MessageFontSize() { return GetConfigurationState().fontSettings.size; }

// The flag is cleared by FreeAllEntries, so each page reports a full table at most once.
void ReportTableFull(bool& reported, const char* what) {
    if (reported) return;
    reported = true;
    ReportScriptMessage(kScriptError, std::string("MESSAGE: ") + what);
}

// A free entry at the end of the table, or nullptr (reported) when it is full.
GlyphEntry* TakeEntry() {
    MessageState& m = g_message;
    // AddInlineCommand checks the same bound before taking a command slot, so that no slot is
    // filled without an entry pointing at it.
    if (m.glyphCount >= kGlyphEntryCount) {
        ReportTableFull(g_glyphTableFullReported, "more than 2000 glyphs on one page; the rest is not shown");
        return nullptr;
    }
    // The entry is reset to its defaults, so no field from an earlier page remains.
    GlyphEntry& e = m.glyphs[m.glyphCount++];
    e = GlyphEntry{};
    return &e;
}

// Pictures of atlas glyphs, one per character, kept across pages: making a
// picture for every glyph of every page costs far more than the layout.
struct CachedGlyph {
    int code = -1;     // -1: stale (the atlas changed), freed when unused
    int softImage = -1;
    int graph = -1;
    int users = 0;     // entries of the page drawing it
    std::uint64_t lastUse = 0;
};
// Once the cache holds this many slots, a new character reuses the unused slot with the oldest
// lastUse. While every slot has users, the vector still grows.
constexpr std::size_t kGlyphCacheLimit = 1024;
std::vector<CachedGlyph> g_glyphCache;
std::unordered_map<int, int> g_glyphCacheSlots;  // code -> slot
// Rises on every take. A slot's lastUse is compared against it to find the slot unused for
// longest.
std::uint64_t g_glyphCacheClock = 0;
// The atlas the cached pictures were filled from.
const std::uint8_t* g_cachedAtlasCells = nullptr;
int g_cachedAtlasCellWidth = 0;
int g_cachedAtlasCellHeight = 0;

// Leaves the slot with code -1 and no users. The caller erases the map entry when it needs to.
void FreeCachedGlyph(CachedGlyph& g) {
    if (g.graph >= 0) kit::DeleteGraphHandle(g.graph);
    if (g.softImage >= 0) kit::DeleteSoftImageHandle(g.softImage);
    g = CachedGlyph{};
}

void FreeEntryPictures(GlyphEntry& e) {
    // A cached picture is released only by its last user, and only when it is marked stale; fresh
    // ones stay for later pages. Pictures of the entry's own (sized glyphs) are deleted at once.
    if (e.cacheSlot >= 0 && static_cast<std::size_t>(e.cacheSlot) < g_glyphCache.size()) {
        CachedGlyph& g = g_glyphCache[static_cast<std::size_t>(e.cacheSlot)];
        if (g.users > 0) --g.users;
        if (g.users == 0 && g.code == -1) FreeCachedGlyph(g);
    } else {
        if (e.graph >= 0) kit::DeleteGraphHandle(e.graph);
        if (e.softImage >= 0) kit::DeleteSoftImageHandle(e.softImage);
    }
    e.cacheSlot = -1;
    e.graph = -1;
    e.softImage = -1;
}

// A soft image of width x height from a body map (grey) and an outline map
// (alpha), and its graph.
void MakeGlyphPicture(GlyphEntry& e, const std::uint8_t* body, const std::uint8_t* outline, int width, int height) {
    e.softImage = kit::CreateArgbSoftImage(width, height);
    // If the soft image cannot be made, no graph is made either.
    if (e.softImage < 0) return;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = kit::GetSoftImageRow(e.softImage, y);
        if (row == nullptr) continue;
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            // The outline value becomes the alpha and the body value is copied to all three colour
            // channels. Example: body 0x80 and outline 0xFF give 0xFF808080.
            row[x] = (static_cast<std::uint32_t>(outline[i]) << 24) | (body[i] * 0x010101u);
        }
    }
    e.graph = kit::ConvertSoftImageToGraph(e.softImage);
}

// The shared picture of an atlas cell for the entry, made when the
// character has none yet.
void TakeCachedGlyph(GlyphEntry& e, int code, int cell) {
    const FontAtlas& atlas = GetFontAtlas();
    // A different cell buffer or cell size means the atlas was rebuilt. Every cached picture is
    // dropped (ones in use are marked stale) before this code is looked up.
    if (atlas.cells.data() != g_cachedAtlasCells || atlas.cellWidth != g_cachedAtlasCellWidth ||
        atlas.cellHeight != g_cachedAtlasCellHeight) {
        ForgetGlyphCache();
        g_cachedAtlasCells = atlas.cells.data();
        g_cachedAtlasCellWidth = atlas.cellWidth;
        g_cachedAtlasCellHeight = atlas.cellHeight;
    }
    int slot = -1;
    // Cache hit: the existing picture is shared.
    if (const auto it = g_glyphCacheSlots.find(code); it != g_glyphCacheSlots.end()) {
        slot = it->second;
    } else {
        // A free slot, else the picture unused for longest when the cache is full.
        std::size_t best = g_glyphCache.size();
        for (std::size_t i = 0; i < g_glyphCache.size(); ++i) {
            const CachedGlyph& g = g_glyphCache[i];
            // A slot with neither picture nor users is taken at once. Otherwise, once the cache
            // has reached its limit, the unused slot with the smallest lastUse wins.
            if (g.softImage < 0 && g.users == 0) {
                best = i;
                break;
            }
            if (g_glyphCache.size() >= kGlyphCacheLimit && g.users == 0 &&
                (best == g_glyphCache.size() || g.lastUse < g_glyphCache[best].lastUse))
                best = i;
        }
        // No slot was chosen, so a new one is appended.
        if (best == g_glyphCache.size()) g_glyphCache.emplace_back();
        CachedGlyph& g = g_glyphCache[best];
        // The old character's map entry goes before the slot is reused, so the map never leads to
        // another character's picture.
        if (g.code >= 0) g_glyphCacheSlots.erase(g.code);
        FreeCachedGlyph(g);
        // The picture is built in a scratch entry so MakeGlyphPicture can be reused, then moved
        // into the slot. EnsureFontAtlasCell is called before the cell's maps are read.
        GlyphEntry picture;
        EnsureFontAtlasCell(code);
        MakeGlyphPicture(picture, atlas.Body(cell), atlas.Outline(cell), atlas.cellWidth, atlas.cellHeight);
        g.code = code;
        g.softImage = picture.softImage;
        g.graph = picture.graph;
        slot = static_cast<int>(best);
        g_glyphCacheSlots[code] = slot;
    }
    CachedGlyph& g = g_glyphCache[static_cast<std::size_t>(slot)];
    // Each entry that takes the picture counts as one user until FreeEntryPictures releases it.
    ++g.users;
    g.lastUse = ++g_glyphCacheClock;
    e.cacheSlot = slot;
    e.graph = g.graph;
}

// Steps 4 to 10 of the layout: one character placed on the grid.
void LayOutCharacter(int code, std::size_t length, bool isLast, int nextCode, std::size_t bytesAfter, int speed,
                     std::uint32_t colour) {
    MessageState& m = g_message;
    // The grid counts half-width columns. A line holds twice kCharactersPerLine columns, and a
    // double-byte character takes two.
    const int width = 2 * Word(es::kCharactersPerLine);
    const bool forbidden = GetKinsokuClass(code) != 0;
    // A character that may not begin a line, when it is the text's last, may go up to two columns
    // past the end instead of wrapping alone.
    const int allowance = isLast && forbidden ? 2 : 0;
    // Early wrap: a character that may begin a line, sitting at the last double column and
    // followed by one that may not, moves to the new line with it. Example: width 40, column 38.
    // bytesAfter >= 3 leaves out a follower that is itself the last character, since that one has
    // its own allowance.
    if (bytesAfter >= 3 && m.column == width - 2 && !forbidden && GetKinsokuClass(nextCode) != 0) NewMessageLine();
    // Normal wrap once the line is full. With a hanging indent the new line starts at column 2.
    if (m.column >= width + allowance) {
        NewMessageLine();
        if (HangingIndent()) m.column = 2;
    }
    if (HangingIndent() && m.column == 0 && !IsOpeningBracket(code)) m.column = 2;
    // x is the column times half the pitch plus the face width; y is the line times the line pitch
    // plus 12. Example: column 4 and pitch 24 give 48 plus the face width.
    const int x = m.column * Word(es::kTextPitchX) / 2 + FaceTextOffset();
    const int y = m.line * Word(es::kLinePitch) + 12;
    const int fontSize = MessageFontSize();
    // Size modes 1-3 draw an enlarged glyph raised by part of the font size, and take 1, 2 or 4
    // extra columns besides the character's own. An unknown mode places nothing but still advances
    // the column.
    switch (m.sizeMode) {
        case 0:
            AddGlyph(code, colour, x, speed, y);
            break;
        case 1:
            AddSizedGlyph(code, colour, x, fontSize * 5 / 3, y - fontSize * 2 / 3);
            m.column += 1;
            break;
        case 2:
            AddSizedGlyph(code, colour, x, fontSize * 2, y - fontSize * 3 / 2);
            m.column += 2;
            break;
        case 3:
            AddSizedGlyph(code, colour, x, fontSize * 3, y - fontSize * 5 / 2);
            m.column += 4;
            break;
        default:
            break;
    }
    m.column += length == 2 ? 2 : 1;
}

int GlyphSpeed() {
    const MessageState& m = g_message;
    // Skip mode forces 255 (no delay), but a nonzero [S] override wins over both.
    int speed = GetSkipState().skipMode != 0 ? 255 : g_revealSpeed;
    if (m.speedOverride != 0) speed = m.speedOverride;
    return speed;
}

// A tag starting after the '[' at open: the tag goes to ProcessMessageTag and
// the position after ']' is returned; without a ']' the character after '['
// is passed over with it.
std::size_t LayOutTag(std::string_view text, std::size_t afterOpen) {
    // A '[' at the end of the text has nothing after it to read.
    if (afterOpen >= text.size()) return afterOpen;
    // The search for ']' starts after the first character, so that character is never taken as the
    // close. Example: "[]]" gives the tag "]".
    const std::size_t firstEnd = kit::NextSjisChar(text, afterOpen);
    const std::size_t close = kit::FindSjisChar(text, ']', firstEnd);
    // Without a ']', the first character is passed over and the rest is laid out as text.
    if (close == std::string_view::npos) return firstEnd;
    ProcessMessageTag(text.substr(afterOpen, close - afterOpen));
    return close + 1;
}

bool IsLineBreakEscape(std::string_view text, std::size_t afterBackslash) {
    return afterBackslash < text.size() && (text[afterBackslash] == 'n' || text[afterBackslash] == 'N');
}

void AddInlineCommand(int kind, std::string text, int first, int second) {
    MessageState& m = g_message;
    // Slot 0 is never used. Codes 1 to kInlineCommandSlotCount-1 in a control entry mark inline
    // commands, and RunControlAction tells them from other control codes by that range.
    if (m.inlineCommandCount >= kInlineCommandSlotCount - 1) {
        ReportTableFull(g_commandTableFullReported, "more than 19 inline commands on one page; the rest is dropped");
        return;
    }
    if (m.glyphCount >= kGlyphEntryCount) {
        ReportTableFull(g_glyphTableFullReported, "more than 2000 glyphs on one page; the rest is not shown");
        return;
    }
    // The entry's code is the command's slot number.
    const int slot = ++m.inlineCommandCount;
    m.commands[slot] = InlineCommand{kind, first, second, std::move(text)};
    AddControlEntry(slot);
}

// Runs the inline command of a slot; false when the entry keeps waiting.
bool RunInlineCommand(GlyphEntry& e) {
    const InlineCommand& c = g_message.commands[e.code];
    switch (c.kind) {
        case kInlineSprite:
            // Only names in range are stored, but ShowSprites runs with the second value either
            // way.
            if (c.first >= 0 && c.first < kSceneSpriteNameCount) GetSceneNames().sprites[c.first] = c.text;
            ShowSprites(c.second);
            return true;
        case kInlineVoice:
            // When the voice starts (PlayVoice gives 0) outside skip mode, a timer of 1000 is set.
            // A later [U] lowers it by 16 per call, ending on the 63rd call.
            if (GetSkipState().skipMode == 0 && PlayVoice(c.text) == 0) g_message.inlineVoiceTimer = 1000;
            return true;
        case kInlineSe:
            PlayMultiSe(c.text);
            return true;
        case kInlineFace:
            SetFace(c.text, c.first);
            return true;
        case kInlineBackground:
            SetBackground(c.text, c.first);
            return true;
        case kInlineName:
            SetSpeakerName(c.text, -1);
            return true;
        case kInlineManpu:
            // The entry turns into a MANP wait and returns false, so the reveal holds until
            // manpuWaitMode is 0.
            LoadManpu(c.text, c.first, 0);
            e.code = kControlManpuWait;
            return false;
        default:  // FLASH and SHAKE take their slot and pause, and do nothing more
            return true;
    }
}

// The action of a control entry reached at index; false keeps it waiting.
bool RunControlAction(int index) {
    MessageState& m = g_message;
    GlyphEntry& e = m.glyphs[index];
    ModeWords& modes = GetModeWords();
    // Codes in the inline-command range run that slot's command; every other code is handled by
    // the switch.
    if (e.code >= 1 && e.code < kInlineCommandSlotCount) return RunInlineCommand(e);
    switch (e.code) {
        case kControlWaitVoiceOrTimer:
            // [U] waits on the inline voice timer when it is running, else on both the voice and
            // the sound effect ending. Example: a timer of 40 goes to 24, then 8, and ends on the
            // third call.
            if (m.inlineVoiceTimer > 0) {
                m.inlineVoiceTimer -= 16;
                if (m.inlineVoiceTimer >= 1) return false;
                m.inlineVoiceTimer = 0;
                return true;
            }
            return !IsVoicePlaying() && !IsSePlaying();
        case kControlWaitVoice:
            return !IsVoicePlaying();
        case kControlWaitSe:
            return !IsSePlaying();
        case kControlStopSe:
            StopSeOneShot();
            return true;
        case kControlNewPage:
            // Entries before the page break are no longer drawn, and the speaker name is hidden.
            m.firstDrawn = index + 1;
            modes.speakerNameShown = 0;
            return true;
        case kControlClickWait:
            // Two-phase wait. The first call sets inlineClickWait to 1 and holds; once it reads 2,
            // the wait clears it and the reveal goes on.
            if (modes.inlineClickWait == 2) {
                modes.inlineClickWait = 0;
                return true;
            }
            modes.inlineClickWait = 1;
            return false;
        case kControlManpuWait:
            return modes.manpuWaitMode == 0;
        default:
            return true;
    }
}

void DrawGlyph(const GlyphEntry& e, int counter, int windowAlpha) {
    // Kinds from kGlyphFirstHiragana up use the shared hiragana graphs; other kinds use their own
    // graph or the cached one.
    const int graph = e.kind >= kGlyphFirstHiragana ? GetHiraganaGlyphs().graphs[e.kind - kGlyphFirstHiragana]
                                                    : e.graph;
    // counter falls from 255 to 0 as the glyph appears, and level scales the window alpha by the
    // part shown. Example: alpha 200 and counter 51 give 160.
    const int level = windowAlpha * (255 - counter) / 255;
    if (graph < 0 || level <= 0) return;
    const EngineRuntime& rt = GetEngineRuntime();
    const int x = rt.letterboxX + Word(es::kTextWindowX) + Word(es::kTextOffsetX) + e.x;
    const int top = rt.letterboxY + Word(es::kTextWindowY) + Word(es::kTextOffsetY);
    const int y = g_message.overflow != 0 && e.line > 0 ? top + (e.line - 1) * (Word(es::kLinePitch) - 8) + 4
                                                       : top + e.y;
    // Effect 0 in the entry means the default reveal effect word.
    const int effect = e.effect != 0 ? e.effect : Word(es::kDefaultRevealEffect);
    const FontAtlas& atlas = GetFontAtlas();
    const int w = atlas.cellWidth;
    const int h = atlas.cellHeight;
    // The entry colour's three bytes become the draw brightness for red, green and blue.
    kit::SetDrawBrightness((e.colour >> 16) & 0xFF, (e.colour >> 8) & 0xFF, e.colour & 0xFF);
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, level);
    switch (effect) {
        case 0:
            kit::DrawGraphAt(x, y, graph, 1);
            break;
        case 1: {
            // Wipe from the top: the hidden rows shrink as counter falls. Example: h 24 and
            // counter 128 hide 12 rows.
            const int hidden = counter * h / 255;
            if (h - hidden > 0) kit::DrawGraphRect(x, y + hidden, 0, 0, w, h - hidden, graph, 1);
            break;
        }
        case 2: {
            // Same wipe from the left, in columns.
            const int hidden = counter * w / 255;
            if (w - hidden > 0) kit::DrawGraphRect(x, y, hidden, 0, w - hidden, h, graph, 1);
            break;
        }
        case 3:
        case 4:
        case 5:
        case 6: {
            // Effect 3 grows from nothing to full size; effects 4-6 shrink from (effect - 2) times
            // full size down to it. Example: effect 5 at counter 255 gives k = 765, three times
            // the cell.
            const int k = effect == 3 ? 255 - counter : (effect - 3) * counter + 255;
            const int halfW = (k * w / 255) / 2;
            const int halfH = (k * h / 255) / 2;
            const int cx = x + w / 2;
            const int cy = y + h / 2;
            if (halfW > 0 && halfH > 0) kit::DrawGraphStretched(cx - halfW, cy - halfH, cx + halfW, cy + halfH, graph, 1);
            break;
        }
        default:
            break;
    }
}

// "[cv name]" cut out of the text, its name added to the voice list. Only
// the tag written in lower case is listed: "[CV name]" plays its voice but
// stays out of the list (and is stripped with the other tags).
std::string CutInlineVoiceTags(std::string_view text, std::string& voices) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Without a ']', the rest of the text becomes the name and leaves the output.
        if (text.substr(pos, 4) == "[cv ") {
            const std::size_t close = kit::FindSjisChar(text, ']', pos + 4);
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            const std::string_view name = text.substr(pos + 4, end - (pos + 4));
            // Names are joined with commas. Example: "a" then "b" give "a,b".
            if (!voices.empty()) voices += ',';
            voices.append(name);
            pos = close == std::string_view::npos ? text.size() : close + 1;
            continue;
        }
        const std::size_t next = kit::NextSjisChar(text, pos);
        out.append(text.substr(pos, next - pos));
        pos = next;
    }
    return out;
}

// Double line feeds become one, "\n" escapes go, and every bracketed tag.
std::string StripForBacklog(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // Only a line feed right after one already kept is dropped, so a run of any length becomes
        // one.
        if (c == '\n' && !out.empty() && out.back() == '\n') {
            ++pos;
            continue;
        }
        if (c == '\\' && IsLineBreakEscape(text, pos + 1)) {
            pos += 2;
            continue;
        }
        // An unclosed '[' drops the rest of the text.
        if (c == '[') {
            const std::size_t close = kit::FindSjisChar(text, ']', pos + 1);
            pos = close == std::string_view::npos ? text.size() : close + 1;
            continue;
        }
        const std::size_t next = kit::NextSjisChar(text, pos);
        out.append(text.substr(pos, next - pos));
        pos = next;
    }
    return out;
}

std::string BacklogSceneText() {
    const std::string& background = GetSceneNames().background;
    // View state 0 records the background name alone; otherwise three more view words follow after
    // commas.
    if (Word(es::kBgViewState) == 0) return background;
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, ",%d,%d,%d", Word(es::kBgViewState + 1), Word(es::kBgViewState + 7),
                  Word(es::kBgViewState + 8));
    return background + numbers;
}

std::string BacklogSpritesText() {
    const int count = Word(es::kSpriteCount);
    if (count == 0) return "";
    // A negative count records one name; other counts are capped at the size of the name array.
    const int shown = count < 0 ? 1 : std::min(count, kSceneSpriteNameCount);
    std::string text;
    for (int i = 0; i < shown; ++i) text += (i == 0 ? "" : ",") + GetSceneNames().sprites[i];
    return text + "," + std::to_string(g_lastSpriteLine);
}

void WriteBacklogEntry() {
    const std::vector<std::string>& lines = g_messageLines;
    std::string joined = lines.empty() ? std::string() : lines[0];
    // Empty lines after the first are left out of the join.
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty()) joined += "\n" + lines[i];
    // Voice tags are cut first so their names reach the voice list before StripForBacklog removes
    // every tag.
    const std::string text = StripForBacklog(CutInlineVoiceTags(joined, g_backlogVoices));
    // A page with no visible text adds nothing to any backlog list.
    if (text.empty()) return;
    g_backlog.text.push_back(text);
    g_backlog.scene.push_back(BacklogSceneText());
    g_backlog.sprites.push_back(BacklogSpritesText());
    // Example: speaker "A" and voices "v1,v2" give "A,v1,v2".
    g_backlog.voice.push_back(g_backlogSpeaker + "," + g_backlogVoices);
    // Kept in step with the text even when a loaded game gave fewer faces.
    g_backlog.face.resize(g_backlog.text.size() - 1);
    g_backlog.face.push_back(GetFaceImage().shown != 0 ? GetSceneNames().face : std::string());
}

void TrimBacklog() {
    // Beyond kBacklogMaximum, each list loses kBacklogTrimCount of its oldest entries, or all of
    // them if it is shorter.
    if (g_backlog.text.size() <= static_cast<std::size_t>(kBacklogMaximum)) return;
    for (std::vector<std::string>* list :
         {&g_backlog.text, &g_backlog.scene, &g_backlog.voice, &g_backlog.sprites, &g_backlog.face}) {
        const std::size_t n = std::min<std::size_t>(kBacklogTrimCount, list->size());
        list->erase(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(n));
    }
}

// Frees every entry's pictures and empties its fields; codes stay when asked.
void FreeAllEntries(bool keepCodes) {
    MessageState& m = g_message;
    for (int i = 0; i < m.glyphCount; ++i) {
        GlyphEntry& e = m.glyphs[i];
        FreeEntryPictures(e);
        e.kind = 0;
        e.effect = 0;
        e.line = 0;
        // LayoutStoredText keeps the codes; ClearMessage clears them.
        if (!keepCodes) e.code = 0;
    }
    // Table-full reports are allowed again for the next page.
    g_glyphTableFullReported = false;
    g_commandTableFullReported = false;
}

}  // namespace

// Accessors through which other modules reach this file's state.
MessageState& GetMessageState() { return g_message; }
std::vector<std::string>& GetMessageLines() { return g_messageLines; }
BacklogLists& GetBacklogLists() { return g_backlog; }
std::string& GetBacklogSpeaker() { return g_backlogSpeaker; }
std::string& GetBacklogVoices() { return g_backlogVoices; }
std::int32_t& GetLastSpriteLine() { return g_lastSpriteLine; }
std::int32_t& GetRevealSpeed() { return g_revealSpeed; }

// Empties the page lines and every backlog list.
void CreateMessageLists() {
    g_messageLines.clear();
    g_backlog = BacklogLists{};
}

// 1 for characters that may not begin a line (the comments list them), 0 for all others. Codes are
// built as CharacterAt builds them.
int GetKinsokuClass(int code) {
    switch (code) {
        case 0x8141: case 0x8142: case 0x8176: case 0x8178: case 0x8145: case 0x8148: case 0x8149:  // 、。」』・？！
        case 0x815B: case 0x815C: case 0x8160: case 0x8163: case 0x817A: case 0x817C: case 0x8158:  // ー―～…】－々
        case 0x8340: case 0x8342: case 0x8344: case 0x8346: case 0x8348: case 0x8362:  // ァィゥェォッ
        case 0x8383: case 0x8385: case 0x8387: case 0x838E: case 0x8395: case 0x8396:  // ャュョヮヵヶ
        case 0x829F: case 0x82A1: case 0x82A3: case 0x82A5: case 0x82A7:               // ぁぃぅぇぉ
        case 0x82C1: case 0x82E1: case 0x82E3: case 0x82E5: case 0x82EC:               // っゃゅょゎ
            return 1;
        default:
            return 0;
    }
}

int GetKinsokuClassAt(std::string_view text, std::size_t pos) {
    // A position past the end gives 0.
    return pos < text.size() ? GetKinsokuClass(CharacterAt(text, pos).code) : 0;
}

std::string ExpandNamePlaceholders(std::string_view text) {
    // One pass from left to right: a name is copied as it stands, so a name
    // holding a placeholder is not expanded again.
    const auto& names = GetConfigurationState().playerNames;
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Character c = CharacterAt(text, pos);
        if (c.code == kFullWidthDollar) {
            // The dollar is double-byte, so its digit starts two bytes on, and the pair takes four
            // bytes. A digit outside the name count leaves the dollar as text.
            const Character digit = CharacterAt(text, pos + 2);
            if (digit.code >= kFullWidthZero && digit.code < kFullWidthZero + kPlayerNameCount) {
                out += names[digit.code - kFullWidthZero];
                pos += 4;
                continue;
            }
        } else if (c.code == '$' && pos + 1 < text.size() && text[pos + 1] >= '0' &&
                   text[pos + 1] < '0' + kPlayerNameCount) {
            out += names[text[pos + 1] - '0'];
            pos += 2;
            continue;
        }
        out.append(text.substr(pos, c.length));
        pos += c.length;
    }
    return out;
}

std::string InsertAutomaticWraps(std::string_view source) {
    std::string text(source);
    // Bytes are counted as half-width columns, as the layout does. start is the indent every line
    // after a break begins with.
    const int limit = 2 * Word(es::kCharactersPerLine);
    const int start = HangingIndent() ? 2 : 0;
    int width = start;
    std::size_t lineStart = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Character c = CharacterAt(text, pos);
        // Tags take no width; only [P] (in any case) restarts the count.
        if (c.code == '[') {
            const std::size_t close = kit::FindSjisChar(text, ']', pos + 1);
            const std::size_t end = close == std::string::npos ? text.size() : close + 1;
            // A page break starts the count afresh, indent included, as the
            // layout does.
            if (kit::EqualsSjisNoCase(std::string_view(text).substr(pos, end - pos), "[P]")) {
                width = start;
                lineStart = end;
            }
            pos = end;
            continue;
        }
        if (c.code == '\\' && IsLineBreakEscape(text, pos + 1)) {
            // The author's own break starts a new line for the count too.
            pos += 2;
            width = start;
            lineStart = pos;
            continue;
        }
        // Example: with limit 40, width 38 plus a double-byte character gives 40, which fits; the
        // next one makes 42 and breaks.
        width += static_cast<int>(c.length);
        if (width > limit) {
            std::size_t at = std::string::npos;
            // A character that may begin a line breaks before itself.
            if (GetKinsokuClass(c.code) == 0) {
                at = pos;
            } else {
                // The nearest earlier double-byte character of this line that
                // may start a line takes the forbidden one with it.
                for (std::size_t p = lineStart; p < pos; p = kit::NextSjisChar(text, p)) {
                    const Character before = CharacterAt(text, p);
                    if (before.length == 2 && GetKinsokuClass(before.code) == 0 && p > lineStart) at = p;
                }
            }
            // When no place is found, or the place is the line start, no break is made and the
            // line runs over.
            if (at != std::string::npos && at > lineStart) {
                // Inserts the two-character escape that StartMessage turns into NewMessageLine.
                // pos then points after it, so the moved characters are counted again on the new
                // line.
                text.insert(at, "\\n");
                pos = at + 2;
                lineStart = pos;
                width = start;
                continue;
            }
        }
        pos += c.length;
    }
    return text;
}

void NewMessageLine() {
    MessageState& m = g_message;
    ++m.line;
    m.column = 0;
    // Overflow is set when the line count reaches kMaximumLines, and DrawGlyph then packs the
    // lines tighter.
    if (m.line == Word(es::kMaximumLines)) m.overflow = 1;
}

void AddControlEntry(int code) {
    GlyphEntry* e = TakeEntry();
    if (e == nullptr) return;
    e->kind = kGlyphControl;
    e->code = code;
    // Counter 1 holds the reveal until this entry's turn. Its action runs on the first
    // DrawMessageGlyphs call that finds every earlier entry finished.
    e->counter = 1;
}

void AddGlyph(int code, std::uint32_t colour, int x, int speed, int y) {
    // Control bytes below 32 are not drawn.
    if (code < 32) return;
    const bool hiragana = code >= kFirstHiraganaCode && code < kFirstHiraganaCode + kHiraganaGlyphCount;
    const FontAtlas& atlas = GetFontAtlas();
    const int cell = FontAtlasCellIndex(code);
    // The atlas must hold the whole cell. A character that fails this and is not hiragana is
    // dropped with no entry.
    const bool inAtlas = cell >= 0 && atlas.bytesPerGlyph > 0 &&
                         (static_cast<std::size_t>(cell) + 1) * atlas.bytesPerGlyph <= atlas.cells.size();
    if (!hiragana && !inAtlas) return;
    GlyphEntry* e = TakeEntry();
    if (e == nullptr) return;
    MessageState& m = g_message;
    e->x = x;
    e->y = y;
    // line is 1-based here, so that 0 marks a sized glyph in DrawGlyph.
    e->line = m.line + 1;
    e->colour = colour & 0xFFFFFF;
    // A speed written outside 0-255 would make a step that never ends the reveal.
    const int v = std::clamp(speed, 0, 255);
    // Speed 255 shows the glyph at once: step 255 with no added delay. Otherwise each glyph starts
    // later. Example: speed 180 gives step 53 and 27 more delay; speed 0 gives step 8 and 87 more.
    if (v > 254) {
        e->step = 255;
    } else {
        e->step = v / 4 + 8;
        m.cumulativeDelay += (255 - v) / 3 + 2;
    }
    m.currentStep = e->step;
    // counter starts at the running delay total, so glyphs appear one after another.
    e->counter = m.cumulativeDelay;
    e->effect = m.effectForNewGlyphs;
    if (hiragana) {
        // The kind is taken from the code by a fixed offset. DrawGlyph maps kinds from
        // kGlyphFirstHiragana to the shared hiragana graphs.
        e->kind = code - 0x829D;
        return;
    }
    e->kind = kGlyphOwnPicture;
    TakeCachedGlyph(*e, code, cell);
}

void AddSizedGlyph(int code, std::uint32_t colour, int x, int size, int y) {
    // Size 0 would render into the atlas cell itself.
    if (code < 32 || size < 1) return;
    GlyphEntry* e = TakeEntry();
    if (e == nullptr) return;
    // RenderGlyph fills the shared enlarged-glyph buffer read below. The map sizes are checked
    // first; if they fail, the entry is kept but has no picture.
    RenderGlyph(code, size);
    const EnlargedGlyph& glyph = GetEnlargedGlyph();
    if (glyph.width > 0 && glyph.height > 0 &&
        glyph.body.size() >= static_cast<std::size_t>(glyph.width) * glyph.height &&
        glyph.outline.size() >= static_cast<std::size_t>(glyph.width) * glyph.height)
        MakeGlyphPicture(*e, glyph.body.data(), glyph.outline.data(), glyph.width, glyph.height);
    e->x = x;
    e->y = y;
    e->line = 0;
    e->colour = colour & 0xFFFFFF;
    e->size = size;
    // Starts from the current delay total without adding to it, and counts down by the shared step
    // like the glyphs around it.
    e->counter = g_message.cumulativeDelay;
    e->step = 10;
    e->effect = 0;
}

void AddRubyText(std::string_view text) {
    const MessageState& m = g_message;
    const GameConfig& config = GetGameConfig();
    // The ruby size is four fifths of the configured size (10 when unset). Example: 10 gives 8.
    // The raise defaults to 7.
    const int size = (config.rubySize != 0 ? config.rubySize : 10) * 4 / 5;
    const int raise = config.rubyRaise != 0 ? config.rubyRaise : 7;
    // Uses the column of the next base character; with a hanging indent, a line start is column 2.
    const int column = HangingIndent() && m.column == 0 ? 2 : m.column;
    const std::uint32_t colour = static_cast<std::uint32_t>(Word(es::kTextColorUnread));
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Character c = CharacterAt(text, pos);
        if (c.code != ' ' && c.code != kFullWidthSpace) {
            // Each ruby character is placed 5 pixels right per byte before it in the ruby text.
            const int x = column * Word(es::kTextPitchX) / 2 + FaceTextOffset() + static_cast<int>(pos) * 5;
            // y is the base line's y lifted by the raise.
            const int y = m.line * Word(es::kLinePitch) - raise + 12;
            AddSizedGlyph(c.code, colour, x, size, y);
        }
        pos += c.length;
    }
}

void ProcessMessageTag(std::string_view tag) {
    if (tag.empty()) return;
    // '~' tags are ruby: the rest of the tag is drawn as small text, with its case kept.
    if (tag[0] == '~') {
        AddRubyText(tag.substr(1));
        return;
    }
    MessageState& m = g_message;
    // Tag words and arguments are matched in upper case, so [w 10] acts as [W 10].
    const std::string upper = kit::UpperSjis(tag);
    const std::size_t blank = kit::FindSjisChar(upper, ' ');
    const std::string_view word = std::string_view(upper).substr(0, blank);
    const std::string_view args = blank == std::string::npos ? std::string_view() : std::string_view(upper).substr(blank + 1);
    // A missing or zero number becomes 4.
    const auto orFour = [](int n) { return n == 0 ? 4 : n; };
    if (word == "U") {
        if (args.empty()) AddControlEntry(kControlWaitVoiceOrTimer);
        else if (args == "CV") AddControlEntry(kControlWaitVoice);
        else if (args == "SE") AddControlEntry(kControlWaitSe);
    } else if (word == "SEOFF") {
        AddControlEntry(kControlStopSe);
    } else if (word == "CV") {
        AddInlineCommand(kInlineVoice, GetArgument(args, 0), 0, 0);
    } else if (word == "MANP") {
        AddInlineCommand(kInlineManpu, GetArgument(args, 0), GetArgumentNumber(args, 1), 0);
    } else if (word == "SE") {
        AddInlineCommand(kInlineSe, GetArgument(args, 0), 0, 0);
    } else if (word == "BG") {
        AddInlineCommand(kInlineBackground, GetArgument(args, 0), orFour(GetArgumentNumber(args, 1)), 0);
    } else if (word == "FACE") {
        AddInlineCommand(kInlineFace, GetArgument(args, 0), orFour(GetArgumentNumber(args, 1)), 0);
    } else if (word == "SPR") {
        AddInlineCommand(kInlineSprite, GetArgument(args, 0), GetArgumentNumber(args, 1),
                         orFour(GetArgumentNumber(args, 2)));
    } else if (word == "FLASH" || word == "SHAKE") {
        AddInlineCommand(word == "FLASH" ? kInlineFlash : kInlineShake, "", GetArgumentNumber(args, 0),
                         GetArgumentNumber(args, 1));
    } else if (word == "NAME") {
        AddInlineCommand(kInlineName, GetArgument(args, 0), 0, 0);
    } else if (word == "W") {
        int delay = ParseNumber(args);
        // Held right button or Ctrl: the player is hurrying. The buttons of
        // the frame's poll, so that no click is taken from the input.
        if ((GetEngineRuntime().mouseButtons & 2) != 0 || GetSkipState().ctrlSkip != 0) delay /= 4;
        // The delay goes into the new entry's counter only if TakeEntry found room.
        const int before = m.glyphCount;
        AddControlEntry(kControlDelay);
        if (m.glyphCount > before) m.glyphs[before].counter = delay;
    } else if (word == "P") {
        // [P] resets the grid and the speed override at once. The page itself turns when the
        // reveal reaches its entry.
        m.line = 0;
        m.column = 0;
        m.speedOverride = 0;
        AddControlEntry(kControlNewPage);
    } else if (word == "=") {
        AddControlEntry(kControlClickWait);
    } else if (word == "|") {
        AddControlEntry(kControlPause);
    } else if (word == "S") {
        // [S], [E], [F] and [C] change state for the characters laid out after them; they add no
        // entry.
        m.speedOverride = ParseNumber(args);
    } else if (word == "E") {
        m.effectForNewGlyphs = ParseNumber(args);
    } else if (word == "F") {
        m.sizeMode = ParseNumber(args);
    } else if (word == "C") {
        m.colour = ParseColorDigits3(args);
    }
}

void ComputeAutoWait(int length) {
    ModeWords& modes = GetModeWords();
    if (modes.autoMode == 0) return;
    // A script sets the factor as it likes (clicks ignored, word 20): the
    // wait is worked out wide and held to what the frame count holds.
    const std::int64_t frames = (std::int64_t{length} / 15 + 5) * (std::int64_t{modes.autoMode} + 1);
    modes.autoWaitFrames = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        frames, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void StartMessage() {
    ModeWords& modes = GetModeWords();
    MessageState& m = g_message;
    // Nothing is laid out while a system screen is up.
    if (modes.systemScreenState != 0) return;
    const int ignoreClicks = Word(es::kIgnoreClicks);
    // A nonzero click-ignoring word turns on auto mode, with its value as the factor and the first
    // wait.
    if (ignoreClicks != 0 && modes.autoMode == 0) {
        modes.autoMode = ignoreClicks;
        modes.autoWaitFrames = ignoreClicks;
    }
    // New text is moved into the page lines, and layout restarts at its first byte (textPosition
    // is 1-based; 0 also means the start).
    if (!m.pendingText.empty()) {
        // EndHiddenFaceRoom is called only for the first line of a page.
        if (g_messageLines.empty()) EndHiddenFaceRoom();
        g_messageLines.push_back(std::move(m.pendingText));
        m.pendingText.clear();
        m.textPosition = 1;
        modes.messageRevealState = 1;
        // A name kept from the previous page (state 2) is cleared when the next text begins.
        if (modes.speakerNameShown == 2) {
            modes.speakerNameShown = 0;
            GetSceneNames().speaker.clear();
        }
        if (g_revealSpeed == 255) SetEngineStateWord(es::kTextWindowShown, 1);
        if (Word(es::kTextWindowShown) == 0) OpenTextWindow(0);
    }
    if (g_messageLines.empty()) {
        modes.messageRevealState = 0;
        return;
    }
    // Only the last line is laid out, from textPosition on, so a call with no new text continues
    // where the last one stopped.
    std::string text = g_messageLines.back();
    // Automatic wraps go into a copy on each call; the stored line keeps the author's text.
    if (GetGameConfig().Cell(kCellAutoLineWrap) == 1) text = InsertAutomaticWraps(text);
    std::size_t pos = m.textPosition > 0 ? static_cast<std::size_t>(m.textPosition - 1) : 0;
    const bool anything = pos < text.size();
    while (pos < text.size()) {
        const Character c = CharacterAt(text, pos);
        pos += c.length;
        if (c.code == '[') {
            pos = LayOutTag(text, pos);
        } else if (c.code == '\\' && IsLineBreakEscape(text, pos)) {
            ++pos;
            NewMessageLine();
        } else {
            const Character next = CharacterAt(text, pos);
            // isLast and bytesAfter let LayOutCharacter apply its end-of-text and early-wrap
            // rules.
            LayOutCharacter(c.code, c.length, pos >= text.size(), next.code, text.size() - pos, GlyphSpeed(),
                            m.colour);
        }
        m.textPosition = static_cast<int>(pos) + 1;
    }
    if (anything) {
        // The auto wait comes from the byte position reached, either summed for later or turned
        // into a wait now.
        if (GetGameConfig().Cell(kCellAutoWaitOption) != 0) m.accumulatedAutoLength += m.textPosition;
        else ComputeAutoWait(m.textPosition);
        // Ends the row, so the next text and the click-wait icon start on a fresh line.
        NewMessageLine();
        if (HangingIndent()) m.column = 2;
        SetEngineStateWord(es::kClickWaitIconX, 0);
        SetEngineStateWord(es::kClickWaitIconY, m.line * Word(es::kLinePitch) + 12);
    }
    // The reveal begins with the step of the page's first entry.
    m.currentStep = m.glyphCount > 0 ? m.glyphs[0].step : m.currentStep;
}

void DrawMessageGlyphs(int windowAlpha) {
    MessageState& m = g_message;
    // A step of 0 would stall the reveal, so 100 is used instead.
    if (m.currentStep == 0) m.currentStep = 100;
    bool running = false;
    for (int i = std::max(m.firstDrawn, 0); i < m.glyphCount; ++i) {
        GlyphEntry& e = m.glyphs[i];
        // A waiting control entry stops the pass: nothing after it is drawn until it finishes.
        if (e.kind == kGlyphControl) {
            if (e.counter <= 0) continue;
            running = true;
            // It counts down by 16 per call, but only once the entry before it has finished. Below
            // 0 its action runs, and a false result sets it back to 1 to try again on the next
            // call.
            if (i == 0 || m.glyphs[i - 1].counter <= 0) {
                e.counter -= 16;
                if (e.counter < 0) {
                    e.counter = 0;
                    if (!RunControlAction(i)) e.counter = 1;
                }
            }
            break;
        }
        if (e.counter > 0) {
            // Every glyph counts down by the same shared currentStep.
            e.counter -= m.currentStep;
            if (e.counter <= 0) e.counter = 0;
        }
        const int shown = std::min(e.counter, 255);
        // currentStep takes a glyph's own step while its counter is in 201-255, just as it starts
        // to show, so a speed change applies as the reveal reaches it.
        if (e.counter >= 201 && e.counter <= 255) m.currentStep = e.step;
        if (e.counter > 0) running = true;
        DrawGlyph(e, shown, windowAlpha);
    }
    kit::SetDrawBrightness(255, 255, 255);
    // Once no entry is counting down, the reveal state goes to 0.
    if (!running) GetModeWords().messageRevealState = 0;
}

void SkipPendingControlDelay() {
    MessageState& m = g_message;
    for (int i = std::max(m.firstDrawn, 0); i < m.glyphCount; ++i) {
        GlyphEntry& e = m.glyphs[i];
        // The first waiting control entry is set to 1, so its action runs on the next draw; later
        // entries keep their counters.
        if (e.kind == kGlyphControl && e.counter > 0) {
            e.counter = 1;
            return;
        }
    }
}

void FinishGlyphReveal() {
    ModeWords& modes = GetModeWords();
    if (modes.messageRevealState == 0) return;
    MessageState& m = g_message;
    for (int i = std::max(m.firstDrawn, 0); i < m.glyphCount; ++i) {
        const GlyphEntry& e = m.glyphs[i];
        // A page break not yet reached still turns the page, so the rest is
        // not drawn over the page before it.
        if (e.kind == kGlyphControl && e.code == kControlNewPage && e.counter > 0) {
            m.firstDrawn = i + 1;
            modes.speakerNameShown = 0;
        }
    }
    // Every counter goes to 0, so every glyph shows in full and the pass skips every control entry
    // without running its action.
    for (int i = 0; i < m.glyphCount; ++i) m.glyphs[i].counter = 0;
}

void FinishGlyphRevealIfShowing() {
    // Acts only in reveal state 1.
    if (GetModeWords().messageRevealState == 1) FinishGlyphReveal();
}

void ClearMessage() {
    MessageState& m = g_message;
    ModeWords& modes = GetModeWords();
    FreeAllEntries(false);
    // The next page's first glyph waits 255 before it appears, unless reveal is instant or
    // skipping is on.
    m.cumulativeDelay = g_revealSpeed > 254 || GetSkipState().skipMode != 0 ? 0 : 255;
    m.inlineCommandCount = 0;
    m.glyphCount = 0;
    m.firstDrawn = 0;
    m.line = 0;
    m.column = 0;
    m.speedOverride = 0;
    m.effectForNewGlyphs = 0;
    modes.inlineClickWait = 0;
    m.overflow = 0;
    NotifyTextWindowChanged();
    // The backlog is written only in game mode outside battle scenes, and before the lines are
    // cleared.
    if (Word(es::kGameMode) != 0 && modes.sceneMode != kSceneBattle) WriteBacklogEntry();
    g_messageLines.clear();
    g_backlogSpeaker.clear();
    g_backlogVoices.clear();
    TrimBacklog();
    // With a separate name plate, a shown name is cleared with the page. Otherwise it is kept as
    // state 2, unless an append archive is present, and StartMessage clears it when the next text
    // starts.
    if (GetGameConfig().Cell(kCellSeparateNamePlate) != 0) {
        if (modes.speakerNameShown == 1) {
            modes.speakerNameShown = 0;
            GetSceneNames().speaker.clear();
        }
    } else {
        if (Word(es::kAppendArchivePresent) == 1 && modes.speakerNameShown == 1) {
            modes.speakerNameShown = 0;
            GetSceneNames().speaker.clear();
        }
        if (modes.speakerNameShown == 1) modes.speakerNameShown = 2;
    }
}

void LayoutStoredText(std::uint32_t colour, const std::vector<std::string>& lines) {
    MessageState& m = g_message;
    FreeAllEntries(true);
    // The font chooser lays the page out again after rebuilding the atlas.
    ForgetGlyphCache();
    m.glyphCount = 0;
    m.firstDrawn = 0;
    m.line = 0;
    m.column = 0;
    m.speedOverride = 0;
    m.effectForNewGlyphs = 0;
    // No delay: every glyph is laid out at speed 255 and shows at once.
    m.cumulativeDelay = 0;
    const int maxLines = Word(es::kMaximumLines);
    // Every stored line and every "\n" escape ends its row, as when the
    // text was first shown, so no row is drawn over another.
    const auto endRow = [&] {
        m.column = HangingIndent() ? 2 : 0;
        ++m.line;
        return m.line >= maxLines;
    };
    // Each line starts in the given colour and a colour tag in it changes the
    // colour of what follows, as when the line was first shown: a page laid
    // out again (a new font, a loaded game) keeps its coloured words.
    const std::uint32_t colourBefore = m.colour;
    for (const std::string& text : lines) {
        std::size_t pos = 0;
        bool full = false;
        m.colour = colour;
        while (pos < text.size() && !full) {
            const Character c = CharacterAt(text, pos);
            pos += c.length;
            // Only double-byte characters are laid out; single-byte characters other than '[' and
            // a line-break escape are skipped.
            if (c.length == 2) {
                const Character next = CharacterAt(text, pos);
                LayOutCharacter(c.code, c.length, pos >= text.size(), next.code, text.size() - pos, 255, m.colour);
            } else if (c.code == '[') {
                pos = LayOutTag(text, pos);
            } else if (c.code == '\\' && IsLineBreakEscape(text, pos)) {
                ++pos;
                full = endRow();
            }
        }
        // Each stored line ends its row, and layout stops once the rows reach kMaximumLines.
        if (full || endRow()) break;
    }
    // The colour for new text is restored, since colour tags in the lines may have changed it.
    m.colour = colourBefore;
}

namespace {

// UserConfiguration word of the window alpha setting.
constexpr int kWordWindowAlpha = 67;

}  // namespace

void SetSpeakerName(std::string_view name, std::int32_t colour) {
    ModeWords& modes = GetModeWords();
    // An empty name hides the speaker.
    if (name.empty()) {
        GetSceneNames().speaker.clear();
        modes.speakerNameShown = 0;
        return;
    }
    InterfacePictures& pictures = GetInterfacePictures();
    const int box = pictures.nameBox;
    if (box >= 0) {
        // The box is cleared and redrawn. Centring subtracts a quarter of bytes x pitch and half a
        // pitch from half the width. Example: width 200, 6 bytes, pitch 20 give 100 - 30 - 10 =
        // 60.
        kit::FillSoftImageColor(box, 0);
        const int pitch = GetGameConfig().Cell(kCellGlyphPitch);
        int x = 0;
        if (GetGameConfig().Cell(kCellCentreSpeakerName) != 0) {
            int width = 0;
            int height = 0;
            kit::GetSoftImageDimensions(box, &width, &height);
            x = width / 2 - static_cast<int>(name.size()) * pitch / 4 - pitch / 2;
        }
        DrawTextToSoftImageColored(name, x, 0, static_cast<std::uint32_t>(colour), box, pitch);
    }
    modes.speakerNameShown = 1;
    GetSceneNames().speaker = std::string(name);
    // The name box graph is rebuilt from the redrawn picture.
    RemakeGraph(pictures.nameBox, pictures.nameBoxGraph);
}

void CreateMessageWindowGraphs() {
    InterfacePictures& pictures = GetInterfacePictures();
    // Graphs are remade from the window, name plate and name box pictures.
    RemakeGraph(pictures.window, pictures.windowGraph);
    RemakeGraph(pictures.namePlate, pictures.namePlateGraph);
    RemakeGraph(pictures.nameBox, pictures.nameBoxGraph);
}

void CreateGlyphGraphs() {
    // Cached pictures are converted first, so entries can then copy the new graph of their slot;
    // pictures of an entry's own are converted one by one.
    for (CachedGlyph& g : g_glyphCache)
        if (g.softImage >= 0) g.graph = kit::ConvertSoftImageToGraph(g.softImage);
    MessageState& m = g_message;
    for (int i = 0; i < m.glyphCount; ++i) {
        GlyphEntry& e = m.glyphs[i];
        if (e.cacheSlot >= 0 && static_cast<std::size_t>(e.cacheSlot) < g_glyphCache.size())
            e.graph = g_glyphCache[static_cast<std::size_t>(e.cacheSlot)].graph;
        else if (e.softImage >= 0)
            e.graph = kit::ConvertSoftImageToGraph(e.softImage);
    }
}

void ForgetGlyphCache() {
    for (CachedGlyph& g : g_glyphCache) {
        // Pictures in use are marked stale and freed by their last user in FreeEntryPictures. The
        // map is emptied so no new entry finds them.
        if (g.users == 0) FreeCachedGlyph(g);
        else g.code = -1;
    }
    g_glyphCacheSlots.clear();
}

// The composer has stepped the window fade for this frame already.
bool DrawMessageWindow() {
    // Draws nothing and returns false while the window is hidden and not fading.
    if (Word(es::kTextWindowShown) == 0 && !IsTextWindowFading()) return false;
    const EngineRuntime& rt = GetEngineRuntime();
    const InterfacePictures& pictures = GetInterfacePictures();
    const TextWindowLevels levels = GetTextWindowLevels();
    // Mode 1 draws the text without the window pictures.
    const bool windowPictures = GetTextWindowMode() != 1;
    const int wx = rt.letterboxX + Word(es::kTextWindowX);
    const int wy = rt.letterboxY + Word(es::kTextWindowY);
    if (windowPictures) {
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, levels.window);
        kit::DrawGraphAt(wx, wy, pictures.windowGraph, 1);
    }
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, levels.text);
    // Glyphs are drawn at the text level over the window, and the face over the glyphs.
    DrawMessageGlyphs(levels.text);
    const FaceImage& face = GetFaceImage();
    if (face.shown != 0) {
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, levels.text);
        kit::DrawGraphAt(rt.letterboxX + face.x, rt.letterboxY + face.y, face.bodyGraph, 1);
        if (face.shown == 2)
            kit::DrawGraphAt(rt.letterboxX + face.x + face.partX, rt.letterboxY + face.y + face.partY, face.partGraph, 1);
        // The window's face overlay is drawn over the face.
        if (windowPictures && pictures.windowFaceGraph >= 0) kit::DrawGraphAt(wx, wy, pictures.windowFaceGraph, 1);
    }
    if (windowPictures && pictures.window2Graph >= 0 && levels.window != 0) {
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, levels.window);
        kit::DrawGraphAt(wx, wy, pictures.window2Graph, 1);
    }
    // The name is drawn last, over the whole window.
    if (GetModeWords().speakerNameShown != 0) {
        const GameConfig& config = GetGameConfig();
        if (config.Cell(kCellSeparateNamePlate) != 0) {
            kit::SetBlendModeAndLevel(kit::BlendModeAlpha, levels.text);
            kit::DrawGraphAt(wx + config.Cell(kCellNameBoxX), wy + config.Cell(kCellNameBoxY), pictures.nameBoxGraph, 1);
        } else {
            const int px = wx + Word(es::kNamePlateOffsetX);
            const int py = wy + Word(es::kNamePlateOffsetY);
            // The plate keeps the window alpha setting even while the window fades.
            kit::SetBlendModeAndLevel(kit::BlendModeAlpha, std::clamp(GetUserConfigurationWord(kWordWindowAlpha), 0, 255));
            kit::DrawGraphAt(px, py, pictures.namePlateGraph, 1);
            kit::SetBlendModeAndLevel(kit::BlendModeAlpha, levels.text);
            kit::DrawGraphAt(px + config.Cell(kCellNameBoxX), py + config.Cell(kCellNameBoxY), pictures.nameBoxGraph, 1);
        }
    }
    return true;
}

// Replaces the voice list of the next backlog entry.
void SetBacklogVoice(std::string_view name) { g_backlogVoices = std::string(name); }

}  // namespace tsuzuri
