// The flag, state, wait and system commands the interpreter runs itself,
// compiled from source.
#include <gtest/gtest.h>

#include "core/engine_state.h"
#include "core/entries/save_entries.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "interpreter_harness.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "script/variable_space.h"

namespace {

using namespace tsuzuri;
using namespace interpreter_testing;
namespace es = engine_state;

// Each RunLine places the given line first and a VSYNC after it, so a single frame runs exactly
// that command and then stops.
class CommandTest : public InterpreterTest {
protected:
    // Runs one source line as the whole script's first record.
    void RunLine(const std::string& line) {
        AddScript("MAIN", {line, "@VSYNC"});
        Start("MAIN");
        RunFrame();
    }
};

// FLAGSET writes one value from the first variable through the last. The cases cover these rules:
// 0 leaves V words untouched but clears F bits; an S word stores -1 as 65535; a last number below
// the first writes nothing; and a range past the bank's end writes up to that end and is reported.
TEST_F(CommandTest, FlagSet) {
    struct Case {
        const char* line;
        int preset;  // value every touched word or bit had before
        std::vector<std::pair<int, int>> expected;  // variable number, value
        bool reportsRange;
    };
    const Case cases[] = {
        {"@FLAGSET V,10,12,0", 7, {{10, 7}, {11, 7}, {12, 7}}, false},       // 0 leaves V words
        {"@FLAGSET V,10,11,-2", 0, {{10, -2}, {11, -2}, {12, 0}}, false},
        {"@FLAGSET S,5,5,-1", 0, {{53005, 65535}}, false},                   // uint16, zero-extended
        {"@FLAGSET F,3,4,1", 0, {{40003, 1}, {40004, 1}, {40005, 0}}, false},
        {"@FLAGSET F,3,4,0", 1, {{40003, 0}, {40004, 0}, {40002, 1}}, false},
        {"@FLAGSET E,998,1005,1", 0, {{50998, 1}, {50999, 1}}, true},         // E ends at 999
        {"@FLAGSET V,12,10,5", 0, {{10, 0}, {11, 0}, {12, 0}}, false},        // to below from: nothing
        {"@FLAGSET V,9999,10001,3", 0, {{9999, 3}}, true},
    };
    for (const Case& c : cases) {
        SetUp();
        // The preset also covers the neighbours V2 and F2 to F5, so writes outside the range would
        // show.
        for (int n : {2, 10, 11, 12}) SetV(n, c.preset);
        for (int n : {2, 3, 4, 5}) WriteVariable(40000 + n, c.preset);
        RunLine(c.line);
        for (auto [number, value] : c.expected)
            EXPECT_EQ(ReadVariableOrLiteral(number), value) << c.line << " variable " << number;
        EXPECT_EQ(Reported("範囲外"), c.reportsRange) << c.line;
    }
}

// FLAGSET2 writes each listed value into the next variable from the start. For example "V,-1,8,9"
// refuses V-1 for 8 and still writes 9 into V0, and "S,999,4,4" writes S999 and refuses the word
// after it.
TEST_F(CommandTest, FlagSet2) {
    struct Case {
        const char* line;
        std::vector<std::pair<int, int>> expected;
        bool reportsRange;
    };
    const Case cases[] = {
        {"@FLAGSET2 V,10,5,0", {{10, 5}, {11, 0}}, false},   // zero is written too
        {"@FLAGSET2 S,5,-1", {{53005, -1}}, false},          // sign-extended
        {"@FLAGSET2 F,7,1,0,1", {{40007, 1}, {40008, 0}, {40009, 1}}, false},
        {"@FLAGSET2 S,999,4,4", {{53999, 4}}, true},         // the word after 999 is refused
        {"@FLAGSET2 V,-1,8,9", {{0, 9}}, true},
    };
    for (const Case& c : cases) {
        SetUp();
        // F8 starts at 1 and V11 at 3, so written zeros are visible.
        WriteVariable(40008, 1);
        SetV(11, 3);
        RunLine(c.line);
        for (auto [number, value] : c.expected)
            EXPECT_EQ(ReadVariableOrLiteral(number), value) << c.line << " variable " << number;
        EXPECT_EQ(Reported("範囲外"), c.reportsRange) << c.line;
    }
}

// Setting flags 524286 through 600000 sets only 524286 and 524287, reports the rest as out of
// range, and writes system data once. Clearing from -5 through 4 still clears flag 4.
TEST_F(CommandTest, ReadFlagStaysInsideTheLineFlags) {
    static int writes;
    writes = 0;
    GetSaveEntries().writeSystemData = [] { ++writes; };
    RunLine("@READFLAG 1,524286,600000");
    EXPECT_EQ(TestLineReadFlag(524286), 1);
    EXPECT_EQ(TestLineReadFlag(524287), 1);
    EXPECT_TRUE(Reported("範囲外"));
    EXPECT_EQ(writes, 1);
    SetUp();
    SetLineReadFlag(4);
    RunLine("@READFLAG 0,-5,4");
    EXPECT_EQ(TestLineReadFlag(4), 0);
}

// Opcode 64 writes three S words starting at 400+20*k: the value 1, V3's value 44 and the literal
// 7. For k=29 that is S980 to S982, while k of 30 or more is reported and writes nothing.
TEST_F(CommandTest, StateTripleOfOpcode64) {
    struct Case {
        int k;
        bool written;
    };
    for (Case c : {Case{0, true}, Case{29, true}, Case{30, false}, Case{255, false}}) {
        SetUp();
        SetV(3, 44);
        CodeBuilder b;
        // k, the variable V3 and the literal 7.
        b.Record(0, {64, static_cast<std::uint8_t>(c.k), 3, 0, 0x43, 0xD7});
        AddCompiled("MAIN", b.Finish());
        Start("MAIN");
        ExecuteScriptStep(kMainSlot);
        if (c.written) {
            EXPECT_EQ(S(400 + 20 * c.k), 1) << c.k;
            EXPECT_EQ(S(401 + 20 * c.k), 44) << c.k;
            EXPECT_EQ(S(402 + 20 * c.k), 7) << c.k;
        } else {
            EXPECT_TRUE(Reported("範囲外")) << c.k;
        }
    }
}

// SLEEP sets a 500 ms wait unless skip mode or user configuration word 62 is on. The not-skippable
// state word restores the wait even when either is on.
TEST_F(CommandTest, SleepSetsATimedWaitUnlessSkipping) {
    struct Case {
        int skipMode;
        int fastEffects;
        int notSkippable;
        int waitMs;
    };
    const Case cases[] = {
        {0, 0, 0, 500}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 1, 500}, {1, 1, 1, 500},
    };
    for (const Case& c : cases) {
        SetUp();
        AddScript("MAIN", {"@SLEEP 500", "!V1=1"});
        Start("MAIN");
        GetSkipState().skipMode = c.skipMode;
        SetUserConfigurationWord(62, c.fastEffects);
        SetS(es::kWaitsNotSkippable, c.notSkippable);
        RunFrame();
        EXPECT_EQ(GetModeWords().timedWaitMs, c.waitMs);
        EXPECT_EQ(V(1), 0);  // SLEEP yields either way
    }
}

// WEB removes the spaces from its text and passes the result to the desktop open hook. Empty text
// calls nothing, and both cases end the frame before V1=1.
TEST_F(CommandTest, WebHandsItsTextToTheDesktop) {
    struct Case {
        const char* line;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"@WEB Docs/Read Me.html", {"OpenWithDesktop(Docs/ReadMe.html)"}},
        {"@WEB ", {}},
    };
    for (const Case& c : cases) {
        SetUp();
        AddScript("MAIN", {c.line, "!V1=1", "@VSYNC"});
        Start("MAIN");
        RunFrame();
        EXPECT_EQ(Calls(), c.calls) << c.line;
        EXPECT_EQ(V(1), 0) << c.line;  // WEB ends the frame's run
    }
}

// Both names lose their spaces and are upper-cased.
TEST_F(CommandTest, TitleAndSaveThumbnailNamesAreUpperCased) {
    AddScript("MAIN", {"@TITLE First Scene", "@SAVE_THMB thumb", "@VSYNC"});
    Start("MAIN");
    RunFrame();
    EXPECT_EQ(GetSceneTitle(), "FIRSTSCENE");
    EXPECT_EQ(GetSceneNames().saveThumbnail, "THUMB");
}

TEST_F(CommandTest, WatchAndDebugMode) {
    AddScript("MAIN", {"@DBG_MODE 3", "@WATCH ON", "@WATCH 4,V12", "@VSYNC"});
    Start("MAIN");
    RunFrame();
    // These settings have no reader in the engine: only the record lengths matter.
    EXPECT_EQ(Trace().back().opcode, 72);
}

}  // namespace
