/*
 * Checks the script command compiler by compiling single lines through CompileLines and comparing
 * the first record's opcode-and-operand bytes, the string pool and the error count with expected
 * values. Accepted lines, refused lines, inline IF parts and text after an expression are each
 * driven from a table of cases. In these tables a refused line leaves a do-nothing "00" record or
 * an unrecognised-command "0E" record, so its source line still has code. The variable-reference
 * numbering and the keyword table's not-found entry are checked through their own functions, and
 * each CompileLines call resets the compiler's global state first.
 */
#include "script/command_compiler.h"

#include <gtest/gtest.h>

#include "compile_helpers.h"

using namespace tsuzuri;
using compile_testing::CompileLines;
using compile_testing::Records;

namespace {

// One accepted line with the record expected for it and the string pool it should leave, in pool
// order.
struct CommandCase {
    const char* line;
    const char* record;  // opcode and operands of the line's record
    std::vector<std::string> strings;
};

// Every operand style of the keyword table, and the keyword-matching traps.
const CommandCase kCommandCases[] = {
    {"@BG pic,5", "10 05 00 00", {"PIC"}},
    {"@BG pic", "10 01 00 00", {"PIC"}},
    {"@GRA pic,200", "10 81 00 00", {"PIC"}},
    {"@BGKEEP Pic,12800", "11 FF 00 00", {"PIC"}},
    {"@GRA_ENTRY pic", "4D 00 00", {"PIC"}},
    {"@SPR 3,a,b", "12 03 02 00 00 01 00", {"A", "B"}},
    {"@SPR a,-,c", "12 01 03 00 00 01 00 02 00", {"A", "-", "C"}},
    {"@SPRITE", "12 01 01 00 00", {"ITE"}},
    {"@CLRS", "13 01", {}},
    {"@CLRB 20", "13 14", {}},
    {"@CV v001,x", "14 00 00", {"V001,X"}},
    {"@SE se01", "15 00 00", {"SE01"}},
    {"@SELOOP s,2", "16 00 00 02", {"S"}},
    {"@SEOFF", "17 FF", {}},
    {"@SEOFF 3", "17 03", {}},
    {"@MUSIC 3", "19 03 00", {}},
    {"@JMP scene:lab", "1A 00 00 00", {"SCENE:LAB"}},
    {"@CHAIN b", "1A 01 00 00", {"B"}},
    {"@CALL x", "1B 00 00", {"X"}},
    {"@CALL2 sub:l", "6C 00 00", {"SUB:L"}},
    {"@END", "1F", {}},
    {"@RETURN", "1F", {}},
    {"@SHAKE 1,300,-2", "23 01 2C 01 FE FF", {}},
    {"@WIN_OPEN 500", "24 F4 01", {}},
    {"@SLEEP $10", "26 10 00", {}},
    {"@UNTIL", "27 00", {}},
    {"@UNTIL cv", "27 01", {}},
    {"@UNTIL BGZ", "27 03", {}},
    {"@LOOP", "29 00 00 F5 00 00 FF", {}},
    {"@BRING FAST,1,2", "2B 00 02 01 02", {}},
    {"@BRING 3,slow", "2B 02 01 03", {}},
    {"@TITLE Hello World", "2C 00 00", {"HELLOWORLD"}},
    {"@SAVECTRL 300", "2D 2C", {}},
    {"@GAMEINIT", "28", {}},
    {"@GAMECLR", "31", {}},
    {"@GAME", "4E", {}},
    {"@WATCH ON", "39 FF", {}},
    {"@WATCH off", "39 FE", {}},
    {"@WATCH 2,V5", "39 02 05 00", {}},
    {"@WATCH 3,7", "39 03 43 D7", {}},
    {"@OBJ_SET 1,pic,10,-10,2", "3B 01 00 00 0A 00 F6 FF 02", {"PIC"}},
    {"@OBJ_DEL -1", "3C FF", {}},
    {"@OBJ_OUT 2,1,2,3,4", "3D 01 02 01 00 02 00 03 00 04 00", {}},
    {"@OBJ V1,V2,3", "49 03 01 00 02 00 3F D7", {}},
    {"@OBJ V1,V2,V3,F4", "49 04 01 00 02 00 03 00 44 9C", {}},
    {"@MAINTENANCE 2", "42 02", {}},
    {"@WEB Read Me.TXT", "46 00 00", {"ReadMe.TXT"}},
    {"@WEB ", "46 FF FF", {}},
    {"@FACE f01,12", "47 0C 00 00", {"F01"}},
    {"@FACE f01,x", "47 01 00 00", {"F01"}},
    {"@FACE ,300", "47 2C FF FF", {}},
    {"@SCROLL pic,2,3", "4B 00 00 02 03", {"PIC"}},
    {"@SCROLL pic,2", "4B 00 00 02 01", {"PIC"}},
    {"@ROLLMODE 1,400,20", "4C 01 90 01 14 00 28", {}},
    {"@ROLLMODE 1,400,20,256", "4C 01 90 01 14 00 00", {}},  // the default is for a written 0 only
    {"@UPDATE", "4F 00", {}},
    {"@UPDATE 1000", "4F 89", {}},
    {"@IN_SPR 1,10,20", "50 01 0A 00 14 00 00 00", {}},
    {"@MOV_SPR 1,10,20,30", "52 01 0A 00 14 00 1E 00", {}},
    {"@CHG_TW w,1,2,3,4,5,6,7,8,9,10",
     "5B 00 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00", {"W"}},
    {"@READFLAG 1,0,70000", "66 01 00 00 00 00 70 11 01 00", {}},
    {"@SEENFLAG 1,a,b", "67 01 00 00 01 00", {"A", "B"}},
    {"@SET_SPR X,10,,30", "68 00 03 0A 00 FF 7F 1E 00", {}},
    {"@SET_SPR a,5", "68 02 01 05 00", {}},
    {"@SET_SPR R,1", "68 03", {}},
    {"@SET_SPR 5", "68 00 01 05 00", {}},
    {"@BG_ANIM !anim,20", "69 00 00 14 00", {"ANIM"}},
    {"@BG_ANIM anim", "69 00 00 01 01", {"ANIM"}},
    {"@MANPU m,1", "6D 00 00 01", {"M"}},
    {"@OBJECT m,1", "6D 00 00 01", {"M"}},
    {"@FLAGSET V,10,12,0", "6F 02 0A 00 0C 00 00 00", {}},
    {"@FLAGSET S,5,5,-1", "6F 03 05 00 05 00 FF FF", {}},
    {"@FLAGSET2 S,5,-1,0", "70 03 02 05 00 FF FF 00 00", {}},
    {"@FLAGSET2 X,1", "70 00 00 01 00", {}},
    {"@TITLEMODE 7", "73 07", {}},
    {"@SYNC 100,T,name,1,2", "74 64 00 01 00 00 01 00 02 00", {"NAME"}},
    {"@SYNC 100,B,b,3", "74 64 00 02 00 00 03 00", {"B"}},
    {"@SYNC 100,W", "74 64 00 06", {}},
    {"@SYNC 0,T,name", "74 00 00 00", {}},
    {"@SYNC 100,Z", "74 64 00 00", {}},
    {"*STOP", "20", {}},
    {"@stop ;; comment", "20", {}},
    {"@MUSIC 4 // comment", "19 04 00", {}},
    {"@SETNAME 名前,1", "35 00 00 01", {"名前"}},
};

// Some cases traced: in "@SHAKE 1,300,-2" the words 300 and -2 are written little-endian as 2C 01
// and FE FF. In "@OBJ V1,V2,3" the bare number 3 becomes variable 55103, written 3F D7, the
// numbering CompileVariableReference gives. In "@GRA pic,200" the time operand is the byte
// EncodeTimeCode gives for 200, 81. In "@WATCH 3,7" the 7 likewise becomes 55107, written 43 D7.
TEST(CommandCompiler, EveryOperandStyleCompilesToItsRecord) {
    for (const auto& c : kCommandCases) {
        auto compiled = CompileLines({c.line});
        auto records = Records(compiled.code);
        // The line's own record plus the END record the compiler appends after the last line.
        ASSERT_GE(records.size(), 2u) << c.line;
        EXPECT_EQ(records[0].hex, c.record) << c.line;
        EXPECT_EQ(records[0].line, 0) << c.line;
        // The whole pool is compared, in order. For example "@TITLE Hello World" pools
        // "HELLOWORLD", with the space dropped and the text upper-cased, while "@WEB Read Me.TXT"
        // drops the space but keeps its case.
        EXPECT_EQ(compiled.strings, c.strings) << c.line;
        EXPECT_EQ(compiled.errors, 0) << c.line;
    }
}

// Lines that are not the command they look like: each is reported and kept
// as an unrecognised-command record holding the line as written.
TEST(CommandCompiler, PrefixAndBlankTrapsAreUnrecognisedCommands) {
    // A tab does not separate a keyword from its operand, and GRA and SE are not matched as
    // prefixes of longer words, even though "@SPRITE" in the case table reads as SPR with the
    // operand ITE.
    const char* lines[] = {"@SEmusic", "@BG\tpic", "@GRApic", "@XFADE", "@Foo bar"};
    for (const char* line : lines) {
        auto compiled = CompileLines({line});
        auto records = Records(compiled.code);
        ASSERT_FALSE(records.empty());
        // Opcode 0E with the word 00 00, string index 0: the pooled line text.
        EXPECT_EQ(records[0].hex, "0E 00 00") << line;
        ASSERT_EQ(compiled.strings.size(), 1u) << line;
        // The pooled text is the line without its leading "@", in its written case and not
        // upper-cased.
        EXPECT_EQ(compiled.strings[0], std::string(line).substr(1)) << line;
        EXPECT_EQ(compiled.errors, 1) << line;
        ASSERT_FALSE(compiled.messages.empty());
        // The message starts with the source name, the line number in brackets and the syntax
        // prefix.
        EXPECT_EQ(compiled.messages[0].find("TEST(0):(COMPILE) Syntax: "), 0u) << compiled.messages[0];
    }
}

// Operands the interpreter could not read back consistently are refused:
// the line is reported and its record does nothing.
TEST(CommandCompiler, UnreadableOperandsAreErrorsWithADoNothingRecord) {
    // Among these are empty picture operands, the numeric WATCH modes 255 and 254 (the bytes that
    // ON and OFF write), and a SCROLL operand that is not an integer.
    const char* lines[] = {
        "@BG ",       "@BG ,5",       "@GRA ",          "@BGKEEP  ,1",  "@WATCH 255,V1", "@WATCH 254",
        "@SCROLL p,1,x", "@SCROLL p,1,5.5", "@IF V1=1 @CJMP V2",
    };
    for (const char* line : lines) {
        auto compiled = CompileLines({line});
        auto records = Records(compiled.code);
        ASSERT_GE(records.size(), 2u) << line;
        // The last record of line 0 (an IF's inline command is its second).
        std::size_t last = 0;
        while (last + 1 < records.size() && records[last + 1].line == 0) ++last;
        EXPECT_EQ(records[last].hex, "00") << line;
        // The check is for at least one error, not exactly one.
        EXPECT_GE(compiled.errors, 1) << line;
    }
}

TEST(CommandCompiler, OverlongRecordIsRefusedWhole) {
    // FLAGSET2 writes a bank byte, a count byte and then one word per value. With 130 extra values
    // that makes 265 operand bytes, more than the one-byte length field of a record frame can
    // state.
    std::string line = "@FLAGSET2 V,0";
    for (int i = 0; i < 130; ++i) line += ",1";
    auto compiled = CompileLines({line, "@END"});
    auto records = Records(compiled.code);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].hex, "00");
    EXPECT_EQ(records[1].hex, "1F");
    EXPECT_EQ(compiled.errors, 1);
}

TEST(CommandCompiler, IfWithInlineCommandOrStatementGivesTwoRecordsOfOneLine) {
    auto compiled = CompileLines({"@IF V1 = 1 @JMP Next", "@IF V1=1 !V2=3"});
    auto r = Records(compiled.code);
    ASSERT_GE(r.size(), 4u);
    // The IF opcode 1D followed by the compiled condition V1=1: variable 00 01, "=" F5, byte
    // constant EB 01, end FF.
    EXPECT_EQ(r[0].hex, "1D 00 01 F5 EB 01 FF");
    EXPECT_EQ(r[1].hex, "1A 00 00 00");
    EXPECT_EQ(r[0].line, 0);
    EXPECT_EQ(r[1].line, 0);
    EXPECT_EQ(r[2].hex, "1D 00 01 F5 EB 01 FF");
    // The statement opcode 06 with V2=3 compiled the same way.
    EXPECT_EQ(r[3].hex, "06 00 02 F5 EB 03 FF");
    EXPECT_EQ(r[3].line, 1);
    // Only the JMP's label text enters the pool.
    EXPECT_EQ(compiled.strings, std::vector<std::string>{"NEXT"});
}

TEST(CommandCompiler, LongChainOfInlineIfsIsRefused) {
    std::string line;
    // 2000 inline IFs chained on one line.
    for (int i = 0; i < 2000; ++i) line += "@IF V1=1 ";
    auto compiled = CompileLines({line});
    EXPECT_EQ(compiled.errors, 1);
    auto records = Records(compiled.code);
    ASSERT_EQ(records.size(), 2u);  // the refused line, and END
    EXPECT_EQ(records[0].hex, "00");
}

// Inline parts the records cannot express: a chain of IFs (a false first
// condition would skip only the second IF), an option command without its
// block, and anything after ELSE or LOOP. Each is reported and the whole
// line becomes one record that does nothing.
TEST(CommandCompiler, InlinePartsThatCannotBeCompiledRefuseTheLine) {
    const char* lines[] = {
        "@IF V1=1 @IF V2=1 @JMP X", "@IF V1=1 @if V2=1 !V3=1", "@IF V1=1 @CLICKMAP map", "@IF V1=1 @SELECT",
        "@IF V1=1 @SWITCH",         "@IF V1=1 @CJMP V2",       "@ELSE !V1=1",            "@ELSE @JMP X",
        "@LOOP V1<3 @JMP X",        "@LOOP V1<3 !V1=V1+1",
    };
    for (const char* line : lines) {
        auto compiled = CompileLines({line});
        auto records = Records(compiled.code);
        // No IF record survives: only the refused line and the appended END remain.
        ASSERT_EQ(records.size(), 2u) << line;
        EXPECT_EQ(records[0].hex, "00") << line;
        EXPECT_EQ(records[1].hex, "1F") << line;
        EXPECT_EQ(compiled.errors, 1) << line;
    }
}

// An expression ends at its first ")"; text after it (other than an inline
// part) would be dropped. Such a condition is reported and never holds, so
// what it guards is left out; such a statement does nothing.
TEST(CommandCompiler, TextAfterAClosingBracketOfAnExpressionIsReported) {
    struct Case {
        const char* line;
        const char* record;  // the line's first record
        int errors;
    };
    // A reported condition compiles as constant 0 compared with 1 ("EB 00 F5 EB 01"), which never
    // holds. An unclosed "(V2+1" is accepted without a report.
    const Case cases[] = {
        {"@IF (V1=1)&(V2=1)", "1D EB 00 F5 EB 01 FF", 1},
        {"@IF (V1=1)&(V2=1) @JMP X", "1D EB 00 F5 EB 01 FF", 1},
        {"@LOOP (V1<3)|(V2<3)", "29 EB 00 F5 EB 01 FF", 1},
        {"!V1=(V2+1)*2", "00", 1},
        {"@IF (V1=1)", "1D 00 01 F5 EB 01 FF", 0},
        {"@IF (V1=1) @JMP X", "1D 00 01 F5 EB 01 FF", 0},
        {"@IF (V1=1) !V2=1", "1D 00 01 F5 EB 01 FF", 0},
        {"@IF (V1=1) ;; (V2=1)", "1D 00 01 F5 EB 01 FF", 0},
        {"!V1=(V2+1", "06 00 01 F5 00 02 EE EB 01 FF", 0},
    };
    for (const Case& c : cases) {
        auto compiled = CompileLines({c.line});
        auto records = Records(compiled.code);
        ASSERT_GE(records.size(), 2u) << c.line;
        EXPECT_EQ(records[0].hex, c.record) << c.line;
        EXPECT_EQ(compiled.errors, c.errors) << c.line;
    }
}

struct VariableCase {
    const char* text;
    int number;
    bool error;
};

TEST(CommandCompiler, VariableReferencesByBankWithRangeChecks) {
    // Banks are numbered in sequence. V starts at 0, B at 10000, F at 40000, E at 50000, D at
    // 51000, R at 52000, S at 53000, L at 54000 and G at 55000. A bare number starts at 55100, so
    // "9999" gives 65099. Empty text gives -1 with no report, while out-of-range numbers and
    // unknown letters give -1 with one.
    const VariableCase cases[] = {
        {"", -1, false},      {"V0", 0, false},         {"V9999", 9999, false}, {"V10000", -1, true},
        {"B29999", 39999, false}, {"B30000", -1, true}, {"F3", 40003, false},   {"E999", 50999, false},
        {"E1000", -1, true},  {"D1", 51001, false},     {"R2", 52002, false},   {"S6", 53006, false},
        {"L999", 54999, false}, {"G99", 55099, false},  {"G100", -1, true},     {"0", 55100, false},
        {"9999", 65099, false}, {"10000", -1, true},    {"V", 0, false},        {"X1", -1, true},
    };
    // The recent-message list is cleared for each case, so the check sees only that case's
    // reports.
    SetScriptMessagesQuiet(true);
    for (const auto& c : cases) {
        ClearRecentScriptMessages();
        EXPECT_EQ(CompileVariableReference(c.text), c.number) << c.text;
        EXPECT_EQ(!GetRecentScriptMessages().empty(), c.error) << c.text;
    }
}

TEST(CommandCompiler, StringOperandsAreUpperCasedAndSharedOnlyWhenEqual) {
    auto compiled = CompileLines({"@SE abc", "@SE ABC", "abc", "ABC"});
    auto r = Records(compiled.code);
    // Both SE operands upper-case to ABC and share pool index 0.
    EXPECT_EQ(r[0].hex, "15 00 00");
    EXPECT_EQ(r[1].hex, "15 00 00");
    // A text line keeps its case, so "abc" becomes a second entry, index 1. The "ABC" text line
    // then reuses index 0.
    EXPECT_EQ(r[2].hex, "01 01 00");
    EXPECT_EQ(r[4].hex, "01 00 00");  // after the implicit wait of line 2
    EXPECT_EQ(compiled.strings, (std::vector<std::string>{"ABC", "abc"}));
}

TEST(CommandCompiler, KeywordTableEndsWithTheNotFoundMark) {
    auto table = CommandKeywordTable();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.back().text, "EOC");
    // An unknown keyword returns a reference to the EOC entry itself, not a copy of it.
    EXPECT_EQ(&FindCommandKeyword("NOTHING"), &table.back());
    // GAMECLR gives its own opcode, not that of the shorter GAME. Text after a keyword, as in the
    // next two lookups, does not stop the match.
    EXPECT_EQ(FindCommandKeyword("GAMECLR").opcode, 49);
    EXPECT_EQ(FindCommandKeyword("SELTREE X").opcode, 110);
    EXPECT_EQ(FindCommandKeyword("SEENFLAG 1").opcode, 103);
    EXPECT_EQ(FindCommandKeyword("SET_SPR").opcode, 104);
}

}  // namespace
