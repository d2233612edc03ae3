/*
 * Serves scripts to the interpreter from a process-wide map that AddScript and AddCompiled fill,
 * through the loader hook that SetUp installs. It records each stepped record into Trace through
 * the step observer, and each desktop-open request into Calls. SetUp resets every piece of
 * interpreter state these tests touch, so it must run before scripts are added or started, and
 * table tests call it again to isolate their cases. Start jumps to a label, RunFrame steps the
 * main slot under the frame loop's run-on and yield rules, and RunUntilStopped repeats frames
 * until the scene halts or waits. CodeBuilder writes raw records for code the compiler would not
 * produce.
 */
#include "interpreter_harness.h"

#include <map>

#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "kit/sjis.h"
#include "support/entry_defaults.h"
#include "script/desktop_opener.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "script/source_compiler.h"

namespace interpreter_testing {

using namespace tsuzuri;

namespace {

// A function-local static, so the map exists before its first use and outlives each test; its keys
// are the upper-cased Shift-JIS names that AddScript and AddCompiled store.
std::map<std::string, CompiledScript>& Library() {
    static std::map<std::string, CompiledScript> library;
    return library;
}

// The loader hook copies a stored script into the slot and returns 0, or returns 1 when no entry
// matches the name exactly as it is passed.
int LoadFromLibrary(std::string_view name, int slotIndex) {
    auto found = Library().find(std::string(name));
    if (found == Library().end()) return 1;
    const CompiledScript& script = found->second;
    ScriptSlot& slot = GetScriptSlot(slotIndex);
    slot.code.assign(script.code.begin(), script.code.end());
    // Pads the copy with zeros up to the slot's fixed capacity, while codeSize keeps the script's
    // true length: a script of 10 code bytes leaves codeSize at 10.
    slot.code.resize(kSlotCodeCapacity, 0);
    slot.codeSize = static_cast<std::int32_t>(script.code.size());
    slot.stringPool = script.strings;
    slot.labelNames = script.labelNames;
    // Offsets are zeroed first so that labels from a previously loaded script do not linger; only
    // as many offsets as both tables hold are copied.
    slot.labelOffsets.fill(0);
    for (std::size_t i = 0; i < script.labelOffsets.size() && i < slot.labelOffsets.size(); ++i)
        slot.labelOffsets[i] = script.labelOffsets[i];
    return 0;
}

// The step observer adds one entry per record the interpreter reports, in step order.
void Observe(int slot, int line, int opcode) { Trace().push_back({slot, line, opcode}); }

}  // namespace

std::vector<TraceEntry>& Trace() {
    static std::vector<TraceEntry> trace;
    return trace;
}

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Each reset undoes state that a previous test or table case may have changed; slot code buffers
// are refilled with zeros up to capacity.
void InterpreterTest::SetUp() {
    Library().clear();
    Trace().clear();
    Calls().clear();
    ResetInterpreter();
    GetModeWords() = ModeWords{};
    GetSkipState() = SkipState{};
    GetScriptVariables() = ScriptVariables{};
    GetSceneNames() = SceneNames{};
    GetSceneTitle().clear();
    for (int i = 0; i < kScriptSlotCount; ++i) {
        ScriptSlot& slot = GetScriptSlot(i);
        slot = ScriptSlot{};
        slot.code.assign(kSlotCodeCapacity, 0);
    }
    testing_support::RestoreEntryDefaults();
    // The opener is replaced by a recorder, so no desktop program is launched, and it returns 0
    // for every text.
    SetDesktopOpener([](std::string_view text) {
        Calls().push_back("OpenWithDesktop(" + std::string(text) + ")");
        return 0;
    });
    SetCompiledScriptLoader(&LoadFromLibrary);
    SetScriptStepObserver(&Observe);
    SetScriptMessagesQuiet(true);
    ClearRecentScriptMessages();
    ForgetReportedProblems();
}

// The length check runs before the hooks are removed, so a test that triggers that report on
// purpose must clear the messages before it ends.
void InterpreterTest::TearDown() {
    // Every handler reads exactly its record (checked by debug builds).
    EXPECT_FALSE(Reported("コマンドの長さが引数と合わない"));
    // The loader and observer point at this file's functions, so they are unhooked after each
    // test.
    SetCompiledScriptLoader(nullptr);
    SetScriptStepObserver(nullptr);
    testing_support::RestoreEntryDefaults();
}

void InterpreterTest::AddScript(const std::string& name, const std::vector<std::string>& lines) {
    std::vector<std::string> sjis;
    // Tests write their sources in UTF-8, and each line is converted to Shift-JIS before
    // compiling.
    for (const std::string& line : lines) sjis.push_back(kit::Sj(line));
    // Global defines and compiler settings are reset so that an earlier compile cannot change this
    // one.
    ResetGlobalDefines();
    SetCompilerSettings(CompilerSettings{});
    CompileSourceLines(name, sjis);
    if (GetCompilerState().errorCount != 0) {
        // Each compiler report becomes its own failure; FAIL then returns from AddScript only, so
        // a script that failed to compile is never stored.
        for (const std::string& text : Reports()) ADD_FAILURE() << "compiling " << name << ": " << text;
        FAIL() << "compiling " << name;
    }
    // Stored under the upper-cased name, the same form AddCompiled uses.
    Library()[kit::UpperSjis(name)] = GetCompiledScript();
    // Compiler messages are dropped so that Reports and TearDown see only what the run produces.
    ClearRecentScriptMessages();
}

void InterpreterTest::AddCompiled(const std::string& name, const CompiledScript& script) {
    Library()[kit::UpperSjis(name)] = script;
}

void InterpreterTest::Start(const std::string& target) {
    // When the jump fails, ASSERT_EQ returns from Start alone and the scene mode is left as it
    // was.
    ASSERT_EQ(JumpToScriptLabel(target, 0), 0);
    GetModeWords().sceneMode = kSceneScript;
}

// Counts every step taken, including the one that ends the frame: a step held by a guard returns
// 1, so such a frame returns 1.
int InterpreterTest::RunFrame(int maxSteps) {
    ModeWords& modes = GetModeWords();
    int steps = 0;
    while (steps < maxSteps) {
        ++steps;
        // Only the low byte of the step result is compared below.
        int result = ExecuteScriptStep(kMainSlot) & 0xFF;
        // While a run-on count remains, each step consumes one and cancels any yield, so the frame
        // continues even after a step that returned 1.
        if (modes.runOnCount > 0) {
            --modes.runOnCount;
            modes.yieldRequest = 0;
            continue;
        }
        // The engine-state run-on count is checked only when the mode-word count is not positive,
        // and it is consumed the same way.
        if (GetEngineStateWord(engine_state::kScriptRunOnCount) > 0) {
            SetEngineStateWord(engine_state::kScriptRunOnCount,
                               GetEngineStateWord(engine_state::kScriptRunOnCount) - 1);
            modes.yieldRequest = 0;
            continue;
        }
        // A yield is cleared and ends the frame, so the next frame starts without it.
        if (modes.yieldRequest != 0) {
            modes.yieldRequest = 0;
            modes.runOnCount = 0;
            break;
        }
        // A busy effect or a result of 1 also ends the frame; otherwise stepping goes on until
        // maxSteps steps have run.
        if (modes.effectBusy != 0 || result == 1) break;
    }
    return steps;
}

// Stops before a frame when the scene leaves script mode, a wait state is set, a timed wait is
// pending, or maxFrames frames have run; it returns the number of frames run, which is 0 if a
// condition already held.
int InterpreterTest::RunUntilStopped(int maxFrames) {
    ModeWords& modes = GetModeWords();
    int frames = 0;
    while (frames < maxFrames && modes.sceneMode == kSceneScript && modes.scriptWaitState == kWaitNone &&
           modes.timedWaitMs == 0) {
        RunFrame();
        ++frames;
    }
    return frames;
}

// Repeated lines stay repeated, because every trace entry of the main slot is kept in step order.
std::vector<int> InterpreterTest::MainLines() const {
    std::vector<int> lines;
    for (const TraceEntry& entry : Trace())
        if (entry.slot == kMainSlot) lines.push_back(entry.line);
    return lines;
}

std::vector<std::string> InterpreterTest::Reports() const {
    std::vector<std::string> out;
    // Messages are stored as CP932 and converted lossily, so tests can match UTF-8 fragments.
    for (const ScriptMessage& m : GetRecentScriptMessages()) out.push_back(kit::Cp932ToUtf8Lossy(m.text));
    return out;
}

// True when any report contains the fragment anywhere in its text.
bool InterpreterTest::Reported(const std::string& utf8Fragment) const {
    for (const std::string& text : Reports())
        if (text.find(utf8Fragment) != std::string::npos) return true;
    return false;
}

// n must be a valid index into bankV; no bounds check is made here.
std::int32_t InterpreterTest::V(int n) { return GetScriptVariables().bankV[static_cast<std::size_t>(n)]; }
void InterpreterTest::SetV(int n, std::int32_t value) {
    // The value is narrowed to 16 bits, so a value outside the int16 range does not read back
    // unchanged through V.
    GetScriptVariables().bankV[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(value);
}
// S and SetS address engine-state words by number, such as the es:: constants.
std::int32_t InterpreterTest::S(int n) { return GetEngineStateWord(n); }
void InterpreterTest::SetS(int n, std::int32_t value) { SetEngineStateWord(n, value); }

// Writes a three-byte header (line low byte, line high byte, operand count) followed by the bytes,
// and returns the record's offset. For example, Record(0, kSetV1To5) on an empty builder writes 0,
// 0, 7 and then seven bytes, so the next record starts at 10. Only 16 bits of the line and 8 bits
// of the length are kept.
std::int32_t CodeBuilder::Record(int line, std::vector<std::uint8_t> opcodeAndOperands) {
    auto start = static_cast<std::int32_t>(code.size());
    code.push_back(static_cast<std::uint8_t>(line & 0xFF));
    code.push_back(static_cast<std::uint8_t>((line >> 8) & 0xFF));
    code.push_back(static_cast<std::uint8_t>(opcodeAndOperands.size()));
    code.insert(code.end(), opcodeAndOperands.begin(), opcodeAndOperands.end());
    return start;
}

// Appends one 0 end byte after the records but leaves the builder's own code unchanged, so an
// offset taken from b.code.size() before Finish points at that byte; no labels are set.
CompiledScript CodeBuilder::Finish(std::vector<std::string> strings) {
    CompiledScript script;
    script.code = code;
    script.code.push_back(0);
    script.strings = std::move(strings);
    return script;
}

}  // namespace interpreter_testing
