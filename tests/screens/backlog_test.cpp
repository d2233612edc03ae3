// The backlogs over a small voiced game: how text is cut into rows, a visit
// to the scene backlog that must leave the live scene exactly as it was, and
// the text backlog's rows, voice buttons and scrolling.
#include "screens/backlog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "kit/png_writer.h"
#include "kit/sjis.h"
#include "presentation/graphics_restore.h"
#include "presentation/interface_parts.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "presentation/voiced_game.h"
#include "screens/system_definitions.h"
#include "support/scenario.h"

namespace {

using namespace tsuzuri;
namespace es = engine_state;
using scenario_testing::Scenario;
using voiced_game::Plain;

TEST(BacklogRows, CutAtCharacterBoundariesAndLineFeeds) {
    struct Case {
        const char* what;
        const char* text;
        int bytesPerRow;
        std::vector<const char*> rows;
    } cases[] = {
        {"single-byte rows hold the full width", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"a double-byte character is never split", "aあいう", 4, {"aあ", "いう"}},
        {"a line feed ends the row", "ab\ncdef", 3, {"ab", "cde", "f"}},
        {"a narrow row still takes one character", "あい", 1, {"あ", "い"}},
        {"a trail byte that is a backslash stays with its lead", "表示", 2, {"表", "示"}},
        {"empty text gives no rows", "", 4, {}},
        {"a closing mark that ends the text stays on its row", "あいう。", 6, {"あいう。"}},
        {"and one that ends a line", "あいう。\nえ", 6, {"あいう。", "え"}},
        {"elsewhere it takes the character before it along", "あいう。え", 6, {"あい", "う。え"}},
        {"a small kana too", "あいうっえ", 6, {"あい", "うっえ"}},
        {"marks only: every row still makes progress", "。。。", 2, {"。", "。。"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (const char* row : c.rows) expected.push_back(kit::Sj(row));
        EXPECT_EQ(CutBacklogRows(kit::Sj(c.text), c.bytesPerRow), expected) << c.what;
    }
}

void SetEntries(std::vector<std::vector<std::string>> entries) {
    BacklogLists& lists = GetBacklogLists();
    lists = BacklogLists{};
    for (const std::vector<std::string>& e : entries) {
        lists.text.push_back(e[0]);
        lists.scene.push_back(e[1]);
        lists.sprites.push_back(e[2]);
        lists.voice.push_back(e[3]);
    }
}

class BacklogGame : public ::testing::Test {
protected:
    void SetUp() override {
        scenario_testing::GameSources game = voiced_game::VoicedGame({"@SPR A,0", "あいうえお", "@STOP"});
        game.pictures.push_back(Plain("sys_bl_vr1", 20, 20, 0xFF00FFFFu));
        game.pictures.push_back(Plain("sys_bl_vr2", 20, 20, 0xFFFFFF00u));
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(120);  // the message revealed, waiting for its click
    }
    void TearDown() override {
        if (GetModeWords().systemScreenState == 2) CloseTextBacklog();
        if (GetModeWords().systemScreenState == 3) CloseSceneBacklog();
    }
    Scenario s;
};

// The entry names seven sprites: more slots than the first five are written
// and every one must come back, pixel for pixel.
TEST_F(BacklogGame, ASceneBacklogVisitPutsTheLiveSceneBackExactly) {
    SetEntries({{"old", "", "B,C,B,C,B,C,B,12", ",V01"}});
    const std::vector<std::string> namesBefore(GetSceneNames().sprites.begin(), GetSceneNames().sprites.end());
    const int countBefore = GetEngineStateWord(es::kSpriteCount);
    const std::vector<std::uint32_t> before = s.Frame();

    OpenSceneBacklog();
    s.RunFrames(3);
    EXPECT_EQ(GetModeWords().systemScreenState, 3);
    EXPECT_EQ(GetEngineStateWord(es::kSpriteCount), 7);
    EXPECT_EQ(GetSceneNames().sprites[6], "B");
    EXPECT_EQ(GetLastSpriteLine(), 12);
    EXPECT_TRUE(IsVoicePlaying());  // the entry's voice replayed
    EXPECT_NE(s.Frame(), before);

    HandleSceneBacklogClick(1);  // a left click at the newest entry leaves
    s.RunFrames(3);
    EXPECT_EQ(GetModeWords().systemScreenState, 0);
    EXPECT_EQ(std::vector<std::string>(GetSceneNames().sprites.begin(), GetSceneNames().sprites.end()), namesBefore);
    EXPECT_EQ(GetEngineStateWord(es::kSpriteCount), countBefore);
    EXPECT_EQ(s.Frame(), before);
}

TEST_F(BacklogGame, SceneBacklogStepsWithTheWheelAndLeavesPastTheNewest) {
    SetEntries({{"one", "", "", ","}, {"two", "", "", ","}});
    OpenSceneBacklog();
    const auto wheel = [](int delta) {
        GetEngineRuntime().wheelDelta = delta;
        ScrollSceneBacklogByWheel();
    };
    wheel(1);
    EXPECT_EQ(GetSceneBacklogPosition(), 2);
    wheel(1);  // no older entry
    EXPECT_EQ(GetSceneBacklogPosition(), 2);
    wheel(-1);
    EXPECT_EQ(GetSceneBacklogPosition(), 1);
    EXPECT_EQ(GetModeWords().systemScreenState, 3);
    wheel(-1);
    EXPECT_EQ(GetModeWords().systemScreenState, 0);
}

// Each page of the scene backlog shows the face it had and lays its text in
// the room that face took; a page without one gets neither. Leaving puts
// back the page on screen with its face, or the room of a face hidden on it.
TEST(SceneBacklogFaces, EachPageShowsItsOwnFaceAndTheRoomItTook) {
    scenario_testing::GameSources game = voiced_game::VoicedGame({"はじめ", "@FACE FC", "かお", "@STOP"});
    game.config += "face_shift_text = 1\ncell 17 = 24\ncell 25 = 400\n";  // glyph pitch, text area width
    game.pictures.push_back(Plain("FC", 96, 96, 0xFFFF00FFu));
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(120);
    SetEngineStateWord(es::kGameMode, 1);  // read messages are kept in a game only
    s.Click(10, 10);
    s.RunFrames(120);
    ASSERT_EQ(GetFaceImage().shown, 1);
    ASSERT_EQ(GetFaceImage().width, 96);
    const int perLineWithFace = GetEngineStateWord(es::kCharactersPerLine);
    EXPECT_EQ(GetBacklogLists().face, (std::vector<std::string>{""}));
    // A second entry with the face, as if the page on screen had been read.
    BacklogLists& lists = GetBacklogLists();
    for (std::vector<std::string>* list : {&lists.text, &lists.scene, &lists.sprites, &lists.voice})
        list->push_back(list == &lists.text ? "kao" : "");
    lists.face.push_back("FC");

    OpenSceneBacklog();
    EXPECT_EQ(GetFaceImage().shown, 1);  // "kao", face and room
    EXPECT_EQ(GetFaceImage().width, 96);
    GetEngineRuntime().wheelDelta = 1;
    ScrollSceneBacklogByWheel();  // "はじめ", which had none
    EXPECT_EQ(GetFaceImage().shown, 0);
    EXPECT_EQ(GetFaceImage().width, 0);
    EXPECT_GT(GetEngineStateWord(es::kCharactersPerLine), perLineWithFace);
    CloseSceneBacklog();
    EXPECT_EQ(GetFaceImage().shown, 1);
    EXPECT_EQ(GetFaceImage().width, 96);
    EXPECT_EQ(GetEngineStateWord(es::kCharactersPerLine), perLineWithFace);

    // The face hidden on this page keeps its room until the next page.
    SetFace("", -1);
    OpenSceneBacklog();
    ScrollSceneBacklogByWheel();
    CloseSceneBacklog();
    EXPECT_EQ(GetFaceImage().shown, 0);
    EXPECT_EQ(GetFaceImage().width, 96);
    EXPECT_EQ(GetEngineStateWord(es::kCharactersPerLine), perLineWithFace);
}

// The colour tag changes the rest of the line; the look back lays the line
// out again as it was: the words before the tag in the line's colour, not the
// whole line in the tag's colour, and the words after it still in theirs.
TEST(SceneBacklogColour, TheLiveMessageComesBackInTheColourItBeganIn) {
    Scenario s;
    ASSERT_TRUE(s.Build(voiced_game::VoicedGame({"あい[C 900]うえお", "@STOP"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(120);
    const MessageState& m = GetMessageState();
    ASSERT_EQ(m.glyphCount, 5);
    const std::uint32_t lineColour = m.glyphs[0].colour;
    ASSERT_EQ(m.glyphs[4].colour, 0x900000u);
    ASSERT_NE(lineColour, 0x900000u);
    SetEntries({{"old", "", "", ","}});

    OpenSceneBacklog();
    s.RunFrames(2);
    CloseSceneBacklog();
    ASSERT_EQ(m.glyphCount, 5);
    for (int i = 0; i < m.glyphCount; ++i) EXPECT_EQ(m.glyphs[i].colour, i < 2 ? lineColour : 0x900000u) << i;
}

// A looping picture sequence, or the movie mode a script may set, is no
// large view: a look back at older entries, zoomed or not, and forward past
// the newest must bring it back rather than leave a black scene.
TEST(SceneBacklogOverAMovingBackground, TheSequenceOrMovieModeComesBack) {
    constexpr std::uint32_t kSequence = 0xFF00C000u;
    struct Case {
        const char* what;
        bool movieMode;
        std::vector<std::vector<std::string>> entries;
    } cases[] = {
        {"sequence, entries over plain backgrounds", false, {{"one", "ROOM", "", ","}, {"two", "ROOM,0,0,0", "", ","}}},
        {"sequence, an older entry in a large view", false,
         {{"one", "ROOM,512000,80000,60000", "", ","}, {"two", "ROOM,0,0,0", "", ","}}},
        {"the movie mode", true, {{"one", "ROOM", "", ","}, {"two", "ROOM", "", ","}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario_testing::GameSources game =
            voiced_game::VoicedGame({"@BG ROOM,0", "@BG_ANIM SEQ,0", "あいうえお", "@STOP"});
        game.pictures.push_back(Plain("ROOM", 640, 480, 0xFF204060u));
        std::vector<std::uint32_t> pixels(32 * 24, kSequence);
        std::vector<std::uint8_t> png;
        ASSERT_TRUE(kit::EncodeArgbPixelsAsPng(pixels.data(), 32, 24, 32, png));
        game.files["tn_jpg/SEQ1.JPG"] = std::string(png.begin(), png.end());
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(120);
        if (c.movieMode) SetEngineStateWord(es::kBgViewState, 4);
        const int mode = GetEngineStateWord(es::kBgViewState);
        ASSERT_EQ(mode, c.movieMode ? 4 : 5);
        SetEntries(c.entries);

        const auto wheel = [&](int delta) {
            GetEngineRuntime().wheelDelta = delta;
            ScrollSceneBacklogByWheel();
            s.RunFrames(2);
        };
        OpenSceneBacklog();
        s.RunFrames(2);
        wheel(1);
        wheel(-1);
        wheel(-1);  // past the newest: closed
        ASSERT_EQ(GetModeWords().systemScreenState, 0);
        EXPECT_EQ(GetEngineStateWord(es::kBgViewState), mode);
        if (c.movieMode) continue;
        EXPECT_EQ(GetSceneNames().bgAnimation, "SEQ");
        int width = 0;
        const std::vector<std::uint32_t> frame = s.Frame(&width);
        EXPECT_EQ(frame.at(static_cast<std::size_t>(20 * width + 320)), kSequence);
    }
}

class TextBacklogGame : public BacklogGame {
protected:
    void SetUp() override {
        BacklogGame::SetUp();
        GameConfig& config = GetGameConfig();
        config.cells[106] = 400;  // page width and height: 400 x 220, rows of 40: five visible
        config.cells[107] = 220;
        config.cells[108] = 100;  // page at (100, 50)
        config.cells[109] = 50;
        config.cells[110] = 40;
        config.cells[111] = 40;  // voice buttons at x 40
        config.cells[112] = 0;   // no blank lines between entries
        GetInterfacePictures().backlogPitchX = 20;  // rows of 400 / 20 * 2 - 2 = 38 bytes
    }
};

// Three voices: the header row and the two rows below it each get a button,
// and a click on the third plays that voice through the mixer.
TEST_F(TextBacklogGame, EachVoiceGetsAButtonThatReplaysIt) {
    SetEntries({{"abc\ndef", "", "", "Bob,V02,V01,V02"}});
    StopVoice();
    OpenTextBacklog();
    const TextBacklog& t = GetTextBacklog();
    ASSERT_EQ(t.visibleRows, 5);
    EXPECT_EQ(t.backlogLines, (std::vector<std::string>{">Bob,V02,V01,V02", "abc", "def"}));
    // Three lines on five rows sit at the top.
    EXPECT_EQ(t.rowVoices[0], "V02");
    EXPECT_EQ(t.rowVoices[1], "V01");
    EXPECT_EQ(t.rowVoices[2], "V02");
    EXPECT_TRUE(t.rowVoices[3].empty());

    GetEngineRuntime().mouseX = 45;
    GetEngineRuntime().mouseY = 50 + 40 + 5;
    UpdateTextBacklogHover();
    EXPECT_EQ(t.hover, 11);
    ASSERT_FALSE(IsVoicePlaying());
    HandleTextBacklogClick(1);
    EXPECT_TRUE(IsVoicePlaying());
}

// The position can run past the top: the page stops there and as many
// notches forward are needed before it moves again.
TEST_F(TextBacklogGame, TheWheelScrollsOneLineAndMayRunPastTheTop) {
    std::vector<std::vector<std::string>> entries;
    for (int i = 0; i < 8; ++i) entries.push_back({"line" + std::to_string(i), "", "", ","});
    SetEntries(entries);
    OpenTextBacklog();
    const TextBacklog& t = GetTextBacklog();
    ASSERT_EQ(t.backlogLines.size(), 8u);
    const auto wheel = [](int delta) {
        GetEngineRuntime().wheelDelta = delta;
        ScrollTextBacklogByWheel();
    };
    wheel(-1);
    EXPECT_EQ(t.backlogPosition, 1);  // already at the newest
    for (int i = 0; i < 20; ++i) wheel(1);
    EXPECT_EQ(t.backlogPosition, 9);  // stops once past the line count
    EXPECT_EQ(t.thumbOffset, 0);
    wheel(-1);
    EXPECT_EQ(t.backlogPosition, 8);
}

TEST_F(TextBacklogGame, APitchOfZeroStillCutsRowsAndAThumbTrackOfZeroIsSafe) {
    GetInterfacePictures().backlogPitchX = 0;
    GetGameConfig().cells[100] = 0;
    GetGameConfig().cells[101] = 0;  // no track
    SetEntries({{"ab", "", "", ","}});
    OpenTextBacklog();
    EXPECT_EQ(GetTextBacklog().backlogLines, (std::vector<std::string>{"a", "b"}));
    GetTextBacklog().thumbDragging = true;  // the thumb follows the mouse over no track
    UpdateTextBacklogHover();
    EXPECT_EQ(GetTextBacklog().backlogPosition, 1);
}

// The base and the page stay from one opening to the next: a reopening
// shows the same screen, also when every graph or every picture was lost
// while it was closed, and a new dimming colour is not hidden by the kept
// base.
TEST_F(TextBacklogGame, AReopeningShowsTheSameScreenAfterLostGraphsAndPictures) {
    SetEntries({{"abc", "", "", "Bob,V01"}, {"def", "", "", ","}});
    GetSystemLayout().backlogDark = {0, 0, 80, 160};
    const auto shown = [&] {
        OpenTextBacklog();
        s.RunFrames(2);
        std::vector<std::uint32_t> frame = s.Frame();
        CloseTextBacklog();
        s.RunFrames(2);
        return frame;
    };
    const std::vector<std::uint32_t> first = shown();
    EXPECT_EQ(shown(), first);
    OnGraphicsLost();
    EXPECT_EQ(shown(), first);
    // Every picture gone (the parts with them): the base is made again.
    GetDriverEntries().clearGraphicsMemory(1);
    RecreateGraphics(1);
    s.RunFrames(2);
    int width = 0;
    s.Frame(&width);
    const std::size_t corner = static_cast<std::size_t>(5 * width + 5);
    EXPECT_EQ(shown()[corner], first[corner]);
    GetSystemLayout().backlogDark = {80, 0, 0, 160};
    EXPECT_NE(shown(), first);
}

TEST(Backlog, ClearBacklogEmptiesTheListsAndTheMessageLines) {
    SetEntries({{"a", "b", "c", "d"}});
    GetMessageLines() = {"x"};
    ClearBacklog();
    EXPECT_TRUE(GetBacklogLists().text.empty());
    EXPECT_TRUE(GetBacklogLists().voice.empty());
    EXPECT_TRUE(GetMessageLines().empty());
}

}  // namespace
