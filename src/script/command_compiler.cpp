/*
 * Turns one script command line into a record of the compiled code: the line is stripped of TABs
 * and comments, upper-cased, matched against kTable by keyword prefix, and split into the three
 * argument texts of CommandArgumentTexts. The keyword's opcode byte is written first, then its
 * operands, either by its own handler or by walking its OperandStep list in RunOperandSteps. Every
 * emit goes to the shared compiler state from GetCompilerState, and block handlers (IF, ELSE,
 * LOOP) also set its block kind at the current depth. A failed operand closes the record through
 * FailRecord after ReportCompileError, and a condition that cannot be compiled is replaced by a
 * fixed never-true one.
 */
#include "script/command_compiler.h"

#include <string>
#include <vector>

#include "kit/sjis.h"
#include "script/command_arguments.h"
#include "script/compiled_script.h"
#include "script/source_compiler.h"

namespace tsuzuri {

// The three forms of a command's argument text.
struct CommandArgumentTexts {
    std::string raw;       // after the keyword, blanks and letter case as written
    std::string written;   // blanks and TABs removed, letter case as written
    std::string prepared;  // the written form upper-cased; a0, a1... come from it
    // Copied from the compiler state so that IF can open its second record under the same line
    // index.
    int lineIndex = 0;
    // Both readers work on prepared, so arguments arrive upper-cased and without blanks; a missing
    // argument gives "" here and 0 from Number.
    std::string Arg(int n) const { return GetArgument(prepared, n); }
    std::int32_t Number(int n) const { return GetArgumentNumber(prepared, n); }
};

namespace {

// Step builders for kTable: arg is stored in a signed byte and value in a 16-bit field; a time
// step's absent value is the time used when its argument is empty (1 unless given, as UPDATE's 0).
constexpr OperandStep Time(int arg, int absent = 1) { return {OperandStepKind::kTime, std::int8_t(arg), std::int16_t(absent)}; }
constexpr OperandStep Str(int arg) { return {OperandStepKind::kString, std::int8_t(arg), 0}; }
constexpr OperandStep Whole() { return {OperandStepKind::kWholeString, 0, 0}; }
constexpr OperandStep Byte(int arg) { return {OperandStepKind::kByte, std::int8_t(arg), 0}; }
// Argument -1 tells RunOperandSteps to read the whole prepared text as one number.
constexpr OperandStep ByteOfWhole() { return {OperandStepKind::kByte, -1, 0}; }
constexpr OperandStep Word(int arg) { return {OperandStepKind::kWord, std::int8_t(arg), 0}; }
constexpr OperandStep Dword(int arg) { return {OperandStepKind::kDword, std::int8_t(arg), 0}; }
constexpr OperandStep Const(int value) { return {OperandStepKind::kConstByte, 0, std::int16_t(value)}; }
constexpr OperandStep ByteOr255(int arg) { return {OperandStepKind::kByteOr255, std::int8_t(arg), 0}; }

// An empty or invalid reference emits -1 as its word.
void EmitVariable(const std::string& text) { EmitWord(CompileVariableReference(text)); }

bool StartsWithDigit(std::string_view s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

// Up to six arguments, stopping at the end marker: one starting with a digit sets the time (a
// later one wins), any other is a picture name; "SPR A,30,B" emits the time code of 30, count 2,
// then A and B. An empty middle argument, as in "A,,B", is kept as a name and emitted as -1.
void CompileSprOperands(const CommandArgumentTexts& a) {
    std::int32_t time = 1;
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        std::string arg = GetArgumentOrEol(a.prepared, i);
        if (arg == kEndOfLineMarker) break;
        if (StartsWithDigit(arg)) {
            time = ParseNumber(arg);
        } else {
            names.push_back(std::move(arg));
        }
    }
    EmitByte(EncodeTimeCode(time));
    EmitByte(std::uint8_t(names.size()));
    for (const auto& name : names) EmitStringOperand(name);
}

void CompileSeOffOperands(const CommandArgumentTexts& a) {
    // Absent argument gives 255; a written number is cut to its low byte.
    EmitByte(a.Arg(0).empty() ? 255 : std::uint8_t(a.Number(0)));
}

// Appended whole by EmitCondition in place of a condition that failed to compile.
constexpr std::uint8_t kNeverTrue[] = {235, 0, 245, 235, 1, 255};  // 0 = 1

// A condition that cannot be compiled whole is reported and never holds, so
// what it guards is left out rather than run unguarded.
void EmitCondition(std::string_view command, std::string_view text) {
    // The check hook sees the condition text before it is compiled.
    if (GetCompileChecks().condition != nullptr) GetCompileChecks().condition(command, text);
    std::vector<std::uint8_t>& code = GetCompilerState().code;
    std::size_t before = code.size();
    if (EmitWholeExpression(text)) return;
    // Bytes of a partly compiled expression are dropped so the fixed condition is not preceded by
    // garbage.
    code.resize(before);
    for (std::uint8_t b : kNeverTrue) EmitByte(b);
}

// A prefix test, so any longer keyword that starts with one of these names counts too.
bool IsOptionCommand(std::string_view upperAfterMark) {
    for (std::string_view keyword : {"SELECT", "CLICKMAP", "SWITCH", "CJMP"}) {
        if (upperAfterMark.starts_with(keyword)) return true;
    }
    return false;
}

void CompileIfOperands(const CommandArgumentTexts& a) {
    CompilerState& s = GetCompilerState();
    s.blockKind[s.blockDepth] = kConditionBlock;
    // '@' and '!' are searched by character so a trail byte is never taken for them; '@' wins when
    // both are present.
    std::size_t at = kit::FindSjisChar(a.prepared, '@');
    std::size_t bang = kit::FindSjisChar(a.prepared, '!');
    // The inline command is cut from raw so it keeps its blanks; it starts at the '@', which
    // CompileCommandLine skips as a line's mark.
    std::size_t rawAt = kit::FindSjisChar(a.raw, '@');
    std::string_view inlineLine =
        rawAt == std::string::npos ? std::string_view("@") : std::string_view(a.raw).substr(rawAt);
    if (at != std::string::npos) {
        std::string inlineCommand = kit::UpperSjis(inlineLine.substr(1));
        // A false IF skips one record: a second IF would only be skipped
        // itself, and its command would run.
        if (FindCommandKeyword(inlineCommand).text == "IF ") {
            ReportCompileError(kit::Sj("IFの後にIFは続けられない: ") + a.written);
            return FailRecord();
        }
        // Option commands need their option block; inline they have none.
        if (IsOptionCommand(inlineCommand)) {
            ReportCompileError("Syntax: " + inlineCommand);
            return FailRecord();
        }
    }
    EmitCondition("IF ", a.prepared);
    // An inline command or statement after the condition is a second record
    // of the same line, which the condition skips when false.
    if (at == std::string::npos && bang == std::string::npos) return;
    // The condition's record ends here and the inline part goes in a new record under the same
    // line index.
    CloseRecord();
    OpenRecord(a.lineIndex);
    if (at != std::string::npos) {
        CompileCommandLine(inlineLine);
    } else {
        // A '!' statement record is the lead byte 6 followed by the expression after the '!'.
        EmitByte(6);
        if (!EmitWholeExpression(std::string_view(a.prepared).substr(bang + 1))) FailRecord();
    }
}

void CompileElseOperands(const CommandArgumentTexts& a) {
    CompilerState& s = GetCompilerState();
    // ELSE guards the block that follows; an inline part would be dropped.
    if (!a.prepared.empty()) {
        ReportCompileError(kit::Sj("ELSEの後には何も書けない: ") + a.written);
        return FailRecord();
    }
    s.blockKind[s.blockDepth] = kConditionBlock;
}

void CompileLoopOperands(const CommandArgumentTexts& a) {
    CompilerState& s = GetCompilerState();
    // A LOOP repeats the block that follows; an inline part would be dropped.
    bool inlinePart = kit::FindSjisChar(a.prepared, '@') != std::string::npos ||
                      kit::FindSjisChar(a.prepared, '!') != std::string::npos;
    if (inlinePart) {
        ReportCompileError(kit::Sj("LOOPの後にコマンドは書けない: ") + a.written);
        return FailRecord();
    }
    s.blockKind[s.blockDepth] = kLoopBlock;
    // Remembers where this LOOP's record started at the current block depth.
    s.loopRecord[s.blockDepth] = s.recordStart;
    if (a.prepared.empty()) {
        // A LOOP without a condition gets a fixed six-byte condition in its place.
        for (std::uint8_t b : {0, 0, 245, 0, 0, 255}) EmitByte(b);
    } else {
        EmitCondition("LOOP", a.prepared);
    }
}

void CompileUntilOperands(const CommandArgumentTexts& a) {
    std::uint8_t what = 0;
    // Exact matches only; an empty or any other text emits 0.
    if (a.prepared == "CV") what = 1;
    else if (a.prepared == "SE") what = 2;
    else if (a.prepared == "BGZ") what = 3;
    EmitByte(what);
}

void CompileBringOperands(const CommandArgumentTexts& a) {
    std::uint8_t speed = 1;
    std::vector<std::uint8_t> sprites;
    // At most four arguments, stopping at the first empty one; "BRING 1,FAST,3" emits speed 0,
    // count 2, then 1 and 3, and in "1,,2" the 2 is never read.
    for (int i = 0; i < 4; ++i) {
        std::string arg = a.Arg(i);
        if (arg.empty()) break;
        if (arg == "FAST") speed = 0;
        else if (arg == "SLOW") speed = 2;
        else sprites.push_back(std::uint8_t(ParseNumber(arg)));
    }
    EmitByte(speed);
    EmitByte(std::uint8_t(sprites.size()));
    for (auto b : sprites) EmitByte(b);
}

void CompileWatchOperands(const CommandArgumentTexts& a) {
    // ON and OFF must be the whole argument text.
    if (a.prepared == "ON") return EmitByte(255);
    if (a.prepared == "OFF") return EmitByte(254);
    // 254 and 255 mean off and on to the interpreter, which would then not
    // read the variable that follows.
    std::uint8_t entry = std::uint8_t(a.Number(0));
    // The test is on the low byte, so 510 (low byte 254) is refused while 256 passes as entry 0.
    if (entry >= 254) {
        ReportCompileError(kit::Sj("パラメータ不正 WATCH ") + a.written);
        FailRecord();
        return;
    }
    EmitByte(entry);
    EmitVariable(a.Arg(1));
}

void CompileWebOperands(const CommandArgumentTexts& a) {
    // Uses the written text, so the string keeps its letter case, unlike EmitStringOperand; empty
    // gives -1.
    EmitWord(a.written.empty() ? -1 : FindOrAddString(a.written));
}

void CompileFaceOperands(const CommandArgumentTexts& a) {
    std::string effect = a.Arg(1);
    // The effect defaults to 1 when absent or not starting with a digit, and is emitted before the
    // name.
    EmitByte(StartsWithDigit(effect) ? std::uint8_t(ParseNumber(effect)) : 1);
    EmitStringOperand(a.Arg(0));
}

void CompileObjOperands(const CommandArgumentTexts& a) {
    // The count never drops below 3: "OBJ V1" emits count 3, V1's reference, then -1 twice for the
    // empty arguments.
    int count = 3;
    while (count < 6 && !a.Arg(count).empty()) ++count;
    EmitByte(std::uint8_t(count));
    for (int i = 0; i < count; ++i) EmitVariable(a.Arg(i));
}

}  // namespace

// Accepts an optional sign and one or more digits only; value is left unchanged on failure. The
// running check keeps the int64 from growing past 2^31, so "-2147483648" is accepted and
// "2147483648" is refused by the final range test.
bool ParseStrictDecimal(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    value = std::int32_t(v);
    return true;
}

namespace {

// The speed must be a plain decimal integer; anything else is refused here
// rather than guessed at.
void CompileScrollOperands(const CommandArgumentTexts& a) {
    // The name and the byte are already emitted when a bad speed fails the record.
    EmitStringOperand(a.Arg(0));
    EmitByte(std::uint8_t(a.Number(1)));
    std::string speedText = a.Arg(2);
    std::int32_t speed = 1;
    if (!speedText.empty() && !ParseStrictDecimal(speedText, speed)) {
        ReportCompileError(kit::Sj("パラメータ不正 SCROLL ") + speedText);
        FailRecord();
        return;
    }
    // Only the low byte is kept: a speed of 300 emits 44.
    EmitByte(std::uint8_t(speed));
}

void CompileRollModeOperands(const CommandArgumentTexts& a) {
    EmitByte(std::uint8_t(a.Number(0)));
    EmitWord(a.Number(1));
    EmitWord(a.Number(2));
    // The default applies to a 0 as written, not to a number whose low byte is 0.
    std::int32_t lineHeight = a.Number(3);
    // A written 256 emits 0, not 40.
    EmitByte(lineHeight == 0 ? 40 : std::uint8_t(lineHeight));
}

void CompileSetSprOperands(const CommandArgumentTexts& a) {
    std::string_view text = a.prepared;
    std::uint8_t mode = 0;
    bool hasLetter = true;
    // The first letter picks the mode; no letter means mode 0, the same as X, and R emits 3 with
    // no values at all.
    switch (text.empty() ? '\0' : text[0]) {
        case 'A': mode = 2; break;
        case 'Y': mode = 1; break;
        case 'X': mode = 0; break;
        case 'R': EmitByte(3); return;
        default: hasLetter = false; break;
    }
    if (hasLetter) {
        text.remove_prefix(1);
        // One separator directly after the letter is dropped so "Y,10" and "Y10" read alike.
        if (!text.empty() && (text[0] == ',' || text[0] == ':')) text.remove_prefix(1);
    }
    EmitByte(mode);
    std::vector<std::int32_t> values;
    for (int i = 0; i < 5; ++i) {
        std::string arg = GetArgumentOrEol(text, i);
        if (arg == kEndOfLineMarker) break;
        // An empty argument is kept as 32767, so "Y,10,,20" emits mode 1, count 3, then 10, 32767,
        // 20; a trailing separator adds nothing.
        values.push_back(arg.empty() ? 32767 : ParseNumber(arg));
    }
    EmitByte(std::uint8_t(values.size()));
    for (auto v : values) EmitWord(v);
}

void CompileBgAnimOperands(const CommandArgumentTexts& a) {
    // A leading '!' on the name marks a single run: the last byte is 0 instead of 1.
    bool once = !a.prepared.empty() && a.prepared[0] == '!';
    std::string name = a.Arg(0);
    if (!name.empty() && name[0] == '!') name.erase(0, 1);
    EmitStringOperand(name);
    std::string time = a.Arg(1);
    EmitByte(EncodeTimeCode(time.empty() ? 1 : ParseNumber(time)));
    EmitByte(once ? 0 : 1);
}

std::uint8_t FlagBank(const std::string& arg) {
    // Chosen by first letter only; an empty or unknown bank reads as 0, the same as E.
    switch (arg.empty() ? '\0' : arg[0]) {
        case 'E': return 0;
        case 'F': return 1;
        case 'V': return 2;
        case 'S': return 3;
        default: return 0;
    }
}

void CompileFlagSetOperands(const CommandArgumentTexts& a) {
    EmitByte(FlagBank(a.Arg(0)));
    for (int i = 1; i <= 3; ++i) EmitWord(a.Number(i));
}

void CompileFlagSet2Operands(const CommandArgumentTexts& a) {
    std::vector<std::int32_t> values;
    // The record holds at most 125 values; more make the record too long,
    // which the record closer reports.
    for (int i = 2; i < 2 + 256; ++i) {
        std::string arg = a.Arg(i);
        if (arg.empty()) break;
        values.push_back(ParseNumber(arg));
    }
    EmitByte(FlagBank(a.Arg(0)));
    // The count byte comes before argument 1's word, so the interpreter knows how many words
    // follow it.
    EmitByte(std::uint8_t(values.size()));
    EmitWord(a.Number(1));
    for (auto v : values) EmitWord(v);
}

void CompileSyncOperands(const CommandArgumentTexts& a) {
    std::int32_t time = a.Number(0);
    EmitWord(time);
    std::string kind = a.Arg(1);
    // A zero time or a missing kind emits kind 0 with no further operands; otherwise the kind's
    // first letter picks the operands, so "SYNC 30,T,NAME,1,2" emits word 30, byte 1, NAME, then
    // words 1 and 2.
    if (kind.empty() || time == 0) return EmitByte(0);
    switch (kind[0]) {
        case 'B': EmitByte(2); EmitStringOperand(a.Arg(2)); EmitWord(a.Number(3)); break;
        case 'F': EmitByte(5); EmitStringOperand(a.Arg(2)); break;
        case 'M': EmitByte(4); EmitStringOperand(a.Arg(2)); EmitWord(a.Number(3)); break;
        case 'S': EmitByte(3); EmitStringOperand(a.Arg(2)); break;
        case 'T': EmitByte(1); EmitStringOperand(a.Arg(2)); EmitWord(a.Number(3)); EmitWord(a.Number(4)); break;
        case 'W': EmitByte(6); break;
        default: EmitByte(0); break;
    }
}

// CJMP lines are option commands that the line compiler builds itself; one
// that reaches the table (an inline command of an IF) cannot have options.
void CompileMisplacedOptionCommand(const CommandArgumentTexts& a) {
    // Its opcode -1 means no opcode byte was written before this and the command hook was skipped.
    ReportCompileError("Syntax: CJMP" + a.prepared);
    FailRecord();
}

// Each entry holds keyword text, opcode, operand steps, handler and whether argument 0 must be
// present. Lookup takes the first entry whose text is a prefix, so order matters: GAME must follow
// GAMEINIT and GAMECLR, and a trailing blank in a keyword makes SE differ from SELOOP. The last
// entry, EOC, is never matched by text and stands for "not found".
constexpr CommandKeyword kTable[] = {
    {"BG ", 16, {Time(1), Str(0)}, nullptr, true},
    {"GRA ", 16, {Time(1), Str(0)}, nullptr, true},
    {"BGKEEP ", 17, {Time(1), Str(0)}, nullptr, true},
    {"SPR", 18, {}, CompileSprOperands},
    {"CLRS", 19, {Time(0)}},
    {"CLRB", 19, {Time(0)}},
    {"CV ", 20, {Whole()}},
    {"SE ", 21, {Str(0)}},
    {"SELOOP", 22, {Str(0), Byte(1)}},
    {"SEOFF", 23, {}, CompileSeOffOperands},
    {"XFADE ", 24, {}},
    {"MUSIC ", 25, {Word(0)}},
    {"JMP ", 26, {Const(0), Whole()}},
    {"CHAIN ", 26, {Const(1), Whole()}},
    {"CALL ", 27, {Whole()}},
    {"GO ", 28, {Whole()}},
    {"IF ", 29, {}, CompileIfOperands},
    {"ELSE", 30, {}, CompileElseOperands},
    {"END", 31, {}},
    {"RETURN", 31, {}},
    {"STOP", 32, {}},
    {"SHAKE ", 35, {Byte(0), Word(1), Word(2)}},
    {"WIN_OPEN", 36, {Word(0)}},
    {"WIN_CLOSE", 37, {Word(0)}},
    {"SLEEP ", 38, {Word(0)}},
    {"UNTIL", 39, {}, CompileUntilOperands},
    {"GAMEINIT", 40, {}},
    {"LOOP", 41, {}, CompileLoopOperands},
    {"BRING ", 43, {}, CompileBringOperands},
    {"TITLE ", 44, {Whole()}},
    {"SAVECTRL ", 45, {Byte(0)}},
    {"MASK", 46, {Whole()}},
    {"MAP", 47, {Whole()}},
    {"DBG_MODE", 48, {Byte(0)}},
    {"GAMECLR", 49, {}},
    {"EXITGAME", 50, {}},
    {"LOAD", 51, {Byte(0)}},
    {"CJMP", -1, {}, CompileMisplacedOptionCommand},
    {"SETNAME", 53, {Str(0), Byte(1)}},
    {"CONFIG", 54, {}},
    {"VIEWER ", 55, {Byte(0)}},
    {"OVR ", 56, {Time(1), Str(0)}},
    {"WATCH ", 57, {}, CompileWatchOperands},
    {"OBJ_SET ", 59, {Byte(0), Str(1), Word(2), Word(3), Byte(4)}},
    {"OBJ_DEL ", 60, {ByteOr255(0)}},
    {"OBJ_IN ", 61, {Const(0), Byte(0), Word(1), Word(2), Word(3), Word(4)}},
    {"OBJ_OUT ", 61, {Const(1), Byte(0), Word(1), Word(2), Word(3), Word(4)}},
    {"OBJ_MOV ", 61, {Const(2), Byte(0), Word(1), Word(2), Word(3), Word(4)}},
    {"ANIM ", 65, {Str(0)}},
    {"MAINTENANCE", 66, {ByteOfWhole()}},
    {"BREAK", 67, {}},
    {"MAKE_MASK ", 68, {ByteOfWhole()}},
    {"TW_SET", 69, {ByteOfWhole()}},
    {"WEB ", 70, {}, CompileWebOperands},
    {"FACE", 71, {}, CompileFaceOperands},
    {"VSYNC", 72, {}},
    {"OBJ ", 73, {}, CompileObjOperands},
    {"SPECIAL", 74, {Byte(0)}},
    {"SCROLL ", 75, {}, CompileScrollOperands},
    {"ROLLMODE ", 76, {}, CompileRollModeOperands},
    {"GRA_ENTRY ", 77, {Whole()}},
    {"GAME", 78, {}},
    {"UPDATE", 79, {Time(0, 0)}},
    {"IN_SPR ", 80, {Byte(0), Word(1), Word(2), Word(3)}},
    {"OUT_SPR ", 81, {Byte(0), Word(1), Word(2), Word(3)}},
    {"MOV_SPR", 82, {Byte(0), Word(1), Word(2), Word(3)}},
    {"CLICK", 83, {}},
    {"CLS", 84, {}},
    {"POS_SPR ", 85, {Byte(0), Word(1), Word(2), Word(3)}},
    {"MFADE", 86, {Word(0), Str(1)}},
    {"CHAR", 87, {Byte(0), Str(1), Word(2), Word(3)}},
    {"DEL_CHAR", 88, {ByteOr255(0)}},
    {"MEMCLR", 89, {}},
    {"MULTI ", 90, {Str(0)}},
    {"CHG_TW ", 91, {Str(0), Word(1), Word(2), Word(3), Word(4), Word(5), Word(6), Word(7), Word(8), Word(9), Word(10)}},
    {"TW_MODE", 92, {Byte(0)}},
    {"TRANS_SPR", 93, {Byte(0), Byte(1)}},
    {"ZOOM_SPR", 94, {Byte(0), Word(1), Word(2)}},
    {"DICT", 95, {Word(0)}},
    {"SAVE_THMB", 96, {Str(0)}},
    {"LPSEFO", 97, {Word(0), Byte(1)}},
    {"BGZOOM", 99, {Word(0), Word(1), Word(2), Word(3)}},
    {"LPSEFI", 100, {Str(0), Word(1), Byte(2)}},
    {"LPSEXF", 101, {Str(0), Word(1)}},
    {"READFLAG", 102, {Byte(0), Dword(1), Dword(2)}},
    {"SEENFLAG", 103, {Byte(0), Str(1), Str(2)}},
    {"SET_SPR", 104, {}, CompileSetSprOperands},
    {"BG_ANIM", 105, {}, CompileBgAnimOperands},
    {"BGCV", 106, {Whole()}},
    {"EXIT_KAISO", 107, {}},
    {"CALL2 ", 108, {Whole()}},
    {"MANPU ", 109, {Str(0), Byte(1)}},
    {"SELTREE", 110, {Whole()}},
    {"FLAGSET ", 111, {}, CompileFlagSetOperands},
    {"FLAGSET2 ", 112, {}, CompileFlagSet2Operands},
    {"FULLOPEN", 113, {}},
    {"OBJECT", 109, {Str(0), Byte(1)}},
    {"TITLEMODE ", 115, {Byte(0)}},
    {"SYNC", 116, {}, CompileSyncOperands},
    {"EOC", 14, {}},
};

// Index of the EOC sentinel; FindCommandKeyword stops before it.
constexpr std::size_t kNotFound = std::size(kTable) - 1;

void RunOperandSteps(const CommandKeyword& keyword, const CommandArgumentTexts& a) {
    for (const OperandStep& step : keyword.steps) {
        switch (step.kind) {
            // Lets a table entry stop before all of its fixed step slots are used.
            case OperandStepKind::kEnd: return;
            case OperandStepKind::kTime: {
                std::string arg = a.Arg(step.arg);
                // An empty argument takes the step's own default time.
                EmitByte(EncodeTimeCode(arg.empty() ? step.value : ParseNumber(arg)));
                break;
            }
            case OperandStepKind::kString: EmitStringOperand(a.Arg(step.arg)); break;
            case OperandStepKind::kWholeString: EmitStringOperand(a.prepared); break;
            case OperandStepKind::kByte:
                EmitByte(std::uint8_t(step.arg < 0 ? ParseNumber(a.prepared) : a.Number(step.arg)));
                break;
            case OperandStepKind::kWord: EmitWord(a.Number(step.arg)); break;
            case OperandStepKind::kDword: EmitDword(a.Number(step.arg)); break;
            case OperandStepKind::kConstByte: EmitByte(std::uint8_t(step.value)); break;
            case OperandStepKind::kByteOr255: {
                std::int32_t n = a.Number(step.arg);
                // Negative numbers emit 255; others keep their low byte, so 300 emits 44.
                EmitByte(n < 0 ? 255 : std::uint8_t(n));
                break;
            }
        }
    }
}

// Removes every TAB and cuts the text at its first ";;" and its first "//".
std::string StripTabsAndComments(std::string_view text) {
    // The ";;" cut runs first, so the "//" search only sees what is left before it.
    std::string out = RemoveSjisChars(text, "\t");
    for (std::string_view mark : {";;", "//"}) {
        std::size_t cut = kit::FindSjis(out, mark);
        if (cut != std::string::npos) out.erase(cut);
    }
    return out;
}

}  // namespace

// The sentinel EOC entry is part of the span.
std::span<const CommandKeyword> CommandKeywordTable() { return kTable; }

const CommandKeyword& FindCommandKeyword(std::string_view preparedLine) {
    for (std::size_t i = 0; i < kNotFound; ++i) {
        if (preparedLine.starts_with(kTable[i].text)) return kTable[i];
    }
    // Callers detect the miss by comparing the returned address with the sentinel entry.
    return kTable[kNotFound];
}

void CompileCommandLine(std::string_view line) {
    CompilerState& s = GetCompilerState();
    // Skips the line's first character, one or two bytes long, which is the command mark.
    std::string_view afterMark = line.substr(kit::SjisCharLength(line, 0));
    std::string text = StripTabsAndComments(afterMark);
    std::string prepared = kit::UpperSjis(text);
    const CommandKeyword& keyword = FindCommandKeyword(prepared);
    if (&keyword == &kTable[kNotFound]) {
        ReportCompileError("Syntax: " + prepared);
        // An unknown command is still written as opcode 14 with the line after its mark stored as
        // written, comments included.
        EmitByte(14);
        EmitWord(AppendString(afterMark));
        return;
    }
    CommandArgumentTexts args;
    // raw keeps the blanks and letter case of the text after the keyword.
    args.raw = text.substr(keyword.text.size());
    args.written = RemoveSjisChars(args.raw, " \t");
    args.prepared = kit::UpperSjis(args.written);
    args.lineIndex = s.lineIndex;
    // Only BG, GRA and BGKEEP set this; the record fails before any byte is emitted.
    if (keyword.requiresFirstArgument && args.Arg(0).empty()) {
        ReportCompileError(kit::Sj("パラメータ不正"));
        FailRecord();
        return;
    }
    // A CJMP here is refused by its handler; the others are the tool's to check.
    if (keyword.opcode >= 0 && GetCompileChecks().command != nullptr)
        GetCompileChecks().command(keyword.text, args.prepared, -1);
    // Handlers and steps only write operands, because the opcode byte is emitted here first.
    if (keyword.opcode >= 0) EmitByte(std::uint8_t(keyword.opcode));
    if (keyword.handler) {
        keyword.handler(args);
    } else {
        RunOperandSteps(keyword, args);
    }
}

void EmitStringOperand(std::string_view text) {
    // String operands are stored upper-cased, so names that differ only in case share one entry;
    // empty gives -1.
    std::string upper = kit::UpperSjis(text);
    EmitWord(upper.empty() ? -1 : FindOrAddString(upper));
}

int CompileVariableReference(std::string_view text) {
    // An empty reference gives -1 without a report.
    if (text.empty()) return -1;
    auto readDigits = [](std::string_view digits, bool& any) {
        std::int64_t n = 0;
        any = false;
        for (char c : digits) {
            if (c < '0' || c > '9') break;
            any = true;
            // Growth stops at a million, so long digit strings stay large without overflowing and
            // fail the range tests.
            if (n < 1000000) n = n * 10 + (c - '0');
        }
        return n;
    };
    bool any = false;
    if (text[0] >= '0' && text[0] <= '9') {
        std::int64_t n = readDigits(text, any);
        // A leading digit makes a literal: kLiteralBase plus the number, while it is below
        // kLiteralEnd - kLiteralBase.
        if (n < kLiteralEnd - kLiteralBase) return int(kLiteralBase + n);
        ReportCompileError(kit::Sj("変数範囲外 ") + std::string(text));
        return -1;
    }
    struct Bank {
        char letter;
        int base;
        int count;
    };
    static constexpr Bank kBanks[] = {
        {'V', kVariableBaseV, 10000}, {'B', kVariableBaseB, 30000}, {'F', kVariableBaseF, 10000},
        {'E', kVariableBaseE, 1000},  {'D', kVariableBaseD, 1000},  {'R', kVariableBaseR, 1000},
        {'S', kVariableBaseS, 1000},  {'L', kVariableBaseL, 1000},  {'G', kVariableBaseG, 100},
    };
    // The bank letter is folded to upper case; a lower-case "b250" maps to kVariableBaseB + 250.
    char letter = text[0] >= 'a' && text[0] <= 'z' ? char(text[0] - 32) : text[0];
    for (const Bank& bank : kBanks) {
        if (bank.letter != letter) continue;
        // Digits stop at the first non-digit, so "V" alone reads index 0 and "V12X" reads 12.
        std::int64_t n = readDigits(text.substr(1), any);
        // The index must be below the bank's count: "V10000" is reported out of range and gives
        // -1.
        if (n < bank.count) return int(bank.base + n);
        ReportCompileError(kit::Sj("変数範囲外 ") + std::string(text));
        return -1;
    }
    ReportCompileError(kit::Sj("変数指定不正 ") + std::string(text));
    return -1;
}

}  // namespace tsuzuri
