/*
 * Tests the script source compiler through CompileLines, which returns the code bytes, string
 * pool, labels, error count and messages of a list of source lines. Records splits the code into
 * records with their line, offset and hex bytes, and Shape drops the offsets so expectations read
 * as line and bytes pairs. The tests cover automatic waits, continuation lines, option commands,
 * nested blocks, definition tables, defines, comments, labels, speaker syntax, structural errors
 * and size bounds. The file tests set the global ScriptNameList and ScriptPathList and clear them
 * at the end. The last test formats script messages from the main slot and the compiler state.
 */
#include "script/source_compiler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "compile_helpers.h"
#include "data/data_archive.h"
#include "kit/files.h"
#include "script/compiled_script.h"
#include "script/script_message_format.h"
#include "script/script_slot.h"
#include "support/temp_folder.h"

using namespace tsuzuri;
using compile_testing::CompileLines;
using compile_testing::Record;
using compile_testing::Records;

namespace {

// Line number and record bytes, without offsets.
std::vector<std::pair<int, std::string>> Shape(const std::vector<std::uint8_t>& code) {
    std::vector<std::pair<int, std::string>> out;
    // Keeps the order Records yields, so records that swap places fail the comparison just as
    // changed bytes do.
    for (const auto& r : Records(code)) out.emplace_back(r.line, r.hex);
    return out;
}

using Shapes = std::vector<std::pair<int, std::string>>;

// One autoWait setting with the records expected for the same three source lines.
struct WaitCase {
    int autoWait;
    Shapes expected;
};

TEST(SourceCompiler, AutomaticWaitsFollowTheConfiguration) {
    const WaitCase cases[] = {
        {0, {{0, "01 00 00"}, {1, "04"}, {1, "03"}, {2, "01 01 00"}, {3, "04"}, {3, "1F"}}},
        {1, {{0, "01 00 00"}, {1, "00"}, {1, "03"}, {2, "01 01 00"}, {3, "00"}, {3, "1F"}}},
        {2, {{0, "01 00 00"}, {1, "00"}, {1, "04"}, {2, "01 01 00"}, {3, "00"}, {3, "1F"}}},
    };
    for (const auto& c : cases) {
        CompilerSettings settings;
        settings.autoWait = c.autoWait;
        auto compiled = CompileLines({"Hello", "", "World"}, settings);
        EXPECT_EQ(Shape(compiled.code), c.expected) << "cell 93 = " << c.autoWait;
        // Whatever the setting, the code ends in a zero byte.
        EXPECT_EQ(compiled.code.back(), 0);
    }
}

TEST(SourceCompiler, EmptyLineIsAWaitOnlyRightAfterText) {
    CompilerSettings settings;
    settings.autoWait = 2;
    // The empty line after "@MUSIC 1" follows a command rather than text, so, like the empty line
    // after "=", it leaves one record on its own line.
    auto compiled = CompileLines({"Hello", "=", "", "@MUSIC 1", ""}, settings);
    // The "=" line is not text, so the empty line after it stays an empty line.
    EXPECT_EQ(Shape(compiled.code), (Shapes{{0, "01 00 00"}, {1, "00"}, {1, "05"}, {2, "03"},
                                            {3, "19 01 00"}, {4, "03"}, {5, "1F"}}));
}

TEST(SourceCompiler, BackslashOrYenContinuesTheMessage) {
    // The literals end in one backslash and in the full-width yen sign. No wait record falls
    // between the three joined lines, and the markers are stripped from the pooled strings.
    auto compiled = CompileLines({"One\\", "Two￥", "Three", "ソ"});
    EXPECT_EQ(Shape(compiled.code), (Shapes{{0, "01 00 00"}, {1, "01 01 00"}, {2, "01 02 00"}, {3, "04"},
                                            {3, "01 03 00"}, {4, "04"}, {4, "1F"}}));
    // "ソ" ends in the byte of "\" as its second byte and is no continuation.
    EXPECT_EQ(compiled.strings, (std::vector<std::string>{"One", "Two", "Three", "ソ"}));
}

TEST(SourceCompiler, SelectAfterTextBuildsItsOptionTable) {
    // Each record takes three bytes before the bytes shown as hex, so the record at 0 with three
    // bytes puts the next at 6. In the SELECT record, the bytes 1E, 34 and 40 read as 30, 52 and
    // 64: the offsets of the two option records and of the closer.
    auto compiled = CompileLines({"Choose:", "@SELECT V5", "{", "<Yes", "Yes text", "<(V1=1)No", "}"});
    const std::vector<Record> expected = {
        {0, 0, "01 00 00"},
        {1, 6, "00"},  // the implicit wait, cancelled so the choice shows over the text
        {1, 10, "21 05 00 02 1E 00 34 00 40 00"},
        {2, 23, "08 00 47 00"},
        {3, 30, "0A 01 00 00 00 F5 00 00 FF"},
        {4, 42, "01 02 00"},
        {5, 48, "04"},
        {5, 52, "0A 03 00 00 01 F5 EB 01 FF"},
        {6, 64, "09 00 1E 00"},
        {7, 71, "1F"},
    };
    EXPECT_EQ(Records(compiled.code), expected);
    // No option line or closer is misread, so no error is counted.
    EXPECT_EQ(compiled.errors, 0);
}

TEST(SourceCompiler, OptionCommandsOfEveryKind) {
    auto compiled = CompileLines({"@CJMP", "{", "<a", "}", "@SWITCH", "{", "●b", "}", "@CLICKMAP map1", "{", "}"});
    auto r = Records(compiled.code);
    // The index checks below need at least ten records.
    ASSERT_GE(r.size(), 10u);
    EXPECT_EQ(r[0].hex, "34 0E CF 01 12 00 1E 00");  // CJMP defaults to S6
    EXPECT_EQ(r[4].hex.substr(0, 5), "2A 01");       // SWITCH with one option
    EXPECT_EQ(r[8].hex, "22 02 00 00 58 00");          // CLICKMAP MAP1, no options, end at its closer
    // The CLICKMAP operand is pooled upper-cased, after two earlier strings.
    EXPECT_EQ(compiled.strings[2], "MAP1");
    EXPECT_EQ(compiled.errors, 0);
}

// The option scan reads lines as the compile does: defines, leading blanks
// and TABs, comments.
TEST(SourceCompiler, OptionScanSeesLinesAsTheCompileDoes) {
    // Three lines count as options: "#OPTa" through the TAB-defined "#OPT", "  <b" after its
    // blanks, and "<c" with its trailing comment. The "// }" line and the "}" after ";;" close
    // nothing, so the TAB-led "}" is the closer.
    auto compiled = CompileLines({"#OPT\t<", "@SELECT", "\t{", "#OPTa", "  <b", "// }", "<c ;; }", "\t}"});
    auto r = Records(compiled.code);
    ASSERT_GE(r.size(), 8u);
    // The first four bytes of the SELECT record, the fourth being the option count.
    EXPECT_EQ(r[1].hex.substr(0, 11), "21 FF FF 03");
    EXPECT_EQ(r[3].hex.substr(0, 2), "0A");
    EXPECT_EQ(r[4].hex.substr(0, 2), "0A");
    EXPECT_EQ(r[6].hex.substr(0, 2), "0A");
    EXPECT_EQ(r[7].hex.substr(0, 2), "09");
    EXPECT_EQ(compiled.errors, 0);
}

TEST(SourceCompiler, NestedBlocksLinkOpenersClosersAndLoops) {
    // The IF holds a LOOP block, and an ELSE block and then a bare block follow. The LOOP record
    // sits at 17, after the IF record (3 + 7) and its opener (3 + 4), and 11 in the LOOP's closer
    // is that offset.
    auto compiled = CompileLines({"@IF V1=1", "{", "@LOOP V2<3", "{", "!V2=V2+1", "}", "}", "@ELSE", "{", "}",
                                  "{", "}"});
    const Shapes expected = {
        {0, "1D 00 01 F5 EB 01 FF"},
        {1, "08 01 3D 00"},
        {2, "29 00 02 F9 EB 03 FF"},
        {3, "08 02 36 00"},
        {4, "06 00 02 F5 00 02 EE EB 01 FF"},
        {5, "09 02 11 00"},  // back to the LOOP record
        {6, "09 01 11 00"},
        {7, "1E"},
        {8, "08 01 4F 00"},
        {9, "09 01 48 00"},
        {10, "08 00 5D 00"},  // a bare block does not reuse the ELSE's kind
        {11, "09 00 56 00"},
        {12, "1F"},
    };
    EXPECT_EQ(Shape(compiled.code), expected);
    EXPECT_EQ(compiled.errors, 0);
}

TEST(SourceCompiler, StaleLoopKindIsNotReusedByALaterBlock) {
    // The LOOP's block is closed before the bare block opens, and its kind must not carry over to
    // the bare block's opener and closer.
    auto compiled = CompileLines({"@LOOP", "{", "}", "{", "}"});
    auto r = Records(compiled.code);
    ASSERT_GE(r.size(), 5u);
    EXPECT_EQ(r[3].hex.substr(0, 5), "08 00");
    EXPECT_EQ(r[4].hex.substr(0, 5), "09 00");
}

// Source lines and the string pool they should leave.
struct TableCase {
    std::vector<std::string> lines;
    std::vector<std::string> strings;
};

TEST(SourceCompiler, DefinitionTablesBecomeStringPools) {
    // The header line is pooled first. Under #RULE_VIEWER, lines lose TABs and ";;" and "//"
    // comments, keep the blank before a comment, and are upper-cased, while empty and ";" lines
    // are dropped. A repeated line is pooled again. #RULE_DIC keeps an empty line. #RULE_ETC2
    // drops the TAB but keeps the case.
    const TableCase cases[] = {
        {{"#RULE_VIEWER", "a,b ;;c", "", "\tx\ty // z", "; note", "a,b ;;c"},
         {"#RULE_VIEWER", "A,B ", "XY ", "A,B "}},
        {{"#RULE_DIC", "a", "", "b"}, {"#RULE_DIC", "A", "", "B"}},
        {{"#RULE_ETC2", "aB\tc"}, {"#RULE_ETC2", "aBc"}},
        // A header further down turns the rest into table lines, the appended
        // "@end" included.
        {{"@MUSIC 1", "#RULE_BG", "x"}, {"#RULE_BG", "X", "@END"}},
    };
    for (const auto& c : cases) {
        auto compiled = CompileLines(c.lines);
        EXPECT_EQ(compiled.strings, c.strings) << c.lines[0];
    }
    auto viewer = CompileLines({"#RULE_VIEWER", "x"});
    // A source that is only a table compiles to nothing but the zero end byte.
    EXPECT_EQ(viewer.code, std::vector<std::uint8_t>{0});
}

TEST(SourceCompiler, DefinesSubstituteTheirFirstOccurrenceOnce) {
    auto compiled = CompileLines({"#BGNAME\t@BG room", "#BGNAME,3", ">#HERO", "#HERO #HERO", "#LOOPY"}, {},
                                 {"first line is not read", "#HERO\tTaro", "#LOOPY\t#LOOPY#LOOPY"});
    EXPECT_EQ(Shape(compiled.code), (Shapes{{0, "02 00 00"}, {1, "10 03 01 00"}, {2, "0D 02 00"},
                                            {3, "01 03 00"}, {4, "04"}, {4, "02 04 00"}, {5, "1F"}}));
    EXPECT_EQ(compiled.strings,
              (std::vector<std::string>{"#BGNAME\t@BG room", "ROOM", "Taro", "Taro #HERO", "#LOOPY#LOOPY"}));
}

TEST(SourceCompiler, CommentsAndLeadingBlanks) {
    // The ";;" line and the single-slash "/x" line leave the same record, while the "//" line
    // leaves the record an empty line leaves. Trailing comments on the text and command lines are
    // cut, and the blank before ";;" stays in "Text ".
    auto compiled = CompileLines({";; note", "// note", "  \tText ;; note", "/x", "\t @STOP // why"});
    EXPECT_EQ(Shape(compiled.code), (Shapes{{0, "02 FF FF"}, {1, "03"}, {2, "01 00 00"}, {3, "04"},
                                            {3, "02 FF FF"}, {4, "20"}, {5, "1F"}}));
    EXPECT_EQ(compiled.strings, std::vector<std::string>{"Text "});
}

TEST(SourceCompiler, LabelsKeepTheirFirstDefinition) {
    auto compiled = CompileLines({":start", "@GO start", ":Start", ":end"});
    EXPECT_EQ(compiled.labels, (std::vector<std::string>{"start", "end"}));
    // The last label points at the END record the compiler appends.
    EXPECT_EQ(compiled.labelOffsets, (std::vector<std::int32_t>{5, 21}));
    EXPECT_EQ(Records(compiled.code)[2].hex, "07 00");
    EXPECT_EQ(compiled.errors, 1);
    ASSERT_EQ(compiled.messages.size(), 1u);
    EXPECT_EQ(compiled.messages[0], "TEST(2):(COMPILE) 重複定義Start");
}

TEST(SourceCompiler, LabelTableOverflowIsReportedFromThe257th) {
    std::vector<std::string> lines;
    // 300 labels where 256 fit give 44 refusals, one error for each label past the table.
    for (int i = 0; i < 300; ++i) lines.push_back(":L" + std::to_string(i));
    auto compiled = CompileLines(lines);
    EXPECT_EQ(compiled.labels.size(), 256u);
    EXPECT_EQ(compiled.errors, 44);
    EXPECT_EQ(compiled.messages[0], "TEST(256):(COMPILE) ラベル数が256超L256");
    EXPECT_EQ(Records(compiled.code)[256].hex, "00");
}

TEST(SourceCompiler, SpeakerLinesAndTheConfiguredSyntax) {
    struct Case {
        int syntax;
        const char* line;
        const char* record;
        std::vector<std::string> strings;
    };
    // With syntax 0, a ">" line names a speaker, by number after a half-width or full-width dollar
    // sign or else by pooled name, and a bracketed line is plain text. Syntax 1 pools only the
    // bracketed name. Syntax 2 pools the whole bracketed line as the name.
    const Case cases[] = {
        {0, ">$1", "0C 01", {}},
        {0, ">＄２", "0C 02", {}},
        {0, ">Hanako", "0D 00 00", {"Hanako"}},
        {0, "【太郎】「やあ」", "01 00 00", {"【太郎】「やあ」"}},
        {1, "【太郎】「やあ」", "0D 00 00", {"太郎"}},
        {2, "【太郎】", "0D 00 00", {"【太郎】"}},
    };
    for (const auto& c : cases) {
        CompilerSettings settings;
        settings.speakerSyntax = c.syntax;
        auto compiled = CompileLines({c.line}, settings);
        EXPECT_EQ(Records(compiled.code)[0].hex, c.record) << c.line;
        EXPECT_EQ(compiled.strings, c.strings) << c.line;
    }
}

struct ErrorCase {
    std::vector<std::string> lines;
    const char* message;  // the first report
};

TEST(SourceCompiler, StructuralErrorsAreReportedWithTheirLine) {
    const ErrorCase cases[] = {
        {{"{", "{", "{", "{", "{", "{", "{", "{", "{", "{", "}", "}", "}", "}", "}", "}", "}", "}", "}"},
         "TEST(9):(COMPILE) ブロックネストが10段を超えた。"},
        {{"}"}, "TEST(0):(COMPILE) ブロック { } がおかしい。"},
        {{"{"}, "TEST(1):(COMPILE) ブロック { } がおかしい。"},
        {{"@SELECT", "{", "<a"}, "TEST(0):(COMPILE) 選択肢ブロック { } が閉じていない。"},
        {{"<(V1=1 text"}, "TEST(0):(COMPILE) 選択肢の条件に ) がない"},
        {{"!V10000=1"}, "TEST(0):(COMPILE) 変数範囲外 V10000"},
        {{"!V1=1", "@IF (V1=1)&(V2=1)"}, "TEST(1):(COMPILE) 式を最後まで読めない: (V1=1)&(V2=1)"},
        // The second command's offsets could never be filled in.
        {{"@SELECT", "@SWITCH", "{", "<a", "}"}, "TEST(1):(COMPILE) 選択肢の行がほかの選択肢コマンドと重なる"},
    };
    for (const auto& c : cases) {
        auto compiled = CompileLines(c.lines);
        ASSERT_FALSE(compiled.messages.empty()) << c.message;
        EXPECT_EQ(compiled.messages[0], c.message);
        EXPECT_GE(compiled.errors, 1) << c.message;
        // Every record is still framed: the walk reaches the end byte.
        auto records = Records(compiled.code);
        ASSERT_FALSE(records.empty());
        const auto& last = records.back();
        // Hex of n bytes is 3n - 1 characters, so (size + 1) / 3 gives n back. For example, "09 00
        // 1E 00" at 64 ends at 64 + 3 + 4 = 71. The last record's end plus the zero byte must
        // equal the code size.
        EXPECT_EQ(std::size_t(last.offset + 3 + (last.hex.size() + 1) / 3 + 1), compiled.code.size());
    }
}

// Defines that refer to one another double the line at each define line;
// the expansion stops at the line bound and the line is refused, quickly.
TEST(SourceCompiler, DefinesThatDoubleALineAreBounded) {
    // Line k defines #Dk as the values of all earlier defines: 3 * 2^(k-1) - 1
    // characters, past the line bound at line 16 (and 24 MiB by the end).
    auto name = [](int k) { return std::string("#D") + char('0' + k / 10) + char('0' + k % 10); };
    // #D00 is "x". Each later line lists every earlier name followed by "_", so each value roughly
    // doubles the one before.
    std::vector<std::string> lines = {name(0) + "\tx"};
    for (int k = 1; k <= 24; ++k) {
        std::string line = name(k) + "\t";
        for (int i = 0; i < k; ++i) line += name(i) + "_";
        lines.push_back(line);
    }
    // This text line names the last define, which was refused.
    lines.push_back("text " + name(24));
    // The time it takes is bench_source_compiler's; the bound shows in the
    // report at line 16 and the sizes below.
    auto compiled = CompileLines(lines);
    ASSERT_FALSE(compiled.messages.empty());
    EXPECT_EQ(compiled.messages[0], "TEST(16):(COMPILE) 展開した行が長すぎる");
    EXPECT_EQ(compiled.errors, 9);  // lines 16 to 24; the text line names the undefined #D24
    // Even lines refused for their length leave no pooled string past kMaxLineBytes.
    for (const std::string& text : compiled.strings) EXPECT_LE(text.size(), kMaxLineBytes);
    EXPECT_EQ(compiled.code.back(), 0);
}

TEST(SourceCompiler, DefineGrowthOfOneCompilationHasABudget) {
    // One 50000-byte define used on 60 lines would pool 3000000 bytes of text if nothing capped
    // it.
    std::vector<std::string> lines = {"#BIG\t" + std::string(50000, 'x')};
    for (int i = 0; i < 60; ++i) lines.push_back("#BIG" + std::to_string(i));
    auto compiled = CompileLines(lines);
    std::size_t total = 0;
    for (const std::string& text : compiled.strings) total += text.size();
    // The pooled total may pass the growth budget by at most two line bounds.
    EXPECT_LE(total, kMaxDefineGrowthBytes + 2 * kMaxLineBytes);
    EXPECT_GE(compiled.errors, 1);
    ASSERT_FALSE(compiled.messages.empty());
    EXPECT_NE(compiled.messages[0].find("展開した行が長すぎる"), std::string::npos);
}

TEST(SourceCompiler, MoreThanThirtyOptionsAreRefused) {
    std::vector<std::string> lines = {"@SELECT", "{"};
    // 31 options, one past the limit, give a single error rather than one per option.
    for (int i = 0; i < 31; ++i) lines.push_back("<o" + std::to_string(i));
    lines.push_back("}");
    auto compiled = CompileLines(lines);
    EXPECT_EQ(Records(compiled.code)[0].hex, "00");
    EXPECT_EQ(compiled.errors, 1);
}

TEST(SourceCompiler, CodeAreaOverflowIsReportedOnce) {
    // 20000 records of 4 bytes would take 80000 bytes. The code stops at kMaxCodeSize, and the
    // overflow counts once.
    std::vector<std::string> lines(20000, "=");  // 4 bytes a record
    auto compiled = CompileLines(lines);
    EXPECT_LE(compiled.code.size(), std::size_t(kMaxCodeSize));
    EXPECT_EQ(compiled.errors, 1);
    EXPECT_EQ(compiled.code.back(), 0);
}

TEST(SourceCompiler, SplitsLinesAtEveryKindOfBreak) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // CRLF, LF and a lone CR each end a line. A final break adds no empty line, and a doubled one
    // adds one. Empty input yields no lines. A UTF-8 byte-order mark overrides the Shift_JIS
    // request, and the text comes back converted to Shift_JIS.
    const Case cases[] = {
        {"a\r\nb\nc\rd\n", {"a", "b", "c", "d"}},
        {"a\n\n", {"a", ""}},
        {"", {}},
        {"\r\n", {""}},
        {"x", {"x"}},
        {"\xEF\xBB\xBF\xE3\x81\x82\r\n", {"\x82\xA0"}},  // a byte-order mark means UTF-8
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        ASSERT_TRUE(SplitSourceLines(c.bytes, SourceEncoding::kShiftJis, lines));
        EXPECT_EQ(lines, c.lines);
    }
    std::vector<std::string> lines;
    EXPECT_TRUE(SplitSourceLines("\xE3\x81\x82", SourceEncoding::kUtf8, lines));
    EXPECT_EQ(lines, std::vector<std::string>{"\x82\xA0"});
    SetScriptMessagesQuiet(true);
    // Invalid UTF-8 makes the split fail. Messages are muted first.
    EXPECT_FALSE(SplitSourceLines("\xFF\xFE", SourceEncoding::kUtf8, lines));
}

TEST(SourceCompiler, CompiledFileIsWrittenNextToTheSource) {
    testing_support::TempFolder dir;
    // A.S starts with a byte-order mark and uses a define from _DEF.S, whose first line "header"
    // is skipped.
    dir.write("A.S", "\xEF\xBB\xBF#HERO\r\n>#HERO\r\n\xE3\x81\x82\r\n");
    dir.write("_DEF.S", "header\n#HERO\tTaro\n");
    ScriptNameList = {"A", "_DEF"};
    ScriptPathList = {dir.file("A.S"), dir.file("_DEF.S")};
    SetScriptMessagesQuiet(true);
    ResetGlobalDefines();
    SetCompilerSettings({});
    // The lower-case name still finds "A", and mode 2 compiles it, returning 0.
    ASSERT_EQ(CompileScriptToCmpFile("a", 2), 0);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(kit::ReadWholeFile(dir.file("A.CMP"), bytes));
    CompiledScript script;
    ASSERT_TRUE(ReadCompiledScript(bytes, script));
    EXPECT_EQ(script.sourceLineCount, 3);
    // The define turns line 0 into the text "Taro", which the speaker shares.
    EXPECT_EQ(script.strings, (std::vector<std::string>{"Taro", "\x82\xA0"}));
    // The written file equals a fresh serialisation of the compiler's last result.
    EXPECT_EQ(bytes, WriteCompiledScript(GetCompiledScript()));
    // Up to date: mode 1 passes over it, mode 2 compiles again.
    std::filesystem::last_write_time(dir.file("A.S"),
                                     std::filesystem::last_write_time(dir.file("A.CMP")) - std::chrono::hours(1));
    EXPECT_EQ(CompileScriptToCmpFile("A", 1), 1);
    EXPECT_EQ(CompileScriptToCmpFile("A", 2), 0);
    // A name absent from ScriptNameList returns 1.
    EXPECT_EQ(CompileScriptToCmpFile("missing", 2), 1);
    EXPECT_EQ(CompiledScriptPath("DIR/NAME.S"), "DIR/NAME.CMP");
    // The globals are cleared so later tests start from empty lists.
    ScriptNameList.clear();
    ScriptPathList.clear();
}

TEST(SourceCompiler, SourcesCompileWithoutAGlobalDefinitionScript) {
    testing_support::TempFolder dir;
    dir.write("B.S", "@END");
    ScriptNameList = {"B"};
    ScriptPathList = {dir.file("B.S")};
    // Drops the defines the earlier test loaded. The list holds no _DEF entry, and the compile
    // still succeeds with no errors.
    ResetGlobalDefines();
    EXPECT_EQ(CompileScriptSource("b"), 0);
    EXPECT_EQ(GetCompilerState().errorCount, 0);
    ScriptNameList.clear();
    ScriptPathList.clear();
}

TEST(ScriptMessages, FormattedByKind) {
    ScriptSlot& main = GetScriptSlot(kMainSlot);
    main.scriptName = "MAIN";
    main.currentLine = 12;
    GetCompilerState().scriptName = "COMP";
    GetCompilerState().lineIndex = 3;
    // Kind 1 uses the slot's name with ".S" and its current line. Kind 2 uses the compiler's name
    // and line with "(COMPILE)". Kind 3 uses the slot's name with the compiler's line and
    // "(DEFINE)". Kinds 4 and 5 use the slot's name and line without ".S".
    EXPECT_EQ(FormatScriptMessage(1, "x"), "MAIN.S(12): x");
    EXPECT_EQ(FormatScriptMessage(2, "x"), "COMP(3):(COMPILE) x");
    EXPECT_EQ(FormatScriptMessage(3, "x"), "MAIN(3):(DEFINE) x");
    EXPECT_EQ(FormatScriptMessage(4, "x"), "MAIN(12): x");
    EXPECT_EQ(FormatScriptMessage(5, "x"), "MAIN(12): x");
}

}  // namespace
