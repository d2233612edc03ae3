// The text, window and sound commands run from compiled script lines in a
// headless game: what the message window shows and how the script waits,
// where the text window sits, and what each sound command leaves playing on
// the sound channels and in the scene's names.
#include "presentation/text_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/staff_roll_entries.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "kit/headless.h"
#include "kit/sjis.h"
#include "presentation/interface_parts.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "script/compiled_script.h"
#include "script/interpreter_step.h"
#include "script/script_slot.h"
#include "support/scenario.h"
#include "support/scope_exit.h"
#include "voiced_game.h"

namespace {

using scenario_testing::Scenario;
using tsuzuri::GetSceneNames;
using tsuzuri::GetSoundChannels;
namespace es = tsuzuri::engine_state;

int Word(int n) { return tsuzuri::GetEngineStateWord(n); }

int LoopHandle(int channel) { return GetSoundChannels().loopSe[static_cast<std::size_t>(channel)].handle; }
int LoopDelta(int channel) { return GetSoundChannels().loopSe[static_cast<std::size_t>(channel)].delta; }

// The words the sound cases look at, printed when a case fails.
std::string SoundWords() {
    const tsuzuri::SoundChannels& ch = GetSoundChannels();
    std::string out = "oneShotSe " + std::to_string(ch.oneShotSe) + ", multiSe[0] " + std::to_string(ch.multiSe[0]);
    for (int i = 0; i < 4; ++i)
        out += ", loop " + std::to_string(i) + " handle " + std::to_string(LoopHandle(i)) + " delta " +
               std::to_string(LoopDelta(i));
    out += ", backgroundVoiceA " + std::to_string(ch.backgroundVoiceA) + ", loopSeChannel0 \"" +
           GetSceneNames().loopSeChannel0 + "\", bgVoice \"" + GetSceneNames().bgVoice + "\", lastVoice \"" +
           GetSceneNames().lastVoice + "\", backlog voices \"" + tsuzuri::GetBacklogVoices() + "\", music requested " +
           std::to_string(Word(es::kMusicRequested)) + " playing " + std::to_string(Word(es::kMusicPlaying));
    return out;
}

struct SoundCase {
    const char* what;
    std::vector<std::string> lines;
    std::function<bool()> holds;
};
// Listings show the case by its name rather than its bytes.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.what; }

class SoundCommandLines : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundCommandLines, LeaveTheChannels) {
    const SoundCase& c = GetParam();
    std::vector<std::string> lines = c.lines;
    lines.push_back("!V1=1");
    lines.push_back("@STOP");
    Scenario s;
    ASSERT_TRUE(s.Build(voiced_game::VoicedGame(lines)));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    for (int i = 0; i < 10 && s.V(1) == 0; ++i) s.RunFrames(1);
    ASSERT_EQ(s.V(1), 1);  // no sound command ends the frame's run
    EXPECT_TRUE(c.holds()) << SoundWords();
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SoundCommandLines,
    ::testing::Values(
        SoundCase{"SePlays", {"@SE S01"}, [] { return GetSoundChannels().oneShotSe >= 0; }},
        SoundCase{"MultiPlays", {"@MULTI S01"}, [] { return GetSoundChannels().multiSe[0] >= 0; }},
        SoundCase{"SeloopPlaysOnItsChannel", {"@SELOOP S01,2"}, [] { return LoopHandle(2) >= 0 && LoopHandle(0) < 0; }},
        SoundCase{"SeloopZeroStopsTheChannel", {"@SELOOP S01,0", "@SELOOP 0,0"},
                  [] { return LoopHandle(0) < 0 && GetSceneNames().loopSeChannel0.empty(); }},
        SoundCase{"SeloopKeepsChannelZerosName", {"@SELOOP S01,0"},
                  [] { return GetSceneNames().loopSeChannel0 == "S01"; }},
        SoundCase{"SeoffStopsOneChannel", {"@SE S01", "@SELOOP S01,1", "@SELOOP S01,2", "@SEOFF 1"},
                  [] { return LoopHandle(1) < 0 && LoopHandle(2) >= 0 && GetSoundChannels().oneShotSe >= 0; }},
        // Stopping another channel must not make a save forget channel 0's loop.
        SoundCase{"SeoffOnAnotherChannelKeepsChannelZerosName", {"@SELOOP S01,0", "@SELOOP S01,2", "@SEOFF 2"},
                  [] { return LoopHandle(0) >= 0 && GetSceneNames().loopSeChannel0 == "S01"; }},
        // After a cross-fade channel 0 plays in channel 1: stopping that
        // channel stops channel 0's loop, and a save must not restart it.
        SoundCase{"SeoffOfTheCrossfadedSideClearsChannelZerosName",
                  {"@SELOOP S01,0", "@LPSEXF S01,1000", "@SELOOP S01,0", "@SEOFF 1"},
                  [] { return LoopHandle(1) < 0 && GetSceneNames().loopSeChannel0.empty(); }},
        SoundCase{"SeoffAloneStopsEveryLoopAndTheOneShot", {"@SE S01", "@SELOOP S01,1", "@SELOOP S01,2", "@SEOFF"},
                  [] { return LoopHandle(1) < 0 && LoopHandle(2) < 0 && GetSoundChannels().oneShotSe < 0; }},
        SoundCase{"LpsefiFadesIn", {"@LPSEFI S01,1000,3"}, [] { return LoopHandle(3) >= 0 && LoopDelta(3) > 0; }},
        SoundCase{"LpsefoFadesOut", {"@SELOOP S01,3", "@LPSEFO 1000,3"}, [] { return LoopDelta(3) < 0; }},
        SoundCase{"LpsexfCrossfades", {"@SELOOP S01,0", "@LPSEXF S01,1000"},
                  [] { return LoopDelta(0) < 0 && LoopHandle(1) >= 0; }},
        SoundCase{"BgcvPlaysAndIsNamed", {"@BGCV V01"},
                  [] { return GetSoundChannels().backgroundVoiceA >= 0 && GetSceneNames().bgVoice == "V01"; }},
        SoundCase{"MusicByNumber", {"@MUSIC 3"},
                  [] { return Word(es::kMusicRequested) == 3 && Word(es::kMusicPlaying) == 3; }},
        // A negative number fades the music out; it is no request for music 0.
        SoundCase{"MusicNegativeFadesOut", {"@MUSIC 3", "@MUSIC -20"},
                  [] { return Word(es::kMusicRequested) == 3 && Word(es::kMusicPlaying) == 0; }},
        // The voice of the message being collected for the backlog is named
        // only in a game, not on the title.
        SoundCase{"CvOnTheTitleLeavesTheBacklogVoice", {"@CV V01"},
                  [] { return GetSceneNames().lastVoice == "V01" && tsuzuri::GetBacklogVoices().empty(); }},
        SoundCase{"CvInAGameNamesTheBacklogVoice", {"!S1=1", "@CV V01"},
                  [] { return tsuzuri::GetBacklogVoices() == "V01"; }},
        SoundCase{"BgcvOffInAnyCaseStops", {"@BGCV V01", "@BGCV oFf"},
                  [] { return GetSoundChannels().backgroundVoiceA < 0 && GetSceneNames().bgVoice.empty(); }}),
    [](const auto& param) { return std::string(param.param.what); });

// ---- Text and window lines ----

using tsuzuri::GetMessageLines;
using tsuzuri::GetMessageState;

// A game whose message window sits along the bottom: 28 full-width
// characters a line, 3 lines. With `accumulate` (cell 93 = 2) text lines
// have no wait of their own, the empty line is the clearing wait, and the
// auto-wait length adds up over the lines.
scenario_testing::GameSources TextGame(std::vector<std::string> lines, bool accumulate = false) {
    scenario_testing::GameSources game;
    game.config +=
        "cell 17 = 24\ncell 18 = 34\ncell 19 = 28\ncell 20 = 3\ncell 21 = 760\ncell 22 = 150\n"
        "cell 23 = 20\ncell 24 = 440\ncell 25 = 700\ncell 26 = 110\ncell 27 = 30\ncell 28 = 20\n";
    if (accumulate) game.config += "cell 93 = 2\n";
    game.scripts["_start"] = std::move(lines);
    return game;
}

void ClickOnce(Scenario& s) {
    s.Click(400, 300, 1, 4);
    s.RunFrames(10);
}

int GlyphCount() { return GetMessageState().glyphCount; }

TEST(TextLines, ShowTheTextAndWaitForTheClickThatClearsIt) {
    Scenario s;
    ASSERT_TRUE(s.Build(TextGame({"!V1=1", "あいうえお", "!V2=1", "@STOP"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(120);  // the whole message revealed
    EXPECT_EQ(s.V(1), 1);
    EXPECT_EQ(s.V(2), 0);  // the implicit wait holds the script
    EXPECT_EQ(s.WaitState(), tsuzuri::kWaitClickClears);
    EXPECT_EQ(GetMessageLines(), std::vector<std::string>{kit::Sj("あいうえお")});
    EXPECT_EQ(GlyphCount(), 5);
    EXPECT_EQ(tsuzuri::GetEngineStateWord(es::kTextWindowShown), 1);  // the text showed the window
    ClickOnce(s);
    EXPECT_EQ(s.V(2), 1);
    EXPECT_EQ(GlyphCount(), 0);
    EXPECT_TRUE(GetMessageLines().empty());
}

struct WaitCase {
    const char* what;
    std::vector<std::string> lines;  // a message "あいう" and its wait, accumulating
    int waitState;
    bool lengthKept;   // the accumulated auto-wait length survives the wait
    int glyphsAfter;   // glyphs on the page after the releasing click
};
// Listings show the case by its name rather than its bytes.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.what; }

class WaitLines : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitLines, WaitForAClick) {
    const WaitCase& c = GetParam();
    std::vector<std::string> lines = c.lines;
    lines.push_back("!V1=1");
    lines.push_back("@STOP");
    Scenario s;
    ASSERT_TRUE(s.Build(TextGame(lines, true)));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(120);
    EXPECT_EQ(s.V(1), 0);
    EXPECT_EQ(s.WaitState(), c.waitState);
    EXPECT_EQ(GetMessageState().accumulatedAutoLength > 0, c.lengthKept);
    ClickOnce(s);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_EQ(GlyphCount(), c.glyphsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WaitLines,
    ::testing::Values(WaitCase{"EmptyLineClears", {"あいう", ""}, tsuzuri::kWaitClickClears, false, 0},
                      WaitCase{"EqualsKeeps", {"あいう", "="}, tsuzuri::kWaitClickKeeps, false, 3},
                      WaitCase{"ClickKeepsTheLength", {"あいう", "@CLICK"}, tsuzuri::kWaitClickKeeps, true, 3}),
    [](const auto& param) { return std::string(param.param.what); });

TEST(TextLines, AKeptMessageGrowsByTheNextLine) {
    Scenario s;
    ASSERT_TRUE(s.Build(TextGame({"あいう\\", "=", "えお", "!V1=1", "@STOP"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(120);
    ClickOnce(s);
    s.RunFrames(120);
    EXPECT_EQ(GetMessageLines().size(), 2u);
    EXPECT_EQ(GlyphCount(), 5);
}

TEST(TextLines, ClsClearsThePageAndGoesOn) {
    Scenario s;
    ASSERT_TRUE(s.Build(TextGame({"あいう\\", "@CLS", "!V1=1", "@STOP"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(10);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_EQ(GlyphCount(), 0);
    EXPECT_TRUE(GetMessageLines().empty());
}

// Under Ctrl a text line costs no frame of its own even when every record
// ends the frame's run (S10): each message takes one frame, its wait's.
TEST(TextLines, WhileSkippingATextLineRunsOn) {
    std::vector<std::string> lines = {"!S10=1"};
    constexpr int kLines = 10;
    for (int i = 0; i < kLines; ++i) lines.push_back("あいう");
    lines.push_back("!V1=1");
    lines.push_back("@STOP");
    Scenario s;
    ASSERT_TRUE(s.Build(TextGame(lines)));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    kit::HeadlessPushKey(scenario_testing::kKeyCtrl, true);
    int frames = 0;
    while (s.V(1) == 0 && frames < 4 * kLines) frames += s.RunFrames(1);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_LE(frames, kLines + 3);
}

std::vector<std::string>& RollLines() {
    static std::vector<std::string> lines;
    return lines;
}

// In the staff roll every text line, and every empty line as a blank, goes
// to the roll instead of the message window.
TEST(TextLines, InTheStaffRollGoToTheRoll) {
    Scenario s;
    ASSERT_TRUE(s.Build(TextGame({"あいう", "", "えお", "@STOP"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    RollLines().clear();
    tsuzuri::GetStaffRollEntries().addStaffRollLine = [](std::string_view text) {
        RollLines().emplace_back(text);
        tsuzuri::GetEngineRuntime().rollStepsScript = 0;
    };
    testing_support::ScopeExit restore(
        [] { tsuzuri::GetStaffRollEntries().addStaffRollLine = tsuzuri::StaffRollEntries{}.addStaffRollLine; });
    tsuzuri::GetModeWords().sceneMode = tsuzuri::kSceneStaffRoll;
    for (int i = 0; i < 10; ++i) {
        tsuzuri::GetEngineRuntime().rollStepsScript = 1;  // the roll asks for the next line
        s.RunFrames(1);
    }
    EXPECT_EQ(RollLines(), (std::vector<std::string>{kit::Sj("あいう"), "", kit::Sj("えお")}));
    EXPECT_TRUE(GetMessageLines().empty());
    EXPECT_EQ(GlyphCount(), 0);
}

// Patches the operand of the first speaker-by-number record of the main
// script, as a damaged script might hold it.
void SetSpeakerNumberInScript(int n) {
    tsuzuri::ScriptSlot& slot = tsuzuri::GetScriptSlot(0);
    tsuzuri::ScriptRecord record;
    for (std::int32_t at = 0; tsuzuri::ReadSlotRecord(slot, at, record); at = record.next) {
        if (record.opcode == 12) {
            slot.code[static_cast<std::size_t>(record.operandsStart)] = static_cast<std::uint8_t>(n);
            return;
        }
    }
    ADD_FAILURE() << "no speaker record";
}

struct SpeakerCase {
    const char* what;
    int number;
    const char* shown;  // UTF-8
    bool reported;
};
// Listings show the case by its name rather than its bytes.
void PrintTo(const SpeakerCase& c, std::ostream* os) { *os << c.what; }

class SpeakerByNumber : public ::testing::TestWithParam<SpeakerCase> {};

TEST_P(SpeakerByNumber, NamesAPlayerNameOrIsIgnored) {
    const SpeakerCase& c = GetParam();
    Scenario s;
    ASSERT_TRUE(s.Build(TextGame({"!S1=1", ">$0", "!V1=1", "@STOP"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    tsuzuri::GetConfigurationState().playerNames = {kit::Sj("アオ"), kit::Sj("ハナ"),
                                                    kit::Sj("ソラ"), kit::Sj("ミナ")};
    SetSpeakerNumberInScript(c.number);
    s.RunFrames(5);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_EQ(GetSceneNames().speaker, kit::Sj(c.shown));
    EXPECT_EQ(tsuzuri::GetBacklogSpeaker(), kit::Sj(c.shown));
    EXPECT_EQ(s.Reported("範囲外"), c.reported);
}

INSTANTIATE_TEST_SUITE_P(Numbers, SpeakerByNumber,
                         ::testing::Values(SpeakerCase{"First", 0, "アオ", false},
                                           SpeakerCase{"Last", 3, "ミナ", false},
                                           SpeakerCase{"BeyondTheNames", 4, "", true},
                                           SpeakerCase{"FarBeyond", 255, "", true}),
                         [](const auto& param) { return std::string(param.param.what); });

TEST(TextLines, SpeakerByNameExpandsItsPlaceholders) {
    Scenario s;
    ASSERT_TRUE(s.Build(TextGame({">$1さん", "!V1=1", "@STOP"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    tsuzuri::GetConfigurationState().playerNames[1] = kit::Sj("ハナ");
    s.RunFrames(5);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_EQ(GetSceneNames().speaker, kit::Sj("ハナさん"));
}

TEST(WindowLines, OpenAndCloseFadeWhileTheScriptWaits) {
    Scenario s;
    ASSERT_TRUE(s.Build(TextGame({"@WIN_OPEN 600", "!V1=1", "@WIN_CLOSE 600", "!V2=1", "@STOP"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(2);
    EXPECT_TRUE(tsuzuri::IsTextWindowFading());
    EXPECT_EQ(s.V(1), 0);  // the script waits for the fade
    const int level = tsuzuri::GetTextWindowFade().level;
    EXPECT_GT(level, 0);
    EXPECT_LT(level, 0xFFFF);
    s.RunFrames(12);  // 600 ms is ten frames
    EXPECT_EQ(s.V(1), 1);
    EXPECT_EQ(s.S(es::kTextWindowShown), 0);  // WIN_CLOSE hides it at once and fades
    EXPECT_TRUE(tsuzuri::IsTextWindowFading());
    EXPECT_EQ(s.V(2), 0);
    s.RunFrames(12);
    EXPECT_EQ(s.V(2), 1);
    EXPECT_EQ(tsuzuri::GetTextWindowFade().level, 0);
}

TEST(WindowLines, ChangeWindowPlacesItAndKeepsTheGrid) {
    Scenario s;
    ASSERT_TRUE(s.Build(TextGame({"@CHG_TW OWN_TW,1,2,3,4,5,6,7,8,9,10", "!V1=1", "@STOP"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    const std::vector<int> gridBefore = {s.S(190), s.S(191), s.S(192), s.S(193)};
    EXPECT_EQ(gridBefore, (std::vector<int>{28, 3, 24, 34}));
    s.RunFrames(5);
    ASSERT_EQ(s.V(1), 1);
    EXPECT_EQ(tsuzuri::GetCustomTextWindowName(), "OWN_TW");
    EXPECT_EQ(s.S(es::kTextWindowMode), 2);
    const std::vector<int> placed = {s.S(184), s.S(185), s.S(186), s.S(187), s.S(188),
                                     s.S(189), s.S(194), s.S(195), s.S(182), s.S(183)};
    EXPECT_EQ(placed, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ((std::vector<int>{s.S(190), s.S(191), s.S(192), s.S(193)}), gridBefore);
}

struct WindowCase {
    const char* what;
    std::vector<std::string> lines;
    std::function<bool(const Scenario&)> holds;
};
// Listings show the case by its name rather than its bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.what; }

class WindowStateLines : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowStateLines, SetTheWindowState) {
    const WindowCase& c = GetParam();
    std::vector<std::string> lines = c.lines;
    lines.push_back("!V1=1");
    lines.push_back("@STOP");
    Scenario s;
    ASSERT_TRUE(s.Build(TextGame(lines)));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(5);
    ASSERT_EQ(s.V(1), 1);
    EXPECT_TRUE(c.holds(s)) << "window shown " << s.S(es::kTextWindowShown) << ", mode " << s.S(es::kTextWindowMode)
                            << ", y " << s.S(es::kTextWindowY);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WindowStateLines,
    ::testing::Values(
        WindowCase{"TwSetShows", {"@TW_SET 1"}, [](const Scenario& s) { return s.S(es::kTextWindowShown) == 1; }},
        WindowCase{"TwSetHides", {"@TW_SET 1", "@TW_SET 0"},
                   [](const Scenario& s) { return s.S(es::kTextWindowShown) == 0; }},
        // The full-screen layout puts the window at the corner.
        WindowCase{"TwModeFullScreen", {"@TW_MODE 1"},
                   [](const Scenario& s) { return s.S(es::kTextWindowMode) == 1 && s.S(es::kTextWindowY) == 0; }},
        WindowCase{"TwModeBack", {"@TW_MODE 1", "@TW_MODE 0"},
                   [](const Scenario& s) { return s.S(es::kTextWindowMode) == 0 && s.S(es::kTextWindowY) == 440; }}),
    [](const auto& param) { return std::string(param.param.what); });

}  // namespace
