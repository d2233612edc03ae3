// Voice-synchronised events and SYNC, run from compiled script
// lines in a headless game: how SYNC orders its table, when the events fire
// against the voice's clock, what a stop or the next voice discards, and how
// a skipped voiced scene ends in the same picture as one played through.
#include "presentation/voice_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/scene_names.h"
#include "core/skip_state.h"
#include "kit/clock.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "support/scenario.h"
#include "voiced_game.h"

using scenario_testing::GameSources;
using scenario_testing::Scenario;

namespace {

using voiced_game::VoicedGame;

// The timeline as "time kind number1 number2 name" per registered event.
std::vector<std::string> TimelineRows() {
    const tsuzuri::VoiceTimeline& t = tsuzuri::GetVoiceTimeline();
    std::vector<std::string> rows;
    for (int i = 0; i < t.count; ++i) {
        const tsuzuri::VoiceEvent& e = t.events[static_cast<std::size_t>(i)];
        rows.push_back(std::to_string(e.time) + " " + std::to_string(e.kind) + " " + std::to_string(e.number1) + " " +
                       std::to_string(e.number2) + " " + e.name);
    }
    return rows;
}

// The missing sounds that S events tried to play, in the order they fired.
std::vector<std::string> SoundsFired(const Scenario& s) {
    std::vector<std::string> fired;
    for (const std::string& text : s.Reports()) {
        const std::size_t at = text.find("SE: SND");
        if (at != std::string::npos) fired.push_back(text.substr(at + 4, 4));
    }
    return fired;
}

// Frames until the script has set V1 to the value (at most 20).
void RunUntilV1(Scenario& s, int value) {
    for (int i = 0; i < 20 && s.V(1) != value; ++i) s.RunFrames(1);
    ASSERT_EQ(s.V(1), value);
}

// The picture each shown sprite slot draws.
std::string ShownSprite(int slot) {
    const int entry = tsuzuri::GetSpriteSlots()[static_cast<std::size_t>(slot)].cache[0];
    if (entry < 0) return "";
    return tsuzuri::GetSpriteImageCache()[static_cast<std::size_t>(entry)].name;
}

class VoiceTimelineTest : public ::testing::Test {
protected:
    void TearDown() override { tsuzuri::GetSkipState() = tsuzuri::SkipState{}; }
};

struct SyncCase {
    const char* what;
    std::vector<std::string> syncLines;  // after "@CV V01"
    std::vector<std::string> expected;   // TimelineRows()
};
// Listings show the case by its name rather than its bytes.
void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.what; }

class SyncOrdering : public VoiceTimelineTest, public ::testing::WithParamInterface<SyncCase> {};

std::vector<std::string> SeventeenSyncs() {
    std::vector<std::string> lines;
    for (int i = 0; i < 17; ++i) lines.push_back("@SYNC " + std::to_string(1000 + i) + ",S,N" + std::to_string(i));
    return lines;
}

std::vector<std::string> FirstSixteenRows() {
    std::vector<std::string> rows;
    for (int i = 0; i < 16; ++i) rows.push_back(std::to_string(1000 + i) + " 3 0 0 N" + std::to_string(i));
    return rows;
}

// Times of a second or more: nothing has fired when the first frame ends.
TEST_P(SyncOrdering, KeepsTheTableInTimeOrder) {
    const SyncCase& c = GetParam();
    std::vector<std::string> lines = {"@CV V01"};
    lines.insert(lines.end(), c.syncLines.begin(), c.syncLines.end());
    lines.push_back("!V1=7");
    lines.push_back("@STOP");
    Scenario s;
    ASSERT_TRUE(s.Build(VoicedGame(lines)));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    RunUntilV1(s, 7);  // every SYNC record read whole
    EXPECT_EQ(TimelineRows(), c.expected);
    EXPECT_EQ(tsuzuri::GetVoiceTimeline().cursor, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SyncOrdering,
    ::testing::Values(
        SyncCase{"OutOfOrderEndSorted",
                 {"@SYNC 1500,W", "@SYNC 1000,S,SE1", "@SYNC 1200,B,ROOM,3", "@SYNC 1100,F,FACE"},
                 {"1000 3 0 0 SE1", "1100 5 0 0 FACE", "1200 2 3 0 ROOM", "1500 6 0 0 "}},
        SyncCase{"SameTimeLaterFirst",
                 {"@SYNC 1000,S,FIRST", "@SYNC 2000,S,LAST", "@SYNC 1000,S,SECOND"},
                 {"1000 3 0 0 SECOND", "1000 3 0 0 FIRST", "2000 3 0 0 LAST"}},
        SyncCase{"SeventeenthDropped", SeventeenSyncs(), FirstSixteenRows()},
        SyncCase{"ManpuSlot", {"@SYNC 1200,M,STAR,2"}, {"1200 4 2 0 STAR"}},
        SyncCase{"SpriteSlotAndEffect", {"@SYNC 1000,T,B,3,7"}, {"1000 1 3 7 B"}}),
    [](const auto& param) { return std::string(param.param.what); });

// Three events at 100, 500 and 1500 ms fire one by one as the voice's clock
// reaches each, and never again.
TEST_F(VoiceTimelineTest, EventsFireWhenTheirTimeComes) {
    Scenario s;
    ASSERT_TRUE(s.Build(VoicedGame({"@CV V01", "@SYNC 1500,S,SNDC", "@SYNC 100,S,SNDA", "@SYNC 500,S,SNDB", "!V1=1",
                                    "@UNTIL CV", "@STOP"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    RunUntilV1(s, 1);
    EXPECT_EQ(SoundsFired(s), std::vector<std::string>{});
    kit::AdvanceVirtualClock(200);
    s.RunFrames(1);
    EXPECT_EQ(SoundsFired(s), (std::vector<std::string>{"SNDA"}));
    kit::AdvanceVirtualClock(400);
    s.RunFrames(1);
    EXPECT_EQ(SoundsFired(s), (std::vector<std::string>{"SNDA", "SNDB"}));
    kit::AdvanceVirtualClock(1000);
    s.RunFrames(20);
    EXPECT_EQ(SoundsFired(s), (std::vector<std::string>{"SNDA", "SNDB", "SNDC"}));
}

// A frame that comes late fires every event that has fallen due, in time
// order, once.
TEST_F(VoiceTimelineTest, ALongFrameFiresEveryDueEventInOrder) {
    Scenario s;
    ASSERT_TRUE(s.Build(VoicedGame({"@CV V01", "@SYNC 1500,S,SNDC", "@SYNC 100,S,SNDA", "@SYNC 3000,S,SNDD",
                                    "@SYNC 500,S,SNDB", "!V1=1", "@UNTIL CV", "@STOP"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    RunUntilV1(s, 1);
    ASSERT_EQ(SoundsFired(s), std::vector<std::string>{});
    kit::AdvanceVirtualClock(2000);
    s.RunFrames(1);
    EXPECT_EQ(SoundsFired(s), (std::vector<std::string>{"SNDA", "SNDB", "SNDC"}));
    EXPECT_EQ(tsuzuri::GetVoiceTimeline().cursor, 3);
    s.RunFrames(5);
    EXPECT_EQ(SoundsFired(s), (std::vector<std::string>{"SNDA", "SNDB", "SNDC"}));
}

// The events of a voice that stops, or that the next voice replaces, never
// fire.
TEST_F(VoiceTimelineTest, AStopOrTheNextVoiceDiscardsPendingEvents) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool stopFromOutside;
    } cases[] = {
        {"stop", {"@CV V01", "@SYNC 500,S,SNDA"}, true},
        {"next voice", {"@CV V01", "@SYNC 500,S,SNDA", "@CV V02", "@SYNC 800,S,SNDB"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script goes on running frames after the voice, or the stop.
        std::vector<std::string> lines = c.lines;
        lines.insert(lines.end(), {"!V1=1", "@UNTIL CV", "@VSYNC", "@VSYNC", "@VSYNC", "@STOP"});
        Scenario s;
        ASSERT_TRUE(s.Build(VoicedGame(lines)));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        RunUntilV1(s, 1);
        if (c.stopFromOutside) tsuzuri::StopVoice();
        kit::AdvanceVirtualClock(2000);
        s.RunFrames(5);
        const std::vector<std::string> expected =
            c.stopFromOutside ? std::vector<std::string>{} : std::vector<std::string>{"SNDB"};
        EXPECT_EQ(SoundsFired(s), expected);
    }
}

// An event written after some have fired, with a time before theirs, joins
// at the cursor: it fires once, and the fired ones do not fire again.
TEST_F(VoiceTimelineTest, AnEventAddedLateNeitherRefiresNorIsLost) {
    Scenario s;
    ASSERT_TRUE(s.Build(VoicedGame({"@CV V01", "@SYNC 100,S,SNDA", "@SYNC 900,S,SNDC", "!V1=1", "@VSYNC", "!V1=2",
                                    "@VSYNC", "@SYNC 50,S,SNDB", "!V1=3", "@UNTIL CV", "@STOP"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    RunUntilV1(s, 1);
    ASSERT_EQ(SoundsFired(s), std::vector<std::string>{});
    kit::AdvanceVirtualClock(150);
    RunUntilV1(s, 2);
    ASSERT_EQ(SoundsFired(s), (std::vector<std::string>{"SNDA"}));
    RunUntilV1(s, 3);
    EXPECT_EQ(SoundsFired(s), (std::vector<std::string>{"SNDA", "SNDB"}));
    kit::AdvanceVirtualClock(2000);
    s.RunFrames(3);
    EXPECT_EQ(SoundsFired(s), (std::vector<std::string>{"SNDA", "SNDB", "SNDC"}));
}

// A sprite event names the slot and shows the sprites; one whose slot is
// outside the table is reported and the events after it still fire.
TEST_F(VoiceTimelineTest, ASlotOutsideItsTableIsPassedOver) {
    Scenario s;
    ASSERT_TRUE(s.Build(VoicedGame({"@SPR A,0", "@CV V01", "@SYNC 100,T,C,40,0", "@SYNC 150,M,STAR,5",
                                    "@SYNC 200,T,B,0,0", "@SYNC 300,S,SNDA", "!V1=1", "@UNTIL CV", "@STOP"})));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    RunUntilV1(s, 1);
    kit::AdvanceVirtualClock(1000);
    s.RunFrames(30);
    EXPECT_TRUE(s.Reported("SYNC"));
    EXPECT_EQ(tsuzuri::GetSceneNames().sprites[0], "B");
    EXPECT_EQ(ShownSprite(0), "B");
    EXPECT_EQ(SoundsFired(s), (std::vector<std::string>{"SNDA"}));
    EXPECT_EQ(tsuzuri::GetVoiceTimeline().events[2].number2, 1);  // no effect given: effect 1
}

// CV while skipping plays nothing but records the voice; played through it
// plays. Either way the name is the scene's last voice.
TEST_F(VoiceTimelineTest, VoiceWhileSkippingIsRecordedWithoutPlaying) {
    for (bool skipping : {false, true}) {
        SCOPED_TRACE(skipping);
        Scenario s;
        ASSERT_TRUE(s.Build(VoicedGame({"@SLEEP 100", "@CV V01", "!V1=1"})));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        tsuzuri::GetSkipState().skipMode = skipping ? 1 : 0;
        for (int i = 0; i < 50 && s.V(1) == 0; ++i) s.RunFrames(1);
        ASSERT_EQ(s.V(1), 1);
        EXPECT_EQ(tsuzuri::GetSceneNames().lastVoice, "V01");
        EXPECT_EQ(tsuzuri::IsVoicePlaying(), !skipping);
    }
}

// One voiced scene (two voices, each moving a sprite 300 ms in), first
// skipped, then played again normally. Skipped, it ends at once with the
// sprites the voices lead to; replayed, the sprites change only as each
// voice reaches its event.
TEST_F(VoiceTimelineTest, ASkippedVoicedSceneEndsWithTheSpritesOfOnePlayedThrough) {
    const std::vector<std::string> scene = {"@SPR A,A,0", "@CV V01", "@SYNC 300,T,B,0,0", "@UNTIL CV",
                                            "@CV V02",    "@SYNC 300,T,C,1,0", "@UNTIL CV"};
    std::vector<std::string> lines = scene;
    lines.push_back("!V1=1");
    lines.push_back("@STOP");  // ends the skip
    lines.push_back("!V2=1");
    lines.insert(lines.end(), scene.begin(), scene.end());
    lines.push_back("!V1=2");
    lines.push_back("@STOP");
    Scenario s;
    ASSERT_TRUE(s.Build(VoicedGame(lines)));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    tsuzuri::GetSkipState().skipMode = 1;
    for (int i = 0; i < 100 && s.V(1) == 0; ++i) s.RunFrames(1);
    ASSERT_EQ(s.V(1), 1);
    EXPECT_EQ(ShownSprite(0), "B");
    EXPECT_EQ(ShownSprite(1), "C");
    EXPECT_FALSE(tsuzuri::IsVoicePlaying());

    // The replay: SPR puts A back, and nothing of the skip makes the first
    // voice's event come early.
    const tsuzuri::VoiceTimeline& t = tsuzuri::GetVoiceTimeline();
    for (int i = 0; i < 100 && !(s.V(2) == 1 && t.count == 1 && t.cursor == 0); ++i) s.RunFrames(1);
    ASSERT_EQ(tsuzuri::GetSkipState().skipMode, 0);
    ASSERT_EQ(t.count, 1);
    s.RunFrames(2);
    EXPECT_EQ(t.cursor, 0);
    EXPECT_EQ(tsuzuri::GetSceneNames().sprites[0], "A");
    EXPECT_EQ(tsuzuri::GetSceneNames().sprites[1], "A");
    EXPECT_TRUE(tsuzuri::IsVoicePlaying());
    for (int i = 0; i < 1000 && s.V(1) != 2; ++i) s.RunFrames(1);
    ASSERT_EQ(s.V(1), 2);
    s.RunFrames(30);
    EXPECT_EQ(ShownSprite(0), "B");
    EXPECT_EQ(ShownSprite(1), "C");
}

}  // namespace
