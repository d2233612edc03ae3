/*
 * Compiles script source lines into one byte-code buffer of records, plus a string pool and a
 * label table, all kept in one file-level compiler state. CompileScriptSource reads the optional
 * "_DEF" global defines once, then reads, splits and checks a source file and passes its lines to
 * CompileSourceLines. That function resets the state and, for each line, opens a record,
 * normalises the line (defines, blanks, comments) and dispatches on its first character before
 * closing the record. Forward references from option commands wait as pending offsets until their
 * target line is reached, and each block opener is patched when its closer compiles. A "#RULE..."
 * header line switches the rest of the file to table lines appended to the string pool.
 */
#include "script/source_compiler.h"

#include <algorithm>

#include "core/script_message.h"
#include "data/data_archive.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "script/command_compiler.h"
#include "script/expressions.h"
#include "script/script_message_format.h"

namespace tsuzuri {

namespace {

// Shared by every function here. ResetForScript clears only the per-script parts, so the global
// defines, the settings and unreadableLineCount survive from one script to the next.
CompilerState g_state;
// Optional hooks for option conditions and option commands; a null member is skipped.
CompileChecks g_checks;

// A definition-table header switches the rest of the source to table lines.
struct TableHeader {
    std::string_view line;
    int mode;
};
// Headers match only as whole lines, so order does not matter ("#RULE_SPR2" never hits
// "#RULE_SPR"); the mode decides how AddTableLine treats every later line.
constexpr TableHeader kTableHeaders[] = {
    {"#RULE_SPR2", 6}, {"#RULE_BG2", 6},     {"#RULE_SPR", 6},  {"#RULE_BG", 6},  {"#RULE_MAP_OLD", 3},
    {"#RULE_ETC", 4},  {"#RULE_ETC2", 8},    {"#RULE_VIEWER", 5}, {"#RULE_DIC", 7},
};
// Indexes into GameConfig cells, read by CompilerSettingsFromGameConfig.
constexpr int kSpeakerSyntaxCell = 51;
constexpr int kAutoWaitCell = 93;
// Table modes with their own handling in AddTableLine: mode 7 keeps empty lines, mode 8 keeps
// letter case.
constexpr int kDictionaryTable = 7;
constexpr int kCaseKeptTable = 8;

constexpr std::string_view kFullWidthYen = "\x81\x8F";
constexpr std::string_view kOptionMark = "\x81\x9C";      // "●", an option line
constexpr std::string_view kSpeakerOpen = "\x81\x79";     // "【"
constexpr std::string_view kSpeakerClose = "\x81\x7A";    // "】"
// Emitted in place of a condition for an option without "(...)", so every option record has the
// same layout.
constexpr std::uint8_t kAlwaysTrue[] = {0, 0, 245, 0, 0, 255};  // V0 = V0

// Returns 0 for any line that is no header; CompileSourceLines stops calling this once a header is
// found.
int TableModeOf(std::string_view line) {
    for (const auto& h : kTableHeaders) {
        if (line == h.line) return h.mode;
    }
    return 0;
}


// Cuts the text at the first mark found at or after from.
void CutAt(std::string& text, std::string_view mark, std::size_t from) {
    // A missing mark leaves the text as it is. The from argument lets NormaliseLine keep a mark
    // that is the line's first character.
    std::size_t pos = kit::FindSjis(text, mark, from);
    if (pos != std::string::npos) text.erase(pos);
}

// Defines that refer to one another can double a line at every define line;
// substitution stops at the line bound, and the growth of one compilation
// has a budget too, so any source compiles or fails quickly in bounded memory.
bool SubstituteDefines(std::string& line, bool counted) {
    // Returns false when the line is too long even before substitution; on any false the line may
    // be partly substituted, and NormaliseLine clears it.
    if (line.size() > kMaxLineBytes) return false;
    std::size_t growth = 0;
    // Every name begins with "#", a byte that is never part of a double-byte
    // character: a line without one has nothing to substitute.
    bool mayMatch = line.find('#') != std::string::npos;
    // Global defines apply before local ones, in list order, and each name replaces only its first
    // occurrence: with "#A" → "X", the line "#A+#A" becomes "X+#A". A value that contains "#" can
    // be matched by a later name in the lists.
    for (const auto* defines : {&g_state.globalDefines, &g_state.localDefines}) {
        for (const auto& [name, value] : *defines) {
            if (!mayMatch) break;
            // An empty name would match at position 0 of every line.
            if (name.empty()) continue;
            std::size_t pos = kit::FindSjis(line, name);
            if (pos == std::string::npos) continue;
            // The bound is checked before replacing, so the line never grows past kMaxLineBytes.
            if (line.size() - name.size() + value.size() > kMaxLineBytes) return false;
            // Only replacements that lengthen the line count; a shorter value gives nothing back.
            // Name "#N" (2 bytes) with value "100" adds 1.
            if (value.size() > name.size()) growth += value.size() - name.size();
            // The budget covers this line's growth plus that of all earlier lines of this script,
            // since ResetForScript sets defineGrowth to 0.
            if (counted && g_state.defineGrowth + growth > kMaxDefineGrowthBytes) return false;
            line.replace(pos, name.size(), value);
            // Once no "#" is left, no later name can match, so the rest of the scan ends early.
            mayMatch = line.find('#') != std::string::npos;
        }
    }
    if (counted) g_state.defineGrowth += growth;
    return true;
}

// The one normaliser that both the compile and the option scan use: defines
// (once), leading blanks and TABs, comments, and the "●" option mark. False
// when the defines make the line too long; only the compile counts the
// growth against the budget.
bool NormaliseLine(std::string_view raw, std::string& line, bool counted) {
    // Defines are substituted first, so comment marks or leading blanks inside a define's value
    // are removed by the later steps.
    line.assign(raw);
    if (!SubstituteDefines(line, counted)) {
        line.clear();
        return false;
    }
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    line.erase(0, start);
    // A whole-line "//" comment becomes an empty line, and an empty line still compiles to a wait
    // record in CompileLineByKind.
    if (line.starts_with("//")) line.clear();
    if (!line.empty()) {
        // Marks are searched from the second character on, so a line that starts with ";;" keeps
        // it and reaches the ';' case of CompileLineByKind.
        std::size_t second = kit::NextSjisChar(line, 0);
        CutAt(line, ";;", second);
        CutAt(line, "//", second);
    }
    // An option line then takes the same "<" path in CompileLineByKind and in the option scan of
    // CompileOptionCommand.
    if (line.starts_with(kOptionMark)) line.replace(0, kOptionMark.size(), "<");
    return true;
}

// Table lines skip define substitution and go through AppendString, so duplicates are kept and
// never enter the string index. The header line itself comes through here as well.
void AddTableLine(std::string_view raw, int mode) {
    if (raw.empty()) {
        if (mode == kDictionaryTable) AppendString("");
        return;
    }
    // A line that is empty only after the comment cuts below is dropped even in dictionary mode.
    if (raw[0] == ';') return;
    // Every mode except 8 uppercases the line before its TABs are removed.
    std::string line = mode == kCaseKeptTable ? std::string(raw) : kit::UpperSjis(raw);
    line = RemoveSjisChars(line, "\t");
    CutAt(line, ";;", 0);
    CutAt(line, "//", 0);
    if (!line.empty()) AppendString(line);
}

// Writes the low 16 bits little-endian: 0x1234 becomes 34 12. An offset that the code no longer
// reaches, for example after CloseRecord truncated it, is ignored.
void PatchWord(std::int32_t offset, std::int32_t value) {
    if (offset < 0 || std::size_t(offset) + 2 > g_state.code.size()) return;
    g_state.code[offset] = std::uint8_t(value & 0xFF);
    g_state.code[offset + 1] = std::uint8_t((value >> 8) & 0xFF);
}

// Called right after OpenRecord for every compiled line, so the target word gets the start of that
// line's own record. Only the first reference for the line is patched, and CompileOptionCommand
// refuses overlapping references, so there is at most one.
void PatchPendingReference(int lineIndex) {
    auto& refs = g_state.pendingReferences;
    auto it = std::find_if(refs.begin(), refs.end(), [&](const auto& r) { return r.lineIndex == lineIndex; });
    if (it == refs.end()) return;
    PatchWord(it->offset, g_state.recordStart);
    refs.erase(it);
}

// Where the implicit wait's opcode lies, so a SELECT right after the text can
// cancel it.
std::int32_t g_implicitWaitOpcode = -1;

// Finds the start of the last character and not the last byte, so a double-byte character whose
// second byte equals "\" does not count as a continuation. "Hello\" compiles as "Hello" with no
// wait after it.
void CompileTextLine(std::string text) {
    CompilerState& s = g_state;
    // A closing "\" or full-width yen continues the message without a click.
    std::size_t last = std::string::npos;
    for (std::size_t i = 0; i < text.size(); i = kit::NextSjisChar(text, i)) last = i;
    bool continues = false;
    if (last != std::string::npos) {
        std::string_view tail = std::string_view(text).substr(last);
        if (tail == "\\" || tail == kFullWidthYen) {
            text.erase(last);
            continues = true;
        }
    }
    // 1 makes CompileSourceLines emit a wait record before the next line; a continued message gets
    // none.
    s.implicitWait = continues ? 0 : 1;
    EmitByte(1);
    // Identical texts share one pool entry through FindOrAddString.
    EmitWord(FindOrAddString(text));
}

void CompileSpeakerLine(std::string_view rest) {
    static constexpr std::string_view kPlayerNames[][2] = {
        {"$0", "\x81\x90\x82\x4F"}, {"$1", "\x81\x90\x82\x50"}, {"$2", "\x81\x90\x82\x51"}, {"$3", "\x81\x90\x82\x52"}};
    // A match against either column emits opcode 12 with the player number 0 to 3; any other name
    // is stored as a string, and an empty name stores -1.
    for (int n = 0; n < 4; ++n) {
        if (rest == kPlayerNames[n][0] || rest == kPlayerNames[n][1]) {
            EmitByte(12);
            EmitByte(std::uint8_t(n));
            return;
        }
    }
    EmitByte(13);
    EmitWord(rest.empty() ? -1 : FindOrAddString(rest));
}

// Names are compared without case. A duplicate is reported but still compiles, using the first
// label's index, and the first label's offset stays as it was.
void CompileLabelLine(std::string_view name) {
    CompilerState& s = g_state;
    for (std::size_t i = 0; i < s.labelNames.size(); ++i) {
        if (kit::EqualsSjisNoCase(s.labelNames[i], name)) {
            ReportCompileError(kit::Sj("重複定義") + std::string(name));
            EmitByte(7);
            EmitByte(std::uint8_t(i));
            return;
        }
    }
    if (s.labelNames.size() >= std::size_t(kMaxLabels)) {
        ReportCompileError(kit::Sj("ラベル数が256超") + std::string(name));
        FailRecord();
        return;
    }
    int index = int(s.labelNames.size());
    s.labelNames.emplace_back(name);
    EmitByte(7);
    EmitByte(std::uint8_t(index));
    // The stored offset points just past the opcode and index bytes of this record, not at the
    // record's start.
    s.labelOffsets[index] = std::int32_t(s.code.size());
}

// The condition ends at the first ")": "(V1=1)Go" gives condition "V1=1" and text "Go". An empty
// text is stored as -1.
void CompileOptionLine(std::string_view rest) {
    std::string_view text = rest;
    std::string_view condition;
    bool hasCondition = false;
    if (rest.starts_with("(")) {
        std::size_t close = kit::FindSjisChar(rest, ')');
        if (close == std::string::npos) {
            ReportCompileError(kit::Sj("選択肢の条件に ) がない"));
            FailRecord();
            return;
        }
        condition = rest.substr(1, close - 1);
        text = rest.substr(close + 1);
        hasCondition = true;
    }
    EmitByte(10);
    EmitWord(text.empty() ? -1 : FindOrAddString(text));
    if (hasCondition) {
        if (g_checks.condition != nullptr) g_checks.condition("<", condition);
        EmitExpression(condition);
    } else {
        for (auto b : kAlwaysTrue) EmitByte(b);
    }
}

// blockKind[d] was set by the command just before, for example an option command. It is copied
// into openedKind and reset to kOptionBlock, so a later plain "{" at this depth does not reuse it.
void CompileBlockOpener() {
    CompilerState& s = g_state;
    if (s.blockDepth >= kMaxBlockDepth) {
        ReportCompileError(kit::Sj("ブロックネストが10段を超えた。"));
        FailRecord();
        return;
    }
    int d = s.blockDepth;
    // The kind is used once: a later bare "{" must not reuse an old LOOP's.
    s.openedKind[d] = s.blockKind[d];
    s.blockKind[d] = kOptionBlock;
    EmitByte(8);
    EmitByte(s.openedKind[d]);
    // Placeholder for the forward offset; blockStart points just past it, so CompileBlockCloser
    // finds it at blockStart - 2.
    EmitWord(0);
    s.blockStart[d] = std::int32_t(s.code.size());
    s.blockDepth = d + 1;
}

// Emits the closer's kind and a backward offset: loopRecord for a LOOP block, otherwise the offset
// just past the opener. It then patches the opener with the code size after this closer's operand.
void CompileBlockCloser() {
    CompilerState& s = g_state;
    if (s.blockDepth <= 0) {
        ReportCompileError(kit::Sj("ブロック { } がおかしい。"));
        FailRecord();
        return;
    }
    int d = --s.blockDepth;
    std::uint8_t kind = s.openedKind[d];
    EmitByte(9);
    EmitByte(kind);
    EmitWord(kind == kLoopBlock ? s.loopRecord[d] : s.blockStart[d]);
    PatchWord(s.blockStart[d] - 2, std::int32_t(s.code.size()));
}

struct OptionCommand {
    std::string_view keyword;
    int opcode;
};
// Matched as prefixes of the uppercased text after "*" or "@", so "SELECTX" is treated as SELECT.
constexpr OptionCommand kOptionCommands[] = {{"SELECT", 33}, {"CLICKMAP", 34}, {"SWITCH", 42}, {"CJMP", 52}};

const OptionCommand* FindOptionCommand(std::string_view upperAfterMark) {
    for (const auto& c : kOptionCommands) {
        if (upperAfterMark.starts_with(c.keyword)) return &c;
    }
    return nullptr;
}

// Strips only spaces and TABs from both ends.
std::string TrimBlanks(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return std::string(text.substr(b, e - b));
}

// Expects the line to be followed by "{", option lines starting with "<" (or "●"), and a matching
// "}". Each option line and the closing line gets a placeholder word, which PatchPendingReference
// fills in with that line's record start when the compile reaches it.
void CompileOptionCommand(const OptionCommand& command, std::string_view upperAfterMark,
                          const std::vector<std::string>& lines) {
    CompilerState& s = g_state;
    // Makes the "{" that follows open an option block.
    s.blockKind[s.blockDepth] = kOptionBlock;
    // The argument follows the keyword and one separator character.
    std::string_view rest = upperAfterMark.substr(command.keyword.size());
    // Whatever character follows the keyword is skipped: "SELECT S3" gives the argument "S3".
    if (!rest.empty()) rest.remove_prefix(kit::SjisCharLength(rest, 0));
    std::string argument = TrimBlanks(rest);

    // Find the options one level deeper and the closer that ends the block.
    std::vector<int> optionLines;
    int endLine = -1;
    int depth = s.blockDepth;
    // Later lines are normalised without counting growth, using only the defines known so far,
    // since "#" lines further down are added only when they compile. If a "}" drops below the
    // current depth before any "{" appears, the scan stops with no end line.
    for (std::size_t j = std::size_t(s.lineIndex) + 1; j < lines.size(); ++j) {
        std::string line;
        NormaliseLine(lines[j], line, false);  // a line refused by the compile holds nothing
        if (line.starts_with("{")) {
            ++depth;
        } else if (line.starts_with("}")) {
            if (--depth <= s.blockDepth) {
                if (depth == s.blockDepth) endLine = int(j);
                break;
            }
        } else if (line.starts_with("<") && depth == s.blockDepth + 1) {
            optionLines.push_back(int(j));
        }
    }
    if (endLine < 0) {
        ReportCompileError(kit::Sj("選択肢ブロック { } が閉じていない。"));
        return FailRecord();
    }
    if (optionLines.size() > std::size_t(kMaxOptionsPerCommand)) {
        ReportCompileError(kit::Sj("選択肢が30を超えた。"));
        return FailRecord();
    }
    if (g_checks.command != nullptr) g_checks.command(command.keyword, argument, int(optionLines.size()));
    // A second option command over the same option lines could never have its
    // offsets filled in: the first one takes each line's patch.
    for (const PendingOptionReference& ref : s.pendingReferences) {
        bool shared = ref.lineIndex == endLine ||
                      std::find(optionLines.begin(), optionLines.end(), ref.lineIndex) != optionLines.end();
        if (shared) {
            ReportCompileError(kit::Sj("選択肢の行がほかの選択肢コマンドと重なる"));
            return FailRecord();
        }
    }
    // The +1 is the reference to the closing line.
    if (s.pendingReferences.size() + optionLines.size() + 1 > std::size_t(kMaxPendingOptionReferences)) {
        ReportCompileError(kit::Sj("選択肢の参照が100を超えた。"));
        return FailRecord();
    }

    EmitByte(std::uint8_t(command.opcode));
    switch (command.opcode) {
        // CJMP without an argument refers to "S6".
        case 52: EmitWord(CompileVariableReference(argument.empty() ? "S6" : argument)); break;
        case 33:
            // implicitWait is 2 only on the line right after a text line that ended without a
            // continuation, and then g_implicitWaitOpcode is that wait's opcode byte; it is set to
            // 0, the byte the wait gets when autoWait is on.
            if (s.implicitWait == 2 && g_implicitWaitOpcode >= 0 && std::size_t(g_implicitWaitOpcode) < s.code.size()) {
                // The choice shows over the text it follows.
                s.code[g_implicitWaitOpcode] = 0;
            }
            EmitWord(CompileVariableReference(argument));
            break;
        case 34: EmitStringOperand(argument); break;
        default: break;
    }
    EmitByte(std::uint8_t(optionLines.size()));
    for (int line : optionLines) {
        s.pendingReferences.push_back({line, std::int32_t(s.code.size())});
        EmitWord(0);
    }
    s.pendingReferences.push_back({endLine, std::int32_t(s.code.size())});
    EmitWord(0);
}

// Compiles one normalised line into the open record.
void CompileLineByKind(std::string line, const std::vector<std::string>& lines) {
    CompilerState& s = g_state;
    const CompilerSettings& settings = s.settings;
    bool wasText = s.previousLineWasText;
    s.previousLineWasText = false;
    if (line.empty()) {
        // Under autoWait 2 an empty line right after text emits 4; every other empty line emits 3.
        EmitByte(settings.autoWait == 2 && wasText ? 4 : 3);
        return;
    }
    // Speaker syntax 1 turns "【name】text" into ">name" and drops the text after the closer (the
    // whole rest of the line when there is no closer); syntax 2 only puts ">" before the unchanged
    // line.
    if (line.starts_with(kSpeakerOpen) && (settings.speakerSyntax == 1 || settings.speakerSyntax == 2)) {
        if (settings.speakerSyntax == 1) {
            std::string_view inner = std::string_view(line).substr(kSpeakerOpen.size());
            std::size_t close = kit::FindSjis(inner, kSpeakerClose);
            std::string speaker(">");
            speaker += inner.substr(0, close);
            line = std::move(speaker);
        } else {
            line.insert(line.begin(), '>');
        }
    }
    std::string_view rest = std::string_view(line).substr(kit::SjisCharLength(line, 0));
    // Only a single-byte first character selects a kind; a line that starts with a double-byte
    // character compiles as text.
    switch (kit::SjisCharLength(line, 0) == 1 ? line[0] : '\0') {
        case '!':
            EmitByte(6);
            if (!EmitWholeExpression(rest)) FailRecord();
            return;
        case '#': {
            EmitByte(2);
            EmitWord(FindOrAddString(line));
            std::size_t tab = kit::FindSjisChar(line, '\t');
            // The define is added after the global ones and applies only to later lines. The name
            // is the text before the first TAB.
            if (tab != std::string::npos) s.localDefines.emplace_back(line.substr(0, tab), line.substr(tab + 1));
            return;
        }
        case '*':
        case '@': {
            std::string upper = kit::UpperSjis(rest);
            if (const OptionCommand* command = FindOptionCommand(upper)) {
                return CompileOptionCommand(*command, upper, lines);
            }
            return CompileCommandLine(line);
        }
        // A line still starting with "/" or ";" after normalising, such as ";;note", becomes a
        // string record with no string.
        case '/':
        case ';':
            EmitByte(2);
            EmitWord(-1);
            return;
        case ':': return CompileLabelLine(rest);
        case '<': return CompileOptionLine(rest);
        case '=': EmitByte(5); return;
        case '>': return CompileSpeakerLine(rest);
        case '\\': EmitByte(4); return;
        case '{': return CompileBlockOpener();
        case '}': return CompileBlockCloser();
        default:
            s.previousLineWasText = true;
            return CompileTextLine(std::move(line));
    }
}

// Clears only the per-script state: global defines, settings, checks and unreadableLineCount are
// kept. The stored line count is clamped to kMaxSourceLines.
void ResetForScript(std::string_view name, std::size_t lineCount) {
    CompilerState& s = g_state;
    s.code.clear();
    s.code.reserve(std::size_t(kMaxCodeSize));
    s.stringPool.clear();
    s.stringIndex.clear();
    s.labelNames.clear();
    s.labelOffsets.fill(0);
    s.blockDepth = 0;
    s.blockKind.fill(0);
    s.openedKind.fill(0);
    s.blockStart.fill(0);
    s.loopRecord.fill(0);
    s.pendingReferences.clear();
    s.localDefines.clear();
    s.defineGrowth = 0;
    s.previousLineWasText = false;
    s.implicitWait = 0;
    s.recordFailed = false;
    s.scriptName = kit::UpperSjis(name);
    s.lineIndex = 0;
    s.errorCount = 0;
    s.codeOverflowReported = false;
    s.sourceLineCount = std::int16_t(std::min<std::size_t>(lineCount, std::size_t(kMaxSourceLines)));
    g_implicitWaitOpcode = -1;
}

}  // namespace

// Copies the two configuration cells that select speaker syntax and automatic waits.
CompilerSettings CompilerSettingsFromGameConfig(const GameConfig& config) {
    CompilerSettings settings;
    settings.speakerSyntax = config.cells[kSpeakerSyntaxCell];
    settings.autoWait = config.cells[kAutoWaitCell];
    return settings;
}

CompilerState& GetCompilerState() { return g_state; }
void SetCompilerSettings(const CompilerSettings& settings) { g_state.settings = settings; }

// Case-insensitive and returns the first match. The search stops at the shorter of the name and
// path lists, and -1 means no source has that name.
int FindScriptSource(std::string_view name) {
    std::string upper = kit::UpperSjis(name);
    for (std::size_t i = 0; i < ScriptNameList.size() && i < ScriptPathList.size(); ++i) {
        if (kit::UpperSjis(ScriptNameList[i]) == upper) return int(i);
    }
    return -1;
}

// A UTF-8 byte order mark forces UTF-8 whatever encoding was passed. CR, LF and CRLF each end a
// line, and a final line without a break is kept: "a\r\nb\n" gives ["a", "b"], and "a\r\r\nb"
// gives ["a", "", "b"].
bool SplitSourceLines(std::string_view bytes, SourceEncoding encoding, std::vector<std::string>& lines) {
    lines.clear();
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        encoding = SourceEncoding::kUtf8;
    }
    // Line breaks are the same bytes in both encodings, so the lines are
    // split first and converted one by one: a failure names its line.
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        lines.emplace_back(bytes.substr(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
    if (encoding != SourceEncoding::kUtf8) return true;
    bool ok = true;
    std::string converted;
    // Every line that fails is reported with its own index before all lines are cleared, so one
    // run names each bad line.
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (kit::Utf8ToCp932(lines[l], converted)) {
            lines[l] = std::move(converted);
            continue;
        }
        g_state.lineIndex = int(l);
        ReportCompileError(kit::Sj("ソースを Shift-JIS に変換できない"));
        ++g_state.unreadableLineCount;
        ok = false;
    }
    if (!ok) lines.clear();
    return ok;
}

void ReadGlobalDefines(const std::vector<std::string>& lines) {
    g_state.globalDefines.clear();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.starts_with("#")) continue;
        std::size_t tab = kit::FindSjisChar(line, '\t');
        if (tab == std::string::npos) continue;
        g_state.globalDefines.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    g_state.globalDefinesRead = true;
}

void ResetGlobalDefines() {
    g_state.globalDefines.clear();
    g_state.globalDefinesRead = false;
    g_state.globalDefinesFailed = false;
}

// Reports errors without stopping; the buffer always ends with kCodeEndByte, even when a block is
// left open.
void CompileSourceLines(std::string_view name, const std::vector<std::string>& sourceLines) {
    InstallScriptMessageFormatter();
    CompilerState& s = g_state;
    ResetForScript(name, sourceLines.size());
    SetCompilingScript(true);
    // A source that is too long is reported, but all its lines are still compiled.
    if (sourceLines.size() > std::size_t(kMaxSourceLines)) {
        ReportCompileError(kit::Sj("行数が32767を超えた"));
    }
    // A copy, so the "@end" added for non-table sources leaves the caller's lines untouched.
    std::vector<std::string> lines = sourceLines;
    if (lines.empty() || !lines[0].starts_with("#RULE")) lines.emplace_back("@end");
    int tableMode = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        s.lineIndex = int(l);
        // Once a header is found, table mode holds for the rest of the file, and those lines emit
        // no records.
        if (tableMode == 0) tableMode = TableModeOf(lines[l]);
        if (tableMode != 0) {
            AddTableLine(lines[l], tableMode);
            continue;
        }
        // The wait is a record of its own, carrying the current line's index, and comes before the
        // line's record. Because PatchPendingReference runs after the next OpenRecord, a reference
        // to this line points past the wait.
        if (s.implicitWait == 1) {
            OpenRecord(int(l));
            g_implicitWaitOpcode = std::int32_t(s.code.size());
            EmitByte(s.settings.autoWait != 0 ? 0 : 4);
            CloseRecord();
            s.implicitWait = 2;
        }
        OpenRecord(int(l));
        PatchPendingReference(int(l));
        std::string line;
        if (NormaliseLine(lines[l], line, true)) {
            CompileLineByKind(std::move(line), lines);
        } else {
            ReportCompileError(kit::Sj("展開した行が長すぎる"));
            s.previousLineWasText = false;
            FailRecord();
        }
        CloseRecord();
        // The state 2 lasts for one line only, so just a SELECT directly after the text can cancel
        // the wait.
        if (s.implicitWait == 2) s.implicitWait = 0;
    }
    if (s.blockDepth != 0) {
        s.lineIndex = int(lines.size()) - 1;
        ReportCompileError(kit::Sj("ブロック { } がおかしい。"));
    }
    s.code.push_back(kCodeEndByte);
    SetCompilingScript(false);
}

namespace {

// Bytes that are no Shift-JIS would be compiled into texts and names the
// engine cannot show, so each line holding them is reported instead.
bool CheckShiftJisLines(const std::string& text, const std::vector<std::string>& lines) {
    // The whole text is converted in one pass first; lines are checked one by one only when that
    // fails.
    std::string utf8;
    if (kit::Cp932ToUtf8(text, utf8)) return true;  // the common case, in one pass
    bool ok = true;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (kit::Cp932ToUtf8(lines[l], utf8)) continue;
        g_state.lineIndex = int(l);
        ReportCompileError(kit::Sj("Shift-JIS でないバイトがある"));
        ++g_state.unreadableLineCount;
        ok = false;
    }
    return ok;
}

// A source file as Shift-JIS lines; false when it cannot be read or a line
// is reported.
bool ReadSourceFile(const std::string& path, std::vector<std::string>& lines) {
    std::vector<std::uint8_t> bytes;
    lines.clear();
    if (!kit::ReadWholeFile(path, bytes)) return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!SplitSourceLines(text, g_state.settings.encoding, lines)) return false;
    std::string joined;
    for (const auto& line : lines) joined += line + "\n";
    if (CheckShiftJisLines(joined, lines)) return true;
    lines.clear();
    return false;
}

}  // namespace

bool ReadScriptSourceLines(std::string_view name, std::vector<std::string>& lines) {
    lines.clear();
    const int index = FindScriptSource(name);
    if (index < 0) return false;
    return ReadSourceFile(ScriptPathList[static_cast<std::size_t>(index)], lines);
}

// Returns 1 when the source is unknown or cannot be read, and 0 after compiling even when errors
// were reported.
int CompileScriptSource(std::string_view name) {
    CompilerState& s = g_state;
    if (!s.globalDefinesRead) {
        // The global defines are optional: without "_DEF" there are none.
        s.globalDefinesRead = true;
        int def = FindScriptSource("_DEF");
        std::vector<std::string> lines;
        s.scriptName = "_DEF";  // for the messages of its lines
        if (def >= 0) {
            if (ReadSourceFile(ScriptPathList[def], lines)) {
                ReadGlobalDefines(lines);
            } else {
                s.globalDefinesFailed = true;
            }
        }
    }
    int index = FindScriptSource(name);
    if (index < 0) return 1;
    std::vector<std::string> lines;
    // Set before the read so that read errors name this script.
    s.scriptName = kit::UpperSjis(name);
    if (!ReadSourceFile(ScriptPathList[index], lines)) return 1;
    CompileSourceLines(name, lines);
    return 0;
}

// Copies the state; each label offset is narrowed to 16 bits.
CompiledScript GetCompiledScript() {
    const CompilerState& s = g_state;
    CompiledScript script;
    script.code = s.code;
    script.strings = s.stringPool;
    script.labelNames = s.labelNames;
    for (std::size_t i = 0; i < s.labelNames.size(); ++i) {
        script.labelOffsets.push_back(std::uint16_t(s.labelOffsets[i]));
    }
    script.sourceLineCount = s.sourceLineCount;
    return script;
}

// With mode 0 or 1, an output newer than its source returns 1 without writing. Mode 0 never
// compiles here and writes whatever g_state already holds; mode 1 compiles when the output is
// stale; other modes always compile. Any compiled result is written, errors or not.
int CompileScriptToCmpFile(std::string_view name, int mode) {
    int index = FindScriptSource(name);
    if (index < 0) return 1;
    const std::string& source = ScriptPathList[index];
    if (source.empty()) return 1;
    std::string output = CompiledScriptPath(source);
    if ((mode == 0 || mode == 1) && kit::FileExists(output)) {
        std::int64_t sourceTime = kit::GetFileTime(source);
        std::int64_t outputTime = kit::GetFileTime(output);
        if (sourceTime >= 0 && sourceTime < outputTime) return 1;
    }
    if (mode != 0 && CompileScriptSource(name) != 0) return 1;
    std::vector<std::uint8_t> bytes = WriteCompiledScript(GetCompiledScript());
    return kit::WriteFileAtomic(output, bytes) ? 0 : 1;
}

// Removes only single-byte characters, so a second byte of a double-byte character that equals one
// of chars is kept.
std::string RemoveSjisChars(std::string_view text, std::string_view chars) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = kit::SjisCharLength(text, i);
        if (!(len == 1 && chars.find(text[i]) != std::string_view::npos)) out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

// Replaces the last character with "CMP": "MAIN.S" becomes "MAIN.CMP", and an empty path gives
// "CMP".
std::string CompiledScriptPath(std::string_view sourcePath) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < sourcePath.size(); i = kit::NextSjisChar(sourcePath, i)) last = i;
    return std::string(sourcePath.substr(0, last)) + "CMP";
}

void ReportCompileError(std::string_view text) { ReportScriptMessage(kCompileError, text); }

void SetCompileChecks(const CompileChecks& checks) { g_checks = checks; }
const CompileChecks& GetCompileChecks() { return g_checks; }

void NoteCompileError() { ++g_state.errorCount; }

void EmitByte(std::uint8_t value) { g_state.code.push_back(value); }

// Keeps the low 16 bits, little-endian: -1 becomes FF FF.
void EmitWord(std::int32_t value) {
    g_state.code.push_back(std::uint8_t(value & 0xFF));
    g_state.code.push_back(std::uint8_t((value >> 8) & 0xFF));
}

// Four bytes, little-endian.
void EmitDword(std::int32_t value) {
    for (int i = 0; i < 4; ++i) g_state.code.push_back(std::uint8_t((std::uint32_t(value) >> (8 * i)) & 0xFF));
}

void EmitExpression(std::string_view text) { CompileExpression(text, g_state.code); }

// The expression bytes are already emitted when this returns false; the caller's FailRecord is
// what removes them.
bool EmitWholeExpression(std::string_view text) {
    int stop = CompileExpression(text, g_state.code);
    // The expression stops at "@", "!" or ")". After a ")" only blanks may
    // come before an inline part: "(V1=1)&(V2=1)" would silently test V1=1.
    std::string upper = kit::UpperSjis(text);
    for (std::string_view mark : {";;", "//"}) CutAt(upper, mark, 0);
    // stop - 1 is taken as the last consumed character. With stop 0 it wraps past the end of the
    // text and the expression counts as complete.
    std::size_t at = std::size_t(stop - 1);
    if (at >= upper.size() || upper[at] != ')') return true;
    for (std::size_t i = at + 1; i < upper.size(); i = kit::NextSjisChar(upper, i)) {
        char c = upper[i];
        if (kit::SjisCharLength(upper, i) == 1 && (c == '@' || c == '!')) break;
        if (kit::SjisCharLength(upper, i) != 1 || (c != ' ' && c != '\t')) {
            ReportCompileError(kit::Sj("式を最後まで読めない: ") + std::string(text));
            return false;
        }
    }
    return true;
}

void OpenRecord(int lineIndex) {
    CompilerState& s = g_state;
    s.recordStart = std::int32_t(s.code.size());
    EmitWord(lineIndex);
    s.recordLengthOffset = std::int32_t(s.code.size());
    EmitByte(0);
    s.recordOpcodeOffset = std::int32_t(s.code.size());
    s.recordFailed = false;
}

void FailRecord() { g_state.recordFailed = true; }

void CloseRecord() {
    CompilerState& s = g_state;
    std::size_t length = s.code.size() - std::size_t(s.recordOpcodeOffset);
    if (!s.recordFailed && length > 255) {
        ReportCompileError(kit::Sj("コマンドが長すぎる"));
        s.recordFailed = true;
    }
    // A failed or empty body becomes the single byte 0, with length 1. Pending references that
    // pointed into the removed bytes are dropped, so their target lines are left unpatched.
    if (s.recordFailed || length == 0) {
        // The line stays in the code as a record that does nothing, so the
        // frame of every later record is right.
        s.code.resize(std::size_t(s.recordOpcodeOffset));
        s.code.push_back(0);
        auto& refs = s.pendingReferences;
        refs.erase(std::remove_if(refs.begin(), refs.end(),
                                  [&](const auto& r) { return std::size_t(r.offset) >= s.code.size(); }),
                   refs.end());
    }
    // Fits in a byte: either the body is at most 255 bytes or it was replaced by 1 byte.
    s.code[std::size_t(s.recordLengthOffset)] = std::uint8_t(s.code.size() - std::size_t(s.recordOpcodeOffset));
    s.recordFailed = false;
    // The code area must hold the end byte as well.
    if (s.code.size() + 1 > std::size_t(kMaxCodeSize)) {
        if (!s.codeOverflowReported) {
            ReportCompileError(kit::Sj("コードが60000バイトを超えた"));
            s.codeOverflowReported = true;
        }
        s.code.resize(std::size_t(s.recordStart));
    }
}

// A failed append (-1) is not indexed, so the same text tries again and reports again each time.
int FindOrAddString(std::string_view text) {
    auto it = g_state.stringIndex.find(std::string(text));
    if (it != g_state.stringIndex.end()) return it->second;
    int index = AppendString(text);
    if (index >= 0) g_state.stringIndex.emplace(std::string(text), index);
    return index;
}

// Never removes duplicates. Returns the new index, or -1 without adding once kMaxStrings is
// reached.
int AppendString(std::string_view text) {
    CompilerState& s = g_state;
    if (s.stringPool.size() >= std::size_t(kMaxStrings)) {
        ReportCompileError(kit::Sj("文字列数が32767を超えた"));
        return -1;
    }
    s.stringPool.emplace_back(text);
    return int(s.stringPool.size()) - 1;
}

}  // namespace tsuzuri
