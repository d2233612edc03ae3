// The source compiler: a script source (Shift-JIS text, one statement per
// line) becomes a compiled script. It defines the script language: line
// kinds, defines, labels, blocks, option tables, text and speaker lines, and
// the errors it reports. Every limit of the format is checked: a line that
// would break one is reported and counted, and its record is written as a
// do-nothing record so that the code keeps its framing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/game_config.h"
#include "script/compiled_script.h"

namespace tsuzuri {

inline constexpr int kMaxBlockDepth = 9;          // open blocks while compiling
inline constexpr int kMaxPendingOptionReferences = 100;
inline constexpr int kMaxOptionsPerCommand = 30;  // what the interpreter's option table holds
inline constexpr int kMaxSourceLines = 32767;     // source lines are int16 in records
// The longest line, defines substituted, that the compiler takes: no more
// than its code buffer holds.
inline constexpr std::size_t kMaxLineBytes = std::size_t(kMaxCodeSize);
// What define substitution may add to one compilation's lines in all.
inline constexpr std::size_t kMaxDefineGrowthBytes = std::size_t(2) << 20;

// BlockKind: what the closer of a block does at run time.
enum BlockKind : std::uint8_t {
    kOptionBlock = 0,
    kConditionBlock = 1,  // IF or ELSE
    kLoopBlock = 2,
};

// Source text encoding of the files the compiler reads. A UTF-8 byte-order
// mark always selects UTF-8.
enum class SourceEncoding { kShiftJis, kUtf8 };

// The configuration cells that change compiled output, and how sources are read.
struct CompilerSettings {
    int speakerSyntax = 0;  // GameConfig cell 51: 0 none, 1 "【name】", 2 "【" line is the name
    int autoWait = 0;       // GameConfig cell 93: non-zero drops the wait after text; 2 turns the empty line into it
    SourceEncoding encoding = SourceEncoding::kShiftJis;
};

struct PendingOptionReference {
    int lineIndex;        // the option or closer line whose record start is wanted
    std::int32_t offset;  // where in the code the u16 goes
};

struct CompilerState {
    std::vector<std::uint8_t> code;  // its size is the write position
    std::vector<std::string> stringPool;
    // Exact-byte lookup into stringPool for the texts that may be shared.
    std::unordered_map<std::string, int> stringIndex;
    std::vector<std::string> labelNames;
    std::array<std::int32_t, kMaxLabels> labelOffsets{};
    int blockDepth = 0;
    std::array<std::uint8_t, kMaxBlockDepth + 1> blockKind{};    // set by IF, ELSE, LOOP, option commands
    std::array<std::uint8_t, kMaxBlockDepth + 1> openedKind{};   // the kind the depth's opener used
    std::array<std::int32_t, kMaxBlockDepth + 1> blockStart{};
    std::array<std::int32_t, kMaxBlockDepth + 1> loopRecord{};
    std::vector<PendingOptionReference> pendingReferences;
    std::int32_t recordStart = 0;       // where the current record's line number lies
    std::int32_t recordLengthOffset = 0;  // its N byte
    std::int32_t recordOpcodeOffset = 0;
    bool recordFailed = false;          // the current record is to become a do-nothing record
    std::vector<std::pair<std::string, std::string>> globalDefines;  // names keep their "#"
    std::vector<std::pair<std::string, std::string>> localDefines;
    std::size_t defineGrowth = 0;  // bytes substitution added to this compilation's lines
    bool globalDefinesRead = false;
    bool globalDefinesFailed = false;  // "_DEF" is there but could not be read or converted
    // Source lines reported as unreadable (no valid Shift-JIS, or UTF-8 that
    // does not convert) since this was last set to 0. Such a source is not
    // compiled, so its lines are counted here rather than in errorCount.
    int unreadableLineCount = 0;
    bool previousLineWasText = false;
    int implicitWait = 0;  // 1 after a text line wanting a wait, 2 right after emitting it
    // For messages and the result.
    std::string scriptName;
    int lineIndex = 0;
    int errorCount = 0;
    bool codeOverflowReported = false;
    std::int16_t sourceLineCount = 0;
    CompilerSettings settings;
};

// The settings a game's configuration gives (cells 51 and 93), Shift-JIS sources.
CompilerSettings CompilerSettingsFromGameConfig(const GameConfig& config);

// The one compiler state, created on first use and kept.
CompilerState& GetCompilerState();
void SetCompilerSettings(const CompilerSettings& settings);

// Index of the name (looked up upper-cased) in ScriptNameList, the script
// names the compiler knows; ScriptPathList holds their source paths.
int FindScriptSource(std::string_view name);

// The named script's source as Shift-JIS lines, uncompiled (definition
// scripts read as text); false when it is missing or unreadable.
bool ReadScriptSourceLines(std::string_view name, std::vector<std::string>& lines);

// Splits a source into lines at CRLF, LF or CR; a final line break adds no
// line. A UTF-8 source (by setting or byte-order mark) is converted to
// Shift-JIS line by line; false, with a report naming each line that does not
// convert, and no lines when any fails.
bool SplitSourceLines(std::string_view bytes, SourceEncoding encoding, std::vector<std::string>& lines);

// Compiles the named script into the compiler state. 0 when compiled (also
// with errors; see the state's errorCount), 1 when the source is missing or
// unreadable: a source file must be valid Shift-JIS (after the conversion of
// a UTF-8 one), and each line that is not is reported at its place. "_DEF"
// is read once for the global defines when it exists.
int CompileScriptSource(std::string_view name);

// Compiles the given lines as the script named name (the core of
// CompileScriptSource, also used by tests).
void CompileSourceLines(std::string_view name, const std::vector<std::string>& lines);

// Reads the global defines from the lines of a "_DEF" source.
void ReadGlobalDefines(const std::vector<std::string>& lines);
// Forgets the global defines, so the next compilation reads "_DEF" again.
void ResetGlobalDefines();

// The compiled script the compiler state holds.
CompiledScript GetCompiledScript();

// Compiles (modes other than 0) and writes the compiled-script file next to
// the source (its last character replaced by "CMP"). Modes 0 and 1 pass over
// a source whose compiled file is newer. 0 when written, 1 otherwise.
int CompileScriptToCmpFile(std::string_view name, int mode);

// The compiled file of a source: its path with the last character replaced
// by "CMP" (A.S gives A.CMP).
std::string CompiledScriptPath(std::string_view sourcePath);

// The text without the single-byte characters listed in chars (by
// character, so trail bytes stay).
std::string RemoveSjisChars(std::string_view text, std::string_view chars);

// ReportScriptMessage(2, text), counted as a failed line of the compilation.
void ReportCompileError(std::string_view text);

// Checks a host tool adds to the compiler's own, given what the compiler
// reads: a command's keyword (as the keyword table spells it; SELECT,
// CLICKMAP, SWITCH and CJMP as written) with its argument text (blanks
// removed, upper-cased) and, for an option command, the number of options of
// its block (-1 for the others); a condition of IF, LOOP or an option, with
// the command it belongs to ("IF ", "LOOP", "<"). A check reports through
// ReportCompileError; the compiled code is the same with or without checks.
struct CompileChecks {
    void (*command)(std::string_view keyword, std::string_view arguments, int options) = nullptr;
    void (*condition)(std::string_view command, std::string_view text) = nullptr;
};
void SetCompileChecks(const CompileChecks& checks);
const CompileChecks& GetCompileChecks();

// Record writing for the line compilers.
void EmitByte(std::uint8_t value);
void EmitWord(std::int32_t value);   // low 16 bits
void EmitDword(std::int32_t value);
void EmitExpression(std::string_view text);
// EmitExpression, then false, reported, when text is left after a ")" that
// ended the expression (before any inline command or statement).
bool EmitWholeExpression(std::string_view text);
// Opens a record of the line: int16 line, placeholder N; the opcode follows.
void OpenRecord(int lineIndex);
// Sets N; an overlong or failed record becomes a do-nothing record (opcode 0).
void CloseRecord();
// Marks the current record as failed (its error already reported).
void FailRecord();
// String pool entry equal byte for byte to text, added when missing; -1 when
// the pool is full (reported).
int FindOrAddString(std::string_view text);
// A new entry even when an equal one exists; -1 when the pool is full.
int AppendString(std::string_view text);

}  // namespace tsuzuri
