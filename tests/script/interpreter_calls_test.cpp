// Calls, returns, jumps between scripts, CALL2 sub-scripts, GO and the ways
// END and RETURN end.
#include <gtest/gtest.h>

#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/entries/presentation_entries.h"
#include "core/entries/screen_entries.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "data/data_archive.h"
#include "interpreter_harness.h"
#include "kit/sjis.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "script/source_compiler.h"
#include "support/data_folder.h"

namespace {

using namespace tsuzuri;
using namespace interpreter_testing;
namespace es = engine_state;

// Uses the harness fixture unchanged; every test builds its own scripts by name and runs them in
// the main slot.
class CallTest : public InterpreterTest {};

// SUB's IF opens a block one deeper than MAIN's. RETURN from inside that block must restore the
// depth MAIN had at the CALL, so that MAIN's closer still matches its own opener.
TEST_F(CallTest, ReturnResumesAfterTheCallWithTheCallersBlockDepth) {
    AddScript("MAIN", {
                          "@IF V0=0",
                          "{",
                          "@CALL SUB:ENTRY",
                          "!V2=V2+1",
                          "}",
                          "!V3=1",
                      });
    AddScript("SUB", {
                         "!V4=1",  // passed over: the call starts at the label
                         ":ENTRY",
                         "@IF V0=0",
                         "{",
                         "!V1=1",
                         "@RETURN",  // inside a block: the caller's depth comes back
                         "}",
                     });
    Start("MAIN");
    RunFrame();
    // The call loaded SUB and went on; RETURN yields.
    EXPECT_EQ(GetCallStack().depth, 0);
    EXPECT_EQ(GetScriptSlot(kMainSlot).scriptName, "MAIN");
    // MAIN is back inside its own IF block, so the depth is 1 rather than the deeper value SUB
    // reached in its block.
    EXPECT_EQ(GetCallStack().currentBlockDepth, 1);
    RunUntilStopped();
    EXPECT_EQ(V(1), 1);
    EXPECT_EQ(V(2), 1);
    EXPECT_EQ(V(3), 1);
    EXPECT_EQ(V(4), 0);
    EXPECT_EQ(GetCallStack().currentBlockDepth, 0);
    EXPECT_EQ(S(es::kCallDepth), 1);  // written at the push only
}

// CALL2 runs the sub-script in another slot and then continues MAIN in the same frame. SUB starts
// at label L, so V2=5 is passed over and V2 becomes 0+2=2, which MAIN then copies into V3.
TEST_F(CallTest, Call2RunsOnInTheSameFrame) {
    AddScript("MAIN", {
                          "!V1=1",
                          "@CALL2 SUB:L",
                          "!V3=V2",
                          "@VSYNC",
                          "!V4=1",
                      });
    AddScript("SUB", {
                         "!V2=5",
                         ":L",
                         "!V2=V2+2",
                         "@END",
                     });
    Start("MAIN");
    RunFrame();
    EXPECT_EQ(V(3), 2);  // the sub-script ran from its label, and MAIN went on
    EXPECT_EQ(V(4), 0);  // VSYNC ended the frame's run
    EXPECT_EQ(S(es::kCall2Running), 0);
    std::vector<int> slots;
    for (const TraceEntry& e : Trace()) slots.push_back(e.slot);
    // MAIN's V1=1 and CALL2 run in slot 0, SUB's V2=V2+2 and END run in slot 1, and then MAIN's
    // V3=V2 and VSYNC run in slot 0.
    EXPECT_EQ(slots, (std::vector<int>{0, 0, 1, 1, 0, 0}));
}

// A CALL2 issued while a CALL2 sub-script is running is reported and skipped. SUB goes on to V2=1
// and its END, MAIN then runs V3=1, and OTHER is never started.
TEST_F(CallTest, Call2InsideCall2IsRefused) {
    AddScript("MAIN", {"@CALL2 SUB", "!V3=1"});
    AddScript("SUB", {"@CALL2 OTHER", "!V2=1", "@END"});
    AddScript("OTHER", {"!V9=1", "@END"});
    Start("MAIN");
    RunUntilStopped();
    EXPECT_TRUE(Reported("CALL2の中のCALL2"));
    EXPECT_EQ(V(9), 0);
    EXPECT_EQ(V(2), 1);
    EXPECT_EQ(V(3), 1);
}

TEST_F(CallTest, JumpFromTheSubScriptEndsIt) {
    AddScript("MAIN", {"@CALL2 SUB", "!V3=1"});
    AddScript("SUB", {"@JMP NEXT"});
    AddScript("NEXT", {"!V2=S852+10"});
    Start("MAIN");
    RunUntilStopped();
    EXPECT_EQ(V(2), 10);  // NEXT runs in slot 0 with the CALL2 state cleared
    EXPECT_EQ(V(3), 0);
    EXPECT_EQ(GetScriptSlot(kMainSlot).scriptName, "NEXT");
}

TEST_F(CallTest, ASubScriptEndingInsideItsBlocksLeavesTheMainDepthAlone) {
    // Each CALL2 ends inside a block of the sub-script; ten of them must not
    // push the main script's depth to the limit, where every block is skipped.
    AddScript("MAIN", {
                          "@LOOP V1<10",
                          "{",
                          "@CALL2 SUB",
                          "!V1=V1+1",
                          "}",
                          "@IF V0=0",
                          "{",
                          "!V2=1",
                          "}",
                          "@VSYNC",
                      });
    AddScript("SUB", {"@IF V0=0", "{", "@END", "}"});
    Start("MAIN");
    RunFrame();
    // All ten CALL2 passes ran, and V2=1 shows that the IF after the loop could still open its
    // block.
    EXPECT_EQ(V(1), 10);
    EXPECT_EQ(V(2), 1);
    EXPECT_EQ(GetCallStack().currentBlockDepth, 0);
    EXPECT_FALSE(Reported("ブロックネスト"));
}

// SUB's GO leaves its own block without passing its closer. The depth that comes back must be
// MAIN's one open block, so MAIN's closer after V3 matches MAIN's opener.
TEST_F(CallTest, GoInASubScriptKeepsTheMainScriptsBlocks) {
    AddScript("MAIN", {"@IF V0=0", "{", "@CALL2 SUB", "!V3=S852+1", "}", "!V4=1", "@VSYNC"});
    AddScript("SUB", {"@IF V0=0", "{", "@GO OUT", "}", ":OUT", "!V2=S801", "@END"});
    Start("MAIN");
    RunFrame();
    EXPECT_EQ(V(3), 1);
    EXPECT_EQ(V(4), 1);  // MAIN's own closer did not stop the game
    EXPECT_FALSE(Reported("ブロックネストエラー"));
    EXPECT_EQ(GetCallStack().currentBlockDepth, 0);
}

TEST_F(CallTest, ASubScriptClosesOnlyItsOwnBlocks) {
    AddScript("MAIN", {"@IF V0=0", "{", "@CALL2 SUB", "}", "!V4=1"});
    // The sub-script is built from raw records so that it can hold a closer that no opener
    // precedes.
    CodeBuilder sub;  // a closer with no opener of its own
    sub.Record(0, {9, 1, 0, 0});
    sub.Record(1, {6, 0, 5, 245, 235, 1, 255});  // V5=1
    sub.Record(2, {31});
    AddCompiled("SUB", sub.Finish());
    Start("MAIN");
    RunUntilStopped();
    // The unmatched closer in SUB is reported and stops the run, so neither SUB's V5=1 nor MAIN's
    // V4=1 runs.
    EXPECT_TRUE(Reported("ブロックネストエラー"));
    EXPECT_EQ(V(5), 0);  // the script stops at the sub-script's closer
    EXPECT_EQ(V(4), 0);
}

// OTHER's RETURN comes back into SUB, and SUB ends with its block still open. Control must land at
// MAIN's depth of one block, so MAIN's closer matches and V4=1 runs.
TEST_F(CallTest, ACallFromASubScriptReturnsAtTheMainScriptsDepth) {
    AddScript("MAIN", {"@IF V0=0", "{", "@CALL2 SUB", "}", "!V4=1", "@VSYNC"});
    AddScript("SUB", {"@IF V0=0", "{", "@CALL OTHER", "}"});
    AddScript("OTHER", {"!V2=1", "@RETURN"});
    Start("MAIN");
    RunUntilStopped();
    EXPECT_EQ(V(2), 1);
    EXPECT_EQ(V(4), 1);  // back after the CALL2 inside MAIN's one block
    EXPECT_FALSE(Reported("ブロックネストエラー"));
    EXPECT_EQ(GetCallStack().currentBlockDepth, 0);
}

TEST_F(CallTest, AJumpFromOutsideEndsASuspendedSubScript) {
    // A dropped script and the title after the staff roll both jump the main
    // slot while a sub-script may be waiting.
    AddScript("MAIN", {"@IF V0=0", "{", "@CALL2 SUB", "}"});
    AddScript("SUB", {"@IF V0=0", "{", "@VSYNC", "!V9=1", "}", "@END"});
    AddScript("OTHER", {"!V2=1", "@VSYNC"});
    Start("MAIN");
    RunFrame();
    // After the first frame SUB is held at its VSYNC inside its block, with the CALL2 marker still
    // set.
    ASSERT_EQ(S(es::kCall2Running), 1);
    // The outside jump returns 0 and clears the CALL2 marker. The next frame therefore runs OTHER
    // in slot 0, and SUB's V9=1 never runs.
    ASSERT_EQ(JumpToScriptLabel("OTHER", 0), 0);
    EXPECT_EQ(S(es::kCall2Running), 0);
    RunFrame();
    EXPECT_EQ(V(2), 1);
    EXPECT_EQ(V(9), 0);
    EXPECT_EQ(GetCallStack().currentBlockDepth, 0);
}

// Each case calls MAIN from OUTER, so the stack starts at one level. A failed JMP or CHAIN still
// leaves depth 0, while a failed CALL, CALL2 or GO keeps OUTER's level; in every case MAIN stays
// loaded and continues.
TEST_F(CallTest, MissingTargets) {
    struct Case {
        const char* line;
        const char* report;
        int expectedDepth;  // call depth after the failed jump
    };
    const Case cases[] = {
        {"@JMP NOWHERE", "スクリプト(NOWHERE)がない", 0},
        {"@CHAIN NOWHERE", "スクリプト(NOWHERE)がない", 0},
        {"@CALL NOWHERE", "スクリプト(NOWHERE)がない", 1},
        {"@CALL2 NOWHERE", "スクリプト(NOWHERE)がない", 1},
        {"@GO NOWHERE", "ラベル:NOWHERE", 1},
    };
    for (const Case& c : cases) {
        // SetUp runs again at the start of each case so that scripts, variables and reports from
        // the previous case are gone; the fixture already ran it once before the test body.
        SetUp();
        AddScript("OUTER", {"@CALL MAIN", "!V5=1"});
        AddScript("MAIN", {c.line, "!V2=1", "@VSYNC"});
        Start("OUTER");
        RunFrame();
        EXPECT_TRUE(Reported(c.report)) << c.line;
        EXPECT_EQ(V(2), 1) << c.line;  // MAIN goes on after the failed record
        EXPECT_EQ(GetCallStack().depth, c.expectedDepth) << c.line;
        EXPECT_EQ(GetScriptSlot(kMainSlot).scriptName, "MAIN") << c.line;
    }
}

TEST_F(CallTest, AJumpThatCannotLoadClearsNothingAndIsReportedOnce) {
    // Both graphics hooks record their calls, which shows how many jumps got far enough to rebuild
    // the graphics.
    GetDriverEntries().clearGraphicsMemory = [](int full) { Calls().push_back("Clear(" + std::to_string(full) + ")"); };
    GetPresentationEntries().recreateGraphics = [](int full) { Calls().push_back("Recreate(" + std::to_string(full) + ")"); };
    // A title menu that goes round while its story script cannot be loaded.
    AddScript("MAIN", {":TOP", "!V2=V2+1", "@JMP SCENE", "@IF V2<5", "{", "@GO TOP", "}", "@JMP NEXT:L"});
    AddScript("NEXT", {"!V3=1", ":L", "!V4=1"});
    Start("MAIN");
    RunUntilStopped();
    EXPECT_EQ(V(2), 5);
    EXPECT_EQ(V(3), 0);
    EXPECT_EQ(V(4), 1);
    // Only the jump that happens starts afresh.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Clear(0)", "Recreate(1)"}));
    // The first failure says what a failed load says; the retries say nothing.
    std::vector<std::string> reports;
    for (const std::string& r : Reports())
        if (r.find("SCENE") != std::string::npos) reports.push_back(r);
    // Five jumps to SCENE fail but only two reports name it, and both come from the first attempt.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("スクリプトSCENEがない"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("スクリプト(SCENE)がない"), std::string::npos) << reports[1];
}

// The missing label is reported, and SUB then runs from its first line, so V2 is incremented once
// and V3=1 after the label also runs.
TEST_F(CallTest, MissingLabelStartsTheScriptAtItsBeginning) {
    AddScript("MAIN", {"@JMP SUB:NOLABEL"});
    AddScript("SUB", {"!V2=V2+1", ":THERE", "!V3=1"});
    Start("MAIN");
    RunUntilStopped();
    EXPECT_TRUE(Reported("ラベル:NOLABEL"));
    EXPECT_EQ(V(2), 1);
    EXPECT_EQ(V(3), 1);
}

// SUB's GO jumps out from two blocks deep. The depth must return to the level MAIN had at the
// CALL, not to 0 and not to SUB's own nesting.
TEST_F(CallTest, GoRestoresTheBlockDepthOfTheCurrentLevel) {
    AddScript("MAIN", {
                          "@IF V0=0",
                          "{",
                          "@CALL SUB",
                          "}",
                      });
    AddScript("SUB", {
                         "@IF V0=0",
                         "{",
                         "@IF V0=0",
                         "{",
                         "@GO OUT",
                         "}",
                         "}",
                         ":OUT",
                         "!V2=S801",
                         "@VSYNC",
                     });
    Start("MAIN");
    RunFrame();
    RunFrame();
    EXPECT_EQ(GetCallStack().currentBlockDepth, 1);  // the depth MAIN had at the CALL
}

// MAIN calls itself. Ten CALLs succeed, and the eleventh is reported and skipped, so MAIN
// continues to V2=1. V1 counts eleven entries, while the stack stays at 10.
TEST_F(CallTest, CallsBeyondTenLevelsAreRefused) {
    AddScript("MAIN", {"!V1=V1+1", "@CALL MAIN", "!V2=1", "@VSYNC"});
    Start("MAIN");
    // The loop stops as soon as V2 is set, or after five frames if the refusal never comes.
    for (int i = 0; i < 5 && V(2) == 0; ++i) RunFrame();
    EXPECT_EQ(V(1), 11);
    EXPECT_EQ(GetCallStack().depth, 10);
    EXPECT_EQ(V(2), 1);
    EXPECT_TRUE(Reported("CALLのネストが10段を超えた"));
}

// Each case sets the call depth and game mode and then runs MAIN's END. With an empty stack the
// scene stops with a report. At depth 1 in mode 1, END returns to CALLER. At depth 1 in mode 2 it
// goes back to the gallery and leaves MAIN loaded. At depth 2, even in mode 2, it returns to
// CALLER.
TEST_F(CallTest, EndPaths) {
    // This is static so that the capture-free lambda stored in the screen entries can count into
    // it.
    static int returned;
    struct Case {
        const char* name;
        int callDepth;
        int gameMode;
        bool call2;
        int sceneModeAfter;
        bool toGallery;
        const char* scriptAfter;
    };
    const Case cases[] = {
        {"stack empty", 0, 1, false, kSceneStopped, false, "MAIN"},
        {"return", 1, 1, false, kSceneScript, false, "CALLER"},
        {"replay ends", 1, 2, false, kSceneScript, true, "MAIN"},
        {"deeper replay returns", 2, 2, false, kSceneScript, false, "CALLER"},
    };
    for (const Case& c : cases) {
        SetUp();
        returned = 0;
        GetScreenEntries().returnToGallery = [] { ++returned; };
        AddScript("CALLER", {"!V2=1"});
        AddScript("MAIN", {"@SAVE_THMB PIC", "@END"});
        Start("MAIN");
        CallStack& calls = GetCallStack();
        // The stack is filled by hand, with return pc 0 on every level, so a return lands on
        // CALLER's first line.
        for (int i = 0; i < c.callDepth; ++i) {
            calls.names[i] = "CALLER";
            calls.returnPcs[i] = 0;
        }
        calls.depth = c.callDepth;
        SetS(es::kGameMode, c.gameMode);
        RunFrame();
        EXPECT_EQ(GetModeWords().sceneMode, c.sceneModeAfter) << c.name;
        EXPECT_EQ(returned, c.toGallery ? 1 : 0) << c.name;
        EXPECT_EQ(GetScriptSlot(kMainSlot).scriptName, c.scriptAfter) << c.name;
        // Leaving for the gallery keeps the save thumbnail; the others clear it.
        EXPECT_EQ(GetSceneNames().saveThumbnail, c.toGallery ? "PIC" : "") << c.name;
        EXPECT_EQ(Reported("ネストエラーでリターンできない"), c.sceneModeAfter == kSceneStopped) << c.name;
    }
}

// In game mode 2 a JMP returns to the gallery instead of loading OTHER, so MAIN stays in the slot
// and OTHER's line never runs.
TEST_F(CallTest, JumpInAReplayReturnsToTheGallery) {
    static int returned;
    returned = 0;
    GetScreenEntries().returnToGallery = [] { ++returned; };
    AddScript("MAIN", {"@JMP OTHER", "!V2=1"});
    AddScript("OTHER", {"!V3=1"});
    Start("MAIN");
    SetS(es::kGameMode, 2);
    RunFrame();
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(GetScriptSlot(kMainSlot).scriptName, "MAIN");
    EXPECT_EQ(V(3), 0);
}

// SUB sets S26, S15 and S20 and then CHAINs. LAST reads all three as 0, which shows the jump
// cleared them, and the level from MAIN's CALL is gone as well.
TEST_F(CallTest, JumpsClearTheColourWordsAndTheCallStack) {
    AddScript("MAIN", {"@CALL SUB"});
    AddScript("SUB", {"!S26=1", "!S15=2", "!S20=1", "@CHAIN LAST"});
    AddScript("LAST", {"!V2=S26+S15+S20", "@VSYNC"});
    Start("MAIN");
    RunFrame();
    EXPECT_EQ(V(2), 0);
    EXPECT_EQ(GetCallStack().depth, 0);
    EXPECT_EQ(GetScriptSlot(kMainSlot).scriptName, "LAST");
}

TEST_F(CallTest, JumpToLabelInMainSlot) {
    AddScript("MAIN", {"!V1=1", ":Here", "!V2=1"});
    Start("MAIN");
    // The jump is made before any line runs, so V1=1 is passed over.
    EXPECT_EQ(JumpToLabelInMainSlot("HERE"), 0);  // labels compare without case
    RunUntilStopped();
    EXPECT_EQ(V(1), 0);
    EXPECT_EQ(V(2), 1);
    // A missing label returns 1 and is reported.
    EXPECT_EQ(JumpToLabelInMainSlot("NONE"), 1);
    EXPECT_TRUE(Reported("ラベル:NONE"));
}

TEST_F(CallTest, ScriptsComeFromTheScriptArchive) {
    // The same call and return with the scripts packed into a scrambled
    // archive and loaded through the archive reader.
    auto compile = [](const std::string& name, const std::vector<std::string>& lines) {
        std::vector<std::string> sjis;
        for (const std::string& line : lines) sjis.push_back(kit::Sj(line));
        // Compiles into the shared compiled-script buffer, which is read back at once and
        // serialised into an archive member.
        CompileSourceLines(name, sjis);
        return writers::DataArchiveMember{name, WriteCompiledScript(GetCompiledScript())};
    };
    archive_testing::DataFolder data;
    data.writeArchive("tn_scr.trn", writers::DataArchiveWriteKind::ScriptScrambled,
                      {compile("MAIN", {"@CALL SUB", "!V2=V1+1"}), compile("SUB", {"!V1=4", "@RETURN"})});
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    // With no loader set, scripts load through the archive indexes read above. The lower-case
    // "main" still finds MAIN, and the slot holds the upper-case name.
    SetCompiledScriptLoader(nullptr);
    Start("main");
    RunUntilStopped();
    // SUB sets V1 to 4 and returns, so MAIN's V2=V1+1 gives 5.
    EXPECT_EQ(V(2), 5);
    EXPECT_EQ(GetScriptSlot(kMainSlot).scriptName, "MAIN");
}

}  // namespace
