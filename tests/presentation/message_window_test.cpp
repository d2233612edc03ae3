// The message window on a small fake font atlas (4 x 4 cells): where the
// layout puts each glyph, what each tag adds, the reveal frame by frame, the
// backlog entry written when a page is cleared, and the pixels of a reveal
// effect against the plain fade.
#include "presentation/message_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/configuration.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/draw_spans.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "kit/sound.h"
#include "presentation/font_atlas.h"
#include "presentation/image_cache.h"
#include "presentation/interface_parts.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "support/frame_compare.h"
#include "support/headless_kit.h"

using namespace tsuzuri;
using kit::Sj;

namespace {

namespace es = engine_state;

// The headless back buffer is kW by kH pixels; DrawnPage and every pixel index below assume rows
// of exactly kW pixels.
constexpr int kW = 64, kH = 48;
// Each glyph cell is 4 by 4 pixels, so the pixel tests work in whole rows of four, e.g. the rise
// test hides 128 * 4 / 255 = 2 rows.
constexpr int kCell = 4;
// Opaque black, which the tests expect from every pixel that nothing was drawn on after
// ClearDrawTarget.
constexpr std::uint32_t kBlack = 0xFF000000u;

// Every cell: a body that brightens down and to the right, fully outlined,
// so that a cut or a stretch shows in the pixels.
void FillFakeAtlas() {
    // The atlas is replaced in place through the global accessor; TearDown resets it to an empty
    // FontAtlas so later tests don't inherit these cells.
    FontAtlas& atlas = GetFontAtlas();
    atlas.cellWidth = kCell;
    atlas.cellHeight = kCell;
    // Two planes of kCell * kCell bytes per glyph, 32 in all; only the first plane is written by
    // the loop below.
    atlas.bytesPerGlyph = 2 * kCell * kCell;
    // Every byte starts at 0xFF, so the second plane of each glyph stays 0xFF for all cells.
    atlas.cells.assign(static_cast<std::size_t>(kFontAtlasCellCount) * atlas.bytesPerGlyph, 0xFF);
    // Body bytes run from 60 at (0, 0) to 60 + 150 + 30 = 240 at (3, 3); all sixteen differ and
    // none reaches 255, so a shifted, cut or stretched glyph changes the pixels.
    for (int cell = 0; cell < kFontAtlasCellCount; ++cell)
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x)
                atlas.cells[static_cast<std::size_t>(cell) * atlas.bytesPerGlyph + y * kCell + x] =
                    static_cast<std::uint8_t>(60 + 50 * y + 10 * x);
}

// Glyphs as "x/y", enlarged and ruby glyphs as "x/y:size", control entries
// as "#code", from the first drawn entry on.
std::string Describe() {
    // Entries before firstDrawn belong to pages already turned, so they are left out of the
    // description.
    const MessageState& m = GetMessageState();
    std::string text;
    for (int i = m.firstDrawn; i < m.glyphCount; ++i) {
        const GlyphEntry& e = m.glyphs[i];
        if (!text.empty()) text += ' ';
        // The ":size" suffix is keyed on line == 0, so ordinary glyphs in the tables carry no
        // suffix.
        if (e.kind == kGlyphControl) text += "#" + std::to_string(e.code);
        else text += std::to_string(e.x) + "/" + std::to_string(e.y) + (e.line == 0 ? ":" + std::to_string(e.size) : "");
    }
    return text;
}

// Show appends to the current page unless ClearMessage ran first; the face test relies on this to
// continue a page.
void Show(const std::string& utf8) {
    // Sj turns the UTF-8 test text into the encoding the window parses; plain ASCII is assigned
    // directly elsewhere because it is the same in both.
    GetMessageState().pendingText = Sj(utf8);
    StartMessage();
}

// Keeps at most one sound per handle: any old sound is freed first, and -1 marks the channel as
// silent.
void SetChannelPlaying(int& handle, bool on) {
    if (handle >= 0) kit::DeleteSoundHandle(handle);
    handle = -1;
    if (!on) return;
    // 4800 stereo frames of a constant sample; looping keeps the channel playing however many
    // frames a test draws.
    const std::vector<std::int16_t> pcm(4800 * 2, 1000);
    handle = kit::CreateSoundFromPcm(pcm.data(), 4800, kit::kMixRate, 2);
    kit::PlaySoundHandle(handle, kit::kSoundPlayLoop);
}

// Every test shares process-wide singletons, so SetUp resets each of them after the kit is up, and
// TearDown undoes what a test may have left behind.
class MessageWindow : public testing_support::HeadlessKitTest<kW, kH> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        GetScriptVariables() = ScriptVariables{};
        GetModeWords() = ModeWords{};
        GetSkipState() = SkipState{};
        GetSceneNames() = SceneNames{};
        GetGameConfig() = GameConfig{};
        GetEngineRuntime() = EngineRuntime{};
        // Font size 12 is the base the enlarged sizes in the layout table are measured against
        // (20, 24 and 36).
        GetConfigurationState().fontSettings.size = 12;
        GetConfigurationState().playerNames = {};
        FillFakeAtlas();
        GetSoundChannels() = SoundChannels{};
        // With these metrics a full-width glyph advances 8 pixels, a half-width one 4, and lines
        // sit 10 apart starting at y 12, as the expected coordinates show.
        SetEngineStateWord(es::kCharactersPerLine, 10);
        SetEngineStateWord(es::kMaximumLines, 4);
        SetEngineStateWord(es::kTextPitchX, 8);
        SetEngineStateWord(es::kLinePitch, 10);
        SetEngineStateWord(es::kTextWindowShown, 1);
        SetEngineStateWord(es::kTextColorUnread, 0xFFFFFF);
        // At speed 255 a page reveals in a single frame (see
        // InstantSpeedShowsTheWindowAndThePageAtOnce), so tests that don't study the reveal see
        // their glyphs at once.
        GetRevealSpeed() = 255;
        CreateMessageLists();
        // ClearMessage runs on freshly created lists; MessageState is then reset wholesale so
        // nothing the clear leaves behind reaches the test.
        ClearMessage();
        GetMessageState() = MessageState{};
        // Reports stay collected while quiet, so FullTablesDropTheExcessWithAReport can count
        // them; the list is emptied here for each test.
        SetScriptMessagesQuiet(true);
        ClearRecentScriptMessages();
    }
    void TearDown() override {
        ClearMessage();
        GetFontAtlas() = FontAtlas{};
        // SetChannelPlaying may leave a looping sound, so every handle is freed before the
        // channels are reset.
        kit::DeleteAllSoundHandles();
        GetSoundChannels() = SoundChannels{};
        GetGameConfig() = GameConfig{};
        SetScriptMessagesQuiet(false);
        HeadlessKitTest::TearDown();
    }
};

TEST_F(MessageWindow, LayoutPlacesEveryGlyphByTable) {
    struct Case {
        const char* what;
        int charactersPerLine;
        bool hangingIndent;
        bool autoWrap;
        const char* text;
        const char* expected;
    };
    // Each expected string lists entries as Describe prints them. For example, in "あいうえ。" at four
    // per line, the first four glyphs sit at 0, 8, 16 and 24, and 。 hangs at 32 instead of
    // wrapping.
    const Case cases[] = {
        {"a closing 。 that ends a full line hangs into the margin", 4, false, false, "あいうえ。",
         "0/12 8/12 16/12 24/12 32/12"},
        {"look-ahead: the character before a forbidden one moves down with it", 4, false, false, "あいうえ。か",
         "0/12 8/12 16/12 0/22 8/22 16/22"},
        {"a full line breaks before the next character", 4, false, false, "あいうえか", "0/12 8/12 16/12 24/12 0/22"},
        {"hanging indent: 「 starts flush", 4, true, false, "「あいう", "0/12 8/12 16/12 24/12"},
        {"hanging indent: other lines start one column in, wraps too", 4, true, false, "あいうえ",
         "8/12 16/12 24/12 8/22"},
        {"a page break starts flush again", 4, true, false, "あ[P]「い", "8/12 #104 0/12 8/12"},
        {"the line-break escape", 10, false, false, "あ\\nい", "0/12 0/22"},
        {"half-width characters take one column", 10, false, false, "AB", "0/12 4/12"},
        {"size 2: twice the font size, raised, two extra columns; size 0 again", 10, false, false,
         "[F 2]あい[F 0]う", "0/-6:24 16/-6:24 32/12"},
        {"size 1 and 3", 10, false, false, "[F 1]あ[F 3]い", "0/4:20 12/-18:36"},
        {"ruby stands over what follows without moving the column", 10, false, false, "[~かん]漢字",
         "0/5:8 10/5:8 0/12 8/12"},
        {"ruby spaces are passed over", 10, false, false, "[~か　ん]漢", "0/5:8 20/5:8 0/12"},
        {"a delay tag between glyphs", 10, false, false, "あ[W 100]い", "0/12 #106 8/12"},
        {"inserted wraps", 3, false, true, "あいうえお", "0/12 8/12 16/12 0/22 8/22"},
        {"an inserted wrap takes the forbidden character's predecessor along", 3, false, true, "あいう。え",
         "0/12 8/12 0/22 8/22 16/22"},
        {"a tag without its bracket is passed over with the character after it", 10, false, false, "あ[Wい",
         "0/12 8/12"},
    };
    // Per-case settings go in before ClearMessage, so each layout starts from an empty page with
    // that case's width, indent and wrap option.
    for (const Case& c : cases) {
        SetEngineStateWord(es::kCharactersPerLine, c.charactersPerLine);
        GetGameConfig().cells[kCellHangingIndent] = c.hangingIndent;
        GetGameConfig().cells[kCellAutoLineWrap] = c.autoWrap;
        // Without this, the "size 1 and 3" case would leave size 3 in force and enlarge every
        // glyph of the next case.
        GetMessageState().sizeMode = 0;  // it outlives the page
        ClearMessage();
        Show(c.text);
        EXPECT_EQ(Describe(), c.expected) << c.what;
    }
}

// A face makes room at the text's left while it shows. Hidden by an empty
// name it keeps the room to the end of its page, so the page stays as laid
// out; the next page takes the whole width again, as a loaded game lays it
// out.
TEST_F(MessageWindow, AHiddenFaceKeepsItsRoomOnlyToTheEndOfItsPage) {
    // Only FACE16 decodes, to a 16 x 8 image; any other name yields -1, so the empty name in
    // SetFace("", -1) gives no picture.
    SetImageCacheDecoder([](std::string_view name) { return name == "FACE16" ? kit::CreateArgbSoftImage(16, 8) : -1; });
    GetGameConfig().face = FaceSettings{0, 0, 0, 0, 1};
    // A text area of 160 at a pitch of 16 gives 160 / 16 - 1 = 9 characters per line; a shown face
    // takes its 16 pixels off first, giving 8.
    GetGameConfig().cells[kCellTextAreaWidth] = 160;
    GetGameConfig().cells[kCellGlyphPitch] = 16;
    SetFace("FACE16", -1);
    ASSERT_EQ(GetFaceImage().shown, 1);
    ClearMessage();
    Show("あい");
    // The first glyph starts at x 16, the face width, instead of 0.
    EXPECT_EQ(Describe(), "16/12 24/12");
    SetFace("", -1);
    Show("う");  // the same page goes on
    EXPECT_EQ(Describe(), "16/12 24/12 16/22");
    // The line stays narrowed after the face is hidden, because the page is still the one laid out
    // with the face.
    EXPECT_EQ(GetEngineStateWord(es::kCharactersPerLine), (160 - 16) / 16 - 1);
    ClearMessage();
    Show("あい");
    EXPECT_EQ(Describe(), "0/12 8/12");
    // The new page gets the full width back.
    EXPECT_EQ(GetEngineStateWord(es::kCharactersPerLine), 160 / 16 - 1);
    LoadImageCached("", nullptr, nullptr);
    // Resetting the decoder keeps later tests from loading the face picture.
    SetImageCacheDecoder(nullptr);
}

TEST_F(MessageWindow, WrapPassInsertsBreaksByTable) {
    struct Case {
        const char* what;
        bool hangingIndent;
        const char* text;
        const char* expected;
    };
    // Three characters per line, so a fourth character forces a break.
    SetEngineStateWord(es::kCharactersPerLine, 3);
    const Case cases[] = {
        {"a break before the character that overflows", false, "あいうえお", "あいう\\nえお"},
        {"tags take no width", false, "あ[W 100]いうえ", "あ[W 100]いう\\nえ"},
        {"a forbidden character takes its predecessor along", false, "あいう。え", "あい\\nう。え"},
        {"the hanging indent starts the count at one column", true, "あいうえ", "あい\\nうえ"},
        {"the author's own break starts the count again", false, "あい\\nうえお", "あい\\nうえお"},
        {"a page break starts the count again at the indent", true, "[P]あいうえお", "[P]あい\\nうえ\\nお"},
        {"nothing to take along: no break", false, "。。。。", "。。。。"},
    };
    for (const Case& c : cases) {
        GetGameConfig().cells[kCellHangingIndent] = c.hangingIndent;
        // The wrap pass works on script text and inserts the two-character escape "\\n", not a
        // line feed, so the expected strings are compared after the same Sj conversion.
        EXPECT_EQ(InsertAutomaticWraps(Sj(c.text)), Sj(c.expected)) << c.what;
    }
}

TEST_F(MessageWindow, EveryTagAddsItsEntryByTable) {
    struct Case {
        const char* tag;
        int code;  // -1: no entry
        int kind;
        const char* text;
        int first;
        int second;
    };
    // Codes of inline commands are 1 because the entry's code names the command slot it filled;
    // after ClearMessage the first slot used is 1. Tag arguments come back upper-cased, a missing
    // BG or FACE number becomes 4, and an SPR third value of 0 also becomes 4. Either a comma or a
    // colon separates SPR arguments.
    const Case cases[] = {
        {"U", kControlWaitVoiceOrTimer, 0, "", 0, 0},
        {"u cv", kControlWaitVoice, 0, "", 0, 0},
        {"U SE", kControlWaitSe, 0, "", 0, 0},
        {"U XX", -1, 0, "", 0, 0},
        {"SEOFF", kControlStopSe, 0, "", 0, 0},
        {"=", kControlClickWait, 0, "", 0, 0},
        {"|", kControlPause, 0, "", 0, 0},
        {"P", kControlNewPage, 0, "", 0, 0},
        {"W 400", kControlDelay, 0, "", 0, 0},
        {"cv a01", 1, kInlineVoice, "A01", 0, 0},
        {"MANP ase,2", 1, kInlineManpu, "ASE", 2, 0},
        {"SE pon", 1, kInlineSe, "PON", 0, 0},
        {"BG room", 1, kInlineBackground, "ROOM", 4, 0},
        {"BG room,7", 1, kInlineBackground, "ROOM", 7, 0},
        {"FACE f1", 1, kInlineFace, "F1", 4, 0},
        {"SPR hero,3,0", 1, kInlineSprite, "HERO", 3, 4},
        {"SPR hero:3:2", 1, kInlineSprite, "HERO", 3, 2},
        {"FLASH 1,2", 1, kInlineFlash, "", 1, 2},
        {"SHAKE 3,4", 1, kInlineShake, "", 3, 4},
        {"NAME bob", 1, kInlineName, "BOB", 0, 0},
        {"NOPE 1", -1, 0, "", 0, 0},
        {"", -1, 0, "", 0, 0},
    };
    // ClearMessage before each tag makes the new entry index 0 and its command slot 1.
    for (const Case& c : cases) {
        ClearMessage();
        ProcessMessageTag(c.tag);
        const MessageState& m = GetMessageState();
        // An unknown tag, an unknown U argument or an empty tag adds no entry at all.
        if (c.code < 0) {
            EXPECT_EQ(m.glyphCount, 0) << c.tag;
            continue;
        }
        ASSERT_EQ(m.glyphCount, 1) << c.tag;
        EXPECT_EQ(m.glyphs[0].kind, kGlyphControl) << c.tag;
        EXPECT_EQ(m.glyphs[0].code, c.code) << c.tag;
        // A delay entry counts down from its W argument; every other entry starts at 1.
        EXPECT_EQ(m.glyphs[0].counter, c.code == kControlDelay ? 400 : 1) << c.tag;
        if (c.kind == 0) continue;
        // Slot 1 is read directly, relying on the code being 1 as checked above.
        const InlineCommand& command = m.commands[1];
        EXPECT_EQ(command.kind, c.kind) << c.tag;
        EXPECT_EQ(command.text, c.text) << c.tag;
        EXPECT_EQ(command.first, c.first) << c.tag;
        EXPECT_EQ(command.second, c.second) << c.tag;
    }
}

TEST_F(MessageWindow, DelayIsAQuarterWhileTheRightButtonOrCtrlIsHeld) {
    struct Case {
        int buttons;
        int ctrl;
        int expected;
    };
    // A buttons value of 2 or a held ctrl skip quarters the delay (400 becomes 100); a buttons
    // value of 1 leaves it whole.
    for (const Case& c : {Case{0, 0, 400}, Case{2, 0, 100}, Case{1, 0, 400}, Case{0, 1, 100}}) {
        GetEngineRuntime().mouseButtons = c.buttons;
        GetSkipState().ctrlSkip = c.ctrl;
        ClearMessage();
        ProcessMessageTag("W 400");
        EXPECT_EQ(GetMessageState().glyphs[0].counter, c.expected) << c.buttons << " " << c.ctrl;
    }
}

TEST_F(MessageWindow, StateTagsChangeWhatFollows) {
    ClearMessage();
    // C takes three hex digits, one per channel: 9, a and 0 become the high nibbles 0x90, 0xA0 and
    // 0x00.
    Show("[C 9a0][E 3][S 200]あ");
    const MessageState& m = GetMessageState();
    ASSERT_EQ(m.glyphCount, 1);
    EXPECT_EQ(m.glyphs[0].colour, 0x90A000u);
    EXPECT_EQ(m.glyphs[0].effect, 3);
    // S sets the step the same way the reveal speed does: 200 / 4 + 8 = 58 a frame.
    EXPECT_EQ(m.glyphs[0].step, 200 / 4 + 8);
    // The speed override ends with the page; size mode and colour stay.
    Show("[F 2][P]い");
    // The page break inside this text ends the S override from the previous Show.
    EXPECT_EQ(m.speedOverride, 0);
    EXPECT_EQ(m.sizeMode, 2);
    ClearMessage();
    EXPECT_EQ(m.sizeMode, 2);
    EXPECT_EQ(m.colour, 0x90A000u);
}

TEST_F(MessageWindow, FullTablesDropTheExcessWithAReport) {
    ClearMessage();
    // Five more SE tags than there are slots; everything past the limit is dropped, but only one
    // report is written for all of them.
    for (int i = 0; i < kInlineCommandSlotCount + 5; ++i) ProcessMessageTag("SE pon");
    MessageState& m = GetMessageState();
    // One fewer than the slot count, since slot 0 is never handed out after a clear.
    EXPECT_EQ(m.inlineCommandCount, kInlineCommandSlotCount - 1);
    EXPECT_EQ(m.glyphCount, kInlineCommandSlotCount - 1);
    EXPECT_EQ(GetRecentScriptMessages().size(), 1u);

    ClearMessage();
    ClearRecentScriptMessages();
    std::string text;
    // Ten more half-width characters than the glyph table holds; ASCII needs no conversion, so the
    // text is assigned as it is.
    for (int i = 0; i < kGlyphEntryCount + 10; ++i) text += "A";
    GetMessageState().pendingText = text;
    StartMessage();
    ProcessMessageTag("W 10");
    // The W tag after the full table adds nothing, and the overflow of text and tag together still
    // gives a single report.
    EXPECT_EQ(m.glyphCount, kGlyphEntryCount);
    EXPECT_EQ(m.glyphs[kGlyphEntryCount - 1].kind, kGlyphOwnPicture);
    EXPECT_EQ(GetRecentScriptMessages().size(), 1u);
}

// Frames until the reveal is over, drawing at full alpha; at most limit.
int FramesUntilRevealed(int limit) {
    int frames = 0;
    // The limit ends the loop when a reveal never finishes, so such a failure shows up as a
    // returned limit instead of a hang.
    while (GetModeWords().messageRevealState != 0 && frames < limit) {
        DrawMessageGlyphs(255);
        ++frames;
    }
    return frames;
}

TEST_F(MessageWindow, DelayTagPausesAboutSixtyThreeFramesAndAClickEndsIt) {
    ClearMessage();
    Show("あ[W 1000]い");
    const MessageState& m = GetMessageState();
    // The delay counts 16 a frame after the glyph before it is shown; the
    // glyph after it shows on the frame after the delay ran out.
    EXPECT_EQ(FramesUntilRevealed(500), 64);
    // Index 2 is い: あ is 0 and the delay entry is 1.
    EXPECT_EQ(m.glyphs[2].counter, 0);

    ClearMessage();
    Show("あ[W 1000]い");
    // Ten frames take only 160 off the 1000, so the delay is still running when it is skipped.
    for (int i = 0; i < 10; ++i) DrawMessageGlyphs(255);
    EXPECT_GT(m.glyphs[1].counter, 1);
    // SkipPendingControlDelay ends the running delay at once, leaving two frames to show い and end
    // the reveal.
    SkipPendingControlDelay();
    EXPECT_EQ(FramesUntilRevealed(500), 2);
}

TEST_F(MessageWindow, GlyphsAppearOneAfterAnotherAtTheRevealSpeed) {
    GetRevealSpeed() = 100;
    ClearMessage();
    Show("あい");
    const MessageState& m = GetMessageState();
    // Each glyph starts (255 - 100) / 3 + 2 = 53 units after the one before
    // and loses 100 / 4 + 8 = 33 a frame once it is appearing.
    EXPECT_EQ(m.glyphs[0].counter, 255 + 53);
    EXPECT_EQ(m.glyphs[1].counter, 255 + 106);
    DrawMessageGlyphs(255);
    EXPECT_EQ(m.glyphs[0].counter, 255 + 53 - 33);
    // い needs the frames to bring 361 down by 33 at a time, computed here as (361 + 32) / 33 - 1 =
    // 10.
    EXPECT_EQ(FramesUntilRevealed(100), (255 + 106 + 32) / 33 - 1);
}

TEST_F(MessageWindow, ClickWaitTagHoldsUntilTheClick) {
    ClearMessage();
    Show("あ[=]い");
    ModeWords& modes = GetModeWords();
    const MessageState& m = GetMessageState();
    for (int i = 0; i < 20; ++i) DrawMessageGlyphs(255);
    EXPECT_EQ(modes.inlineClickWait, 1);
    EXPECT_EQ(modes.messageRevealState, 1);
    // The click-wait entry is held at 1 for all twenty frames, so い never starts.
    EXPECT_EQ(m.glyphs[1].counter, 1);
    modes.inlineClickWait = 2;  // what the mouse-down does
    // Two frames after the click value is set, the reveal is over and the click-wait word is back
    // at 0.
    EXPECT_EQ(FramesUntilRevealed(10), 2);
    EXPECT_EQ(modes.inlineClickWait, 0);
}

TEST_F(MessageWindow, VoiceWaitsHoldWhileTheVoicePlays) {
    // Both forms wait on the voice channel; the loop restarts the voice for each so the wait is
    // really held.
    const char* tags[] = {"[U]あ", "[U CV]あ"};
    for (const char* tag : tags) {
        SetChannelPlaying(GetSoundChannels().voice, true);
        ClearMessage();
        Show(tag);
        for (int i = 0; i < 10; ++i) DrawMessageGlyphs(255);
        EXPECT_EQ(GetModeWords().messageRevealState, 1) << tag;
        // The wait entry is index 0 and is held at its starting 1 for as long as the voice plays.
        EXPECT_EQ(GetMessageState().glyphs[0].counter, 1) << tag;
        SetChannelPlaying(GetSoundChannels().voice, false);
        EXPECT_EQ(FramesUntilRevealed(10), 2) << tag;
    }
    // With the inline voice timer running, U waits it out (1000 ms, 16 a frame).
    ClearMessage();
    // The timer is set after ClearMessage, so it is not reset before the Show that reads it.
    GetMessageState().inlineVoiceTimer = 1000;
    Show("[U]あ");
    // 1000 at 16 a frame needs 63 frames to run out, and the test expects 64 frames for the whole
    // reveal; the timer ends at exactly 0.
    EXPECT_EQ(FramesUntilRevealed(200), 64);
    EXPECT_EQ(GetMessageState().inlineVoiceTimer, 0);
}

TEST_F(MessageWindow, PageBreakMovesTheFirstDrawnGlyph) {
    ClearMessage();
    GetModeWords().speakerNameShown = 1;
    // With speed 255 the whole page, break included, is reached within the ten frames allowed
    // below.
    Show("あ[P]い");
    const MessageState& m = GetMessageState();
    EXPECT_EQ(m.firstDrawn, 0);
    FramesUntilRevealed(10);
    // 2 is the index of い, after あ and the break entry; turning the page also hides the speaker's
    // name.
    EXPECT_EQ(m.firstDrawn, 2);
    EXPECT_EQ(GetModeWords().speakerNameShown, 0);
}

TEST_F(MessageWindow, ClickThatCompletesThePageTurnsItsPendingPageBreaks) {
    GetRevealSpeed() = 100;
    ClearMessage();
    // Entries are あ 0, break 1, い 2, break 3 and う 4.
    Show("あ[P]い[P]う");
    const MessageState& m = GetMessageState();
    // One frame at speed 100 shows nothing yet, so both breaks are still pending when the reveal
    // is finished.
    DrawMessageGlyphs(255);
    FinishGlyphReveal();
    // Both pending breaks are turned, leaving う as the first drawn entry at the page's top-left
    // position.
    EXPECT_EQ(m.firstDrawn, 4);
    EXPECT_EQ(Describe(), "0/12");
    for (int i = 0; i < m.glyphCount; ++i) EXPECT_EQ(m.glyphs[i].counter, 0);
    // Only while revealing: a finished page is left alone.
    GetModeWords().messageRevealState = 0;
    GetMessageState().glyphs[0].counter = 50;
    FinishGlyphReveal();
    EXPECT_EQ(m.glyphs[0].counter, 50);
}

// State 2: auto mode was switched off during the reveal; a screen opening
// then leaves the page to reveal itself.
TEST_F(MessageWindow, OpeningAScreenCompletesOnlyAPageRevealingOnItsOwn) {
    GetRevealSpeed() = 100;
    // State 1 is an ordinary reveal; state 2 is the case the comment above describes.
    for (int state : {1, 2}) {
        ClearMessage();
        Show("あい");
        // The state is forced after Show, which otherwise sets it for itself.
        GetModeWords().messageRevealState = state;
        FinishGlyphRevealIfShowing();
        EXPECT_EQ(GetMessageState().glyphs[1].counter == 0, state == 1) << state;
    }
}

TEST_F(MessageWindow, OutOfRangeSpeedStillEndsTheReveal) {
    GetRevealSpeed() = 100;
    ClearMessage();
    // A negative S value must not stall the counters; the test only requires the reveal to end
    // within the limit.
    Show("[S -100]あい");
    EXPECT_LT(FramesUntilRevealed(1000), 1000);
}

TEST_F(MessageWindow, InstantSpeedShowsTheWindowAndThePageAtOnce) {
    // The window starts hidden; starting a message shows it again, as the check below requires.
    SetEngineStateWord(es::kTextWindowShown, 0);
    ClearMessage();
    Show("あいう");
    EXPECT_EQ(GetEngineStateWord(es::kTextWindowShown), 1);
    EXPECT_EQ(FramesUntilRevealed(10), 1);
}

TEST_F(MessageWindow, NamePlaceholdersExpandInOnePass) {
    // Names 0 to 3; both $ and ＄ are accepted with half- or full-width digits, and names that
    // themselves look like placeholders are inserted as they stand.
    GetConfigurationState().playerNames = {Sj("太郎"), "$1", Sj("＄０"), "C"};
    struct Case {
        const char* text;
        const char* expected;
    };
    // Index 4 lies past the four names and a $ without a digit has nothing to name, so both stay
    // in the text unchanged.
    const Case cases[] = {
        {"＄０は$0", "太郎は太郎"},
        {"$1と＄１", "$1と$1"},   // a name holding a placeholder stays as it is
        {"＄２$3", "＄０C"},
        {"$4＄４$", "$4＄４$"},
        {"ｘ$", "ｘ$"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandNamePlaceholders(Sj(c.text)), Sj(c.expected)) << c.text;
}

TEST_F(MessageWindow, ClearingWritesTheBacklogEntryByTable) {
    struct Case {
        const char* what;
        std::vector<const char*> lines;
        int gameMode;
        int sceneMode;
        int viewState;
        int spriteCount;
        const char* text;  // nullptr: no entry
        const char* voice;
        const char* scene;
        const char* sprites;
        const char* commandVoice = "";  // the voice command's name, before the tags
    };
    // The voice list joins the speaker and then every voice with commas: the command's voice
    // first, then the lowercase cv tags in order. Scene and sprite strings come from the scene
    // names and the background-view state words.
    const Case cases[] = {
        {"inline voice tags go to the voice list", {"[cv a01]こんにちは[W 300][P]"}, 1, 1, 0, 0, "こんにちは", "話者,a01",
         "ROOM", ""},
        {"a voice tag in capitals is removed but not recorded", {"[CV a01]こんにちは"}, 1, 1, 0, 0, "こんにちは", "話者,",
         "ROOM", ""},
        {"three voices: the command's and two tags", {"[cv b02]あ[cv b03]い"}, 1, 1, 0, 0, "あい", "話者,b01,b02,b03",
         "ROOM", "", "b01"},
        {"trail bytes that look like a bracket or a backslash are kept", {"表ー[W 1]ソ"}, 1, 1, 0, 0, "表ーソ", "話者,", "ROOM", ""},
        {"lines join with a line feed, empty lines dropped, escapes removed", {"あ\\nい", "", "う"}, 1, 1, 0, 0,
         "あい\nう", "話者,", "ROOM", ""},
        {"tags only: no entry", {"[W 100]"}, 1, 1, 0, 0, nullptr, "", "", ""},
        {"the title: no entry", {"あ"}, 0, 1, 0, 0, nullptr, "", "", ""},
        {"the battle: no entry", {"あ"}, 1, 4, 0, 0, nullptr, "", "", ""},
        {"the background view and the sprites", {"あ"}, 1, 1, 1, 2, "あ", "話者,", "ROOM,1500,20,30", "S0,S1,77"},
        {"free placement names slot 0 only", {"あ"}, 1, 1, 0, -1, "あ", "話者,", "ROOM", "S0,77"},
    };
    for (const Case& c : cases) {
        // Recreating the lists leaves the backlog empty, which the size checks of 1 below depend
        // on.
        CreateMessageLists();
        for (const char* line : c.lines) GetMessageLines().push_back(Sj(line));
        GetBacklogSpeaker() = Sj("話者");
        GetBacklogVoices() = c.commandVoice;
        SetEngineStateWord(es::kGameMode, c.gameMode);
        GetModeWords().sceneMode = c.sceneMode;
        GetSceneNames().background = "ROOM";
        GetSceneNames().sprites[0] = "S0";
        GetSceneNames().sprites[1] = "S1";
        GetLastSpriteLine() = 77;
        // The scene string only gains the view words +1, +7 and +8 (1500, 20, 30) when the view
        // state is nonzero.
        SetEngineStateWord(es::kBgViewState, c.viewState);
        SetEngineStateWord(es::kBgViewState + 1, 1500);
        SetEngineStateWord(es::kBgViewState + 7, 20);
        SetEngineStateWord(es::kBgViewState + 8, 30);
        // A count of 2 lists two sprite names before the last sprite line (77); -1 lists slot 0
        // alone.
        SetEngineStateWord(es::kSpriteCount, c.spriteCount);
        ClearMessage();
        const BacklogLists& lists = GetBacklogLists();
        // Lines, speaker and voices are emptied on every clear, whether or not an entry was
        // written.
        EXPECT_TRUE(GetMessageLines().empty()) << c.what;
        EXPECT_TRUE(GetBacklogSpeaker().empty()) << c.what;
        EXPECT_TRUE(GetBacklogVoices().empty()) << c.what;
        if (c.text == nullptr) {
            EXPECT_TRUE(lists.text.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(lists.text.size(), 1u) << c.what;
        ASSERT_EQ(lists.scene.size(), 1u) << c.what;
        ASSERT_EQ(lists.voice.size(), 1u) << c.what;
        ASSERT_EQ(lists.sprites.size(), 1u) << c.what;
        EXPECT_EQ(lists.text[0], Sj(c.text)) << c.what;
        EXPECT_EQ(lists.voice[0], Sj(c.voice)) << c.what;
        EXPECT_EQ(lists.scene[0], c.scene) << c.what;
        EXPECT_EQ(lists.sprites[0], c.sprites) << c.what;
    }
}

TEST_F(MessageWindow, BacklogKeepsThreeHundredAndDropsTheFiftyOldest) {
    SetEngineStateWord(es::kGameMode, 1);
    GetModeWords().sceneMode = kSceneScript;
    // Each pass adds one line and clears it, writing one backlog entry.
    for (int i = 0; i < 301; ++i) {
        GetMessageLines().push_back("m" + std::to_string(i));
        ClearMessage();
        // The 301st entry trims the list to 301 - 50 = 251.
        ASSERT_EQ(GetBacklogLists().text.size(), i < 300 ? static_cast<std::size_t>(i + 1) : 251u);
    }
    const BacklogLists& lists = GetBacklogLists();
    // Entries m0 to m49 were dropped, so the oldest kept is m50; the other three lists are trimmed
    // together with it.
    EXPECT_EQ(lists.text.front(), "m50");
    EXPECT_EQ(lists.scene.size(), 251u);
    EXPECT_EQ(lists.voice.size(), 251u);
    EXPECT_EQ(lists.sprites.size(), 251u);
}

TEST_F(MessageWindow, SpeakerNameStaysUntilTheNextMessageWithoutASeparatePlate) {
    ModeWords& modes = GetModeWords();
    // A speaker name shows as state 1 and is stored among the scene names.
    SetSpeakerName("BOB", -1);
    EXPECT_EQ(modes.speakerNameShown, 1);
    EXPECT_EQ(GetSceneNames().speaker, "BOB");
    ClearMessage();
    // Clearing keeps the name up as state 2 until the next message starts, which hides it and
    // empties the stored name.
    EXPECT_EQ(modes.speakerNameShown, 2);
    Show("あ");
    EXPECT_EQ(modes.speakerNameShown, 0);
    EXPECT_EQ(GetSceneNames().speaker, "");

    // With the separate plate option the name is not carried past the clear, and an empty name
    // never shows.
    GetGameConfig().cells[kCellSeparateNamePlate] = 1;
    SetSpeakerName("BOB", -1);
    ClearMessage();
    EXPECT_EQ(modes.speakerNameShown, 0);
    SetSpeakerName("", -1);
    EXPECT_EQ(modes.speakerNameShown, 0);
}

TEST_F(MessageWindow, AutoWaitFollowsTheTextLength) {
    ModeWords& modes = GetModeWords();
    modes.autoWaitFrames = 7;
    // With autoMode not 2 the wait keeps its old value of 7.
    ComputeAutoWait(30);
    EXPECT_EQ(modes.autoWaitFrames, 7);
    modes.autoMode = 2;
    ComputeAutoWait(30);
    // 30 characters give (30 / 15 + 5) * 3 = 21 frames.
    EXPECT_EQ(modes.autoWaitFrames, (30 / 15 + 5) * 3);
    // A laid-out text passes its length; the accumulating configuration
    // collects it instead.
    ClearMessage();
    Show("あいう");
    // 7 / 15 is 0 in integer division, so the wait is the minimum of 5 * 3 = 15 frames.
    EXPECT_EQ(modes.autoWaitFrames, (7 / 15 + 5) * 3);
    GetGameConfig().cells[kCellAutoWaitOption] = 1;
    Show("あい");
    // With the option set, the length is added up in accumulatedAutoLength instead of setting the
    // wait.
    EXPECT_EQ(GetMessageState().accumulatedAutoLength, 5);
}

TEST_F(MessageWindow, StoredTextEndsEveryLineOnItsOwnRow) {
    // Each stored line starts its own row, and a "\\n" inside a line starts one more; tags still
    // add their entries.
    LayoutStoredText(0x123456, {Sj("あ[W 10]"), Sj("い\\nう"), Sj("え")});
    EXPECT_EQ(Describe(), "0/12 #106 0/22 0/32 0/42");
    const MessageState& m = GetMessageState();
    EXPECT_EQ(m.glyphs[0].colour, 0x123456u);
    // Stored text is laid out already shown, with counter 0, in the colour given.
    EXPECT_EQ(m.glyphs[0].counter, 0);
    // The layout stops at the last line of the window.
    LayoutStoredText(0, {"", "", "", Sj("あ"), Sj("い")});
    EXPECT_EQ(Describe(), "0/42");
}

TEST_F(MessageWindow, RubyOfSizeZeroLeavesTheAtlasAlone) {
    // A ruby size of 0 means the ruby is neither laid out nor drawn into the atlas, so the atlas
    // bytes stay as they were.
    GetGameConfig().rubySize = 1;  // 1 x 4 / 5 = 0
    const std::vector<std::uint8_t> before = GetFontAtlas().cells;
    ClearMessage();
    Show("[~か]漢");
    EXPECT_EQ(Describe(), "0/12");
    EXPECT_EQ(GetFontAtlas().cells, before);
}

// The back buffer after one draw of the page at the given alpha.
std::vector<std::uint32_t> DrawnPage(int alpha) {
    // Clearing first makes every pixel the glyphs don't touch read as kBlack.
    kit::ClearDrawTarget();
    DrawMessageGlyphs(alpha);
    const kit::BackBufferView view = kit::GetBackBuffer();
    std::vector<std::uint32_t> pixels;
    // Rows are copied through the view's pitch into a packed kW-wide vector, so results compare by
    // index as y * kW + x.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) pixels.push_back(view.pixels[static_cast<std::size_t>(y) * view.pitch + x]);
    return pixels;
}

TEST_F(MessageWindow, RiseEffectDrawsThePlainGlyphsTopRowsLowered) {
    SetEngineStateWord(es::kTextWindowX, 10);
    SetEngineStateWord(es::kTextOffsetX, 2);
    SetEngineStateWord(es::kTextWindowY, 4);
    SetEngineStateWord(es::kTextOffsetY, 1);
    ClearMessage();
    Show("漢");
    MessageState& m = GetMessageState();
    GetModeWords().messageRevealState = 1;
    // A step of 1 takes the glyph from 129 to 128 in the draw: the plain
    // fade, then the rise, at the same counter.
    const auto drawAt128 = [&](int effect) {
        m.glyphs[0].counter = 129;
        m.glyphs[0].effect = effect;
        m.currentStep = 1;
        return DrawnPage(255);
    };
    const std::vector<std::uint32_t> plain = drawAt128(0);
    // 128 * 4 / 255 = 2 rows of the cell are hidden at this counter.
    const int hidden = 128 * kCell / 255;
    std::vector<std::uint32_t> expected(kW * kH, kBlack);
    // Window x 10 plus offset 2 gives x 12; window y 4 plus offset 1 plus the first line's 12
    // gives y 17.
    const int x0 = 12, y0 = 5 + 12;
    // The rise draws only the glyph's top kCell - hidden rows, moved down by hidden rows, so the
    // glyph still ends at the bottom of its cell; everything else stays black.
    for (int r = 0; r < kCell - hidden; ++r)
        for (int x = x0; x < x0 + kCell; ++x)
            expected[static_cast<std::size_t>((y0 + hidden + r) * kW + x)] = plain[static_cast<std::size_t>((y0 + r) * kW + x)];
    // The returned pixels are not needed; BackBufferEquals reads the back buffer directly.
    drawAt128(1);
    EXPECT_TRUE(testing_support::BackBufferEquals("rise", expected));
    // Nothing of the plain glyph falls outside its cell.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (x < x0 || x >= x0 + kCell || y < y0 || y >= y0 + kCell) {
                ASSERT_EQ(plain[static_cast<std::size_t>(y * kW + x)], kBlack) << x << "," << y;
            }
    EXPECT_NE(plain[static_cast<std::size_t>(y0 * kW + x0)], kBlack);
}

TEST_F(MessageWindow, ShownGlyphsLookTheSameUnderEveryEffect) {
    ClearMessage();
    Show("漢字");
    // Glyph 0 is fully shown at counter 0, while glyph 1 keeps its starting counter.
    GetMessageState().glyphs[0].counter = 0;
    const std::vector<std::uint32_t> plain = DrawnPage(200);
    for (int effect = 1; effect <= 6; ++effect) {
        for (int i = 0; i < 2; ++i) GetMessageState().glyphs[i].effect = effect;
        kit::ClearDrawTarget();
        DrawMessageGlyphs(200);
        EXPECT_TRUE(testing_support::BackBufferEquals("effect " + std::to_string(effect), plain)) << effect;
    }
    // An effect number with no drawing draws nothing.
    GetMessageState().glyphs[0].effect = 9;
    GetMessageState().glyphs[1].effect = 9;
    // Effect 9 draws neither glyph: the shown one and the one still waiting.
    EXPECT_EQ(DrawnPage(200), std::vector<std::uint32_t>(kW * kH, kBlack));
}

TEST_F(MessageWindow, GlyphsOfOneCharacterShareOnePictureUntilTheAtlasChanges) {
    ClearMessage();
    Show("漢漢字");
    const MessageState& m = GetMessageState();
    // Glyphs carry a graph handle made at layout; the same character reuses it, while a different
    // character gets its own.
    const int graph = m.glyphs[0].graph;
    EXPECT_GE(graph, 0);
    EXPECT_EQ(m.glyphs[1].graph, graph);
    EXPECT_NE(m.glyphs[2].graph, graph);
    // Pixel (0, 12) is the top-left of the first glyph, where the body byte is 60.
    const std::uint32_t before = DrawnPage(255)[static_cast<std::size_t>(12 * kW)];
    // A rebuilt atlas (here every body byte white) shows on the next page.
    FontAtlas rebuilt = GetFontAtlas();
    // Every byte becomes 0xFF, so with the white unread text colour the same pixel must read
    // 0xFFFFFFFF.
    std::fill(rebuilt.cells.begin(), rebuilt.cells.end(), 0xFF);
    GetFontAtlas() = std::move(rebuilt);
    ClearMessage();
    Show("漢");
    const std::uint32_t after = DrawnPage(255)[static_cast<std::size_t>(12 * kW)];
    EXPECT_NE(before, after);
    EXPECT_EQ(after, 0xFFFFFFFFu);
}

TEST_F(MessageWindow, OverflowCompressesTheLineSpacing) {
    // Two lines fit; the second Show is checked below to set overflow.
    SetEngineStateWord(es::kMaximumLines, 2);
    ClearMessage();
    Show("あ");
    Show("漢");
    EXPECT_EQ(GetMessageState().overflow, 1);
    const std::vector<std::uint32_t> pixels = DrawnPage(255);
    // Line 2 at (2 - 1) x (10 - 8) + 4 = 6 instead of 22.
    EXPECT_NE(pixels[static_cast<std::size_t>(6 * kW)], kBlack);
    EXPECT_EQ(pixels[static_cast<std::size_t>(22 * kW)], kBlack);
}

}  // namespace

// ---- The window, its glyphs and the speaker's name plate ----

namespace {

// An opaque picture of one colour, as a graph; its soft image is kept in
// `image` so the test can free both.
int SolidGraph(int w, int h, std::uint32_t colour, int* image) {
    *image = kit::CreateArgbSoftImage(w, h);
    // The soft image is filled before conversion, so the graph carries the colour; the caller
    // frees both handles.
    kit::FillSoftImageColor(*image, colour);
    return kit::ConvertSoftImageToGraph(*image);
}

// Blends colour over below at level / 255 per channel, rounding through Div255; level 255 gives
// colour and 0 gives below, and the alpha byte is always below's.
std::uint32_t Over(std::uint32_t below, std::uint32_t colour, int level) {
    const auto channel = [&](int shift) {
        const std::uint32_t s = (colour >> shift) & 0xFF, d = (below >> shift) & 0xFF;
        return kit::spans::Div255(s * level + d * (255 - level)) << shift;
    };
    return (below & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

}  // namespace

// The window picture at the window's alpha, the glyphs and the name box at
// the text level, and the name plate at the player's window alpha setting
// even while the window fades; the separate-plate option puts the name box
// on the window without a plate; window mode 1 draws no window picture.
TEST_F(MessageWindow, WindowGlyphsAndNamePlateAreDrawnAtTheirOwnLevels) {
    // Three distinct opaque colours, so any misplaced layer shows in the pixels.
    constexpr std::uint32_t kWindow = 0xFF4080C0u, kPlate = 0xFFC08040u, kName = 0xFF20E020u;
    constexpr int wx = 8, wy = 24, ww = 48, wh = 20;  // the window
    // The plate covers rows 16 to 25, so its last two rows lie over the window's first rows at 24
    // and 25.
    constexpr int px = wx + 2, py = wy - 8, pw = 16, ph = 10;  // the plate, over the window's top rows
    int windowImage = -1, plateImage = -1;
    InterfacePictures& pictures = GetInterfacePictures();
    pictures.windowGraph = SolidGraph(ww, wh, kWindow, &windowImage);
    pictures.namePlateGraph = SolidGraph(pw, ph, kPlate, &plateImage);
    // The name box is transparent but for the name, a 6 x 4 block at (2, 2).
    const int boxImage = kit::CreateArgbSoftImage(pw, ph);
    kit::FillSoftImageColor(boxImage, 0x00000000u);
    const int nameImage = kit::CreateArgbSoftImage(6, 4);
    kit::FillSoftImageColor(nameImage, kName);
    kit::TransferSoftImageRect(boxImage, 2, 2, nameImage, 0, 0, 6, 4);
    pictures.nameBoxGraph = kit::ConvertSoftImageToGraph(boxImage);
    SetEngineStateWord(es::kTextWindowX, wx);
    SetEngineStateWord(es::kTextWindowY, wy);
    SetEngineStateWord(es::kTextOffsetX, 2);
    // Plate offsets are given relative to the window: 2 across and -8 down.
    SetEngineStateWord(es::kNamePlateOffsetX, px - wx);
    SetEngineStateWord(es::kNamePlateOffsetY, py - wy);
    // The box sits 1 pixel into the plate and the name block 2 further in, hence the + 1 + 2 in
    // the expected fills.
    GetGameConfig().cells[kCellNameBoxX] = 1;
    GetGameConfig().cells[kCellNameBoxY] = 1;
    SetUserConfigurationWord(67, 200);  // the player's window alpha
    ClearMessage();
    Show("漢");
    // The glyph is fully shown, so it is drawn at exactly the text level passed in.
    GetMessageState().glyphs[0].counter = 0;
    GetModeWords().speakerNameShown = 1;

    struct Case {
        const char* what;
        int fadeLevel;  // -1: no fade
        bool separatePlate;
        int mode;
        int windowLevel, textLevel, plateLevel;  // -1: not drawn
    };
    // Half the fade range halves the window's 200 to 100 and the text's 255 to 128, but the plate
    // keeps the player's 200.
    const Case cases[] = {
        {"shown", -1, false, 0, 200, 255, 200},
        {"half faded", 0x8000, false, 0, 100, 128, 200},
        {"separate plate", 0x8000, true, 0, 100, 128, -1},
        {"window mode 1", -1, false, 1, -1, 255, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces the fade so a fade from the previous case can't carry over.
        GetTextWindowFade() = c.fadeLevel < 0 ? TextWindowFade{} : TextWindowFade{c.fadeLevel, 0, 5, 0xFFFF};
        GetGameConfig().cells[kCellSeparateNamePlate] = c.separatePlate ? 1 : 0;
        SetEngineStateWord(es::kTextWindowMode, c.mode);

        // The window, then the glyphs drawn over it at the text level, then
        // the plate and the name.
        std::vector<std::uint32_t> expected(kW * kH, kBlack);
        // Blends in the same order the window draws, so later fills cover earlier ones where they
        // overlap.
        const auto fill = [&](int x0, int y0, int w, int h, std::uint32_t colour, int level) {
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x) {
                    std::uint32_t& p = expected[static_cast<std::size_t>(y) * kW + x];
                    p = Over(p, colour, level);
                }
        };
        if (c.windowLevel >= 0) fill(wx, wy, ww, wh, kWindow, c.windowLevel);
        // The expected page is copied into the back buffer and DrawMessageGlyphs draws over it at
        // the text level; the result is then read back, so the glyph pixels come from the same
        // drawing code instead of a copy of its arithmetic.
        const kit::BackBufferView view = kit::GetBackBuffer();
        for (int y = 0; y < kH; ++y)
            std::copy_n(expected.begin() + y * kW, kW, view.pixels + static_cast<std::ptrdiff_t>(y) * view.pitch);
        DrawMessageGlyphs(c.textLevel);
        for (int y = 0; y < kH; ++y)
            std::copy_n(view.pixels + static_cast<std::ptrdiff_t>(y) * view.pitch, kW, expected.begin() + y * kW);
        // With the separate plate the name block sits on the window itself at window + 1 + 2, with
        // no plate drawn.
        if (c.separatePlate) {
            fill(wx + 1 + 2, wy + 1 + 2, 6, 4, kName, c.textLevel);
        } else {
            fill(px, py, pw, ph, kPlate, c.plateLevel);
            fill(px + 1 + 2, py + 1 + 2, 6, 4, kName, c.textLevel);
        }

        // The buffer is cleared before the real draw, so only what DrawMessageWindow draws is
        // compared.
        kit::ClearDrawTarget();
        EXPECT_TRUE(DrawMessageWindow());
        EXPECT_TRUE(testing_support::BackBufferEquals(std::string("window ") + c.what, expected));
    }
    GetTextWindowFade() = TextWindowFade{};
    // Graphs and soft images are freed separately, and the user word is reset, since the fixture's
    // TearDown resets neither.
    for (int graph : {pictures.windowGraph, pictures.namePlateGraph, pictures.nameBoxGraph}) kit::DeleteGraphHandle(graph);
    for (int image : {windowImage, plateImage, boxImage, nameImage}) kit::DeleteSoftImageHandle(image);
    pictures = InterfacePictures{};
    SetUserConfigurationWord(67, 0);
}
