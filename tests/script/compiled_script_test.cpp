/*
 * Checks the compiled-script file format and the readers of its code. WriteCompiledScript's output
 * is compared with an independent little-endian builder, and ReadCompiledScript must read back
 * what was written and refuse damaged input. ReadScriptRecord's frame decoding, OperandReader's
 * typed reads and EncodeTimeCode's one-byte mapping are also checked. The layout is a 16-byte
 * header followed by code, label offsets, NUL-terminated strings and label names. The header holds
 * the total size, code size, string count, label count, source line count and a zero word.
 */
#include "script/compiled_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tsuzuri;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Independent byte builder: appends values little-endian, byte by byte.
struct ByteBuilder {
    Bytes bytes;
    ByteBuilder& u8(int v) { bytes.push_back(static_cast<std::uint8_t>(v)); return *this; }
    // The wider writes are built from single bytes, so the little-endian order is spelled out
    // without the code under test.
    ByteBuilder& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    ByteBuilder& u32(std::uint32_t v) { return u16(static_cast<int>(v & 0xFFFF)).u16(static_cast<int>(v >> 16)); }
    ByteBuilder& text(const std::string& t) {
        for (char c : t) u8(static_cast<unsigned char>(c));
        return u8(0);
    }
    ByteBuilder& raw(const Bytes& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
};

// A BG command on source line 10 with effect 1 and picture string 3.
const Bytes kBgRecord = {0x0A, 0x00, 0x04, 0x10, 0x01, 0x03, 0x00};

// 7 record bytes plus the end byte give 8 bytes of code, and the label L1 points at the end byte,
// offset 7.
CompiledScript SampleScript() {
    CompiledScript s;
    s.code = kBgRecord;
    s.code.push_back(0);
    s.strings = {"A", "BC"};
    s.labelNames = {"L1"};
    s.labelOffsets = {7};
    s.sourceLineCount = 12;
    return s;
}

}  // namespace

TEST(CompiledScript, WritesTheFileLayoutFieldByField) {
    Bytes expected = ByteBuilder{}
                         .u32(18)  // 2 x 1 label + 8 code + (2 + 3) strings + 3 label name
                         .u32(8)
                         .u16(2)
                         .u16(1)
                         .u16(12)
                         .u16(0)
                         .raw(kBgRecord)
                         .u8(0)
                         .u16(7)
                         .text("A")
                         .text("BC")
                         .text("L1")
                         .bytes;
    EXPECT_EQ(WriteCompiledScript(SampleScript()), expected);
}

TEST(CompiledScript, ScriptWithoutLabelsOrStringsIsCodeSizePlusHeader) {
    CompiledScript s;
    s.code = {0x00, 0x00, 0x01, 0x1F, 0x00};  // END on line 0, then the end byte
    Bytes file = WriteCompiledScript(s);
    // The total size counts only what follows the 16-byte header, so with no labels or strings it
    // equals the code size.
    ASSERT_EQ(file.size(), s.code.size() + 16);
    CompiledScriptHeader header;
    ASSERT_TRUE(ReadCompiledScriptHeader(file, header));
    EXPECT_EQ(header.totalSize, header.codeSize);
}

TEST(CompiledScript, ReadsBackWhatItWrote) {
    CompiledScript in = SampleScript();
    CompiledScript out;
    std::string problem;
    ASSERT_TRUE(ReadCompiledScript(WriteCompiledScript(in), out, &problem)) << problem;
    EXPECT_EQ(out.code, in.code);
    EXPECT_EQ(out.strings, in.strings);
    EXPECT_EQ(out.labelNames, in.labelNames);
    EXPECT_EQ(out.labelOffsets, in.labelOffsets);
    EXPECT_EQ(out.sourceLineCount, 12);
}

TEST(CompiledScript, RefusesDamagedMembers) {
    Bytes good = WriteCompiledScript(SampleScript());
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Overwrites bytes of a copy of the good file, starting at the given offset.
    auto patched = [&](std::size_t at, std::vector<std::uint8_t> with) {
        Bytes b = good;
        for (std::size_t i = 0; i < with.size(); ++i) b[at + i] = with[i];
        return b;
    };
    // The code size is at offset 4, the string count at 8 and the label count at 10. A cut at 28
    // keeps the header (16), code (8), one label offset (2) and "A" with its NUL, so "BC" is lost.
    std::vector<Case> cases = {
        {"header cut", Bytes(good.begin(), good.begin() + 15)},
        {"label name without its NUL", Bytes(good.begin(), good.end() - 1)},
        {"string pool cut", Bytes(good.begin(), good.begin() + 28)},
        {"code size past the end", patched(4, {0x00, 0x01, 0x00, 0x00})},
        {"negative code size", patched(4, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"code size above the limit", patched(4, {0x61, 0xEA, 0x00, 0x00})},  // 60001
        {"negative string count", patched(8, {0xFF, 0xFF})},
        {"string count past the end", patched(8, {0x09, 0x00})},
        {"label count above 256", patched(10, {0x01, 0x01})},
    };
    for (const Case& c : cases) {
        CompiledScript out;
        // Stale content, to prove that a failed read empties the output.
        out.strings = {"stale"};
        std::string problem;
        EXPECT_FALSE(ReadCompiledScript(c.bytes, out, &problem)) << c.name;
        EXPECT_FALSE(problem.empty()) << c.name;
        EXPECT_TRUE(out.code.empty() && out.strings.empty()) << c.name;
    }
}

TEST(ScriptRecord, ReadsTheFrameAndFindsTheNextRecord) {
    Bytes code = kBgRecord;
    // The second record is appended at offset 7. Its 3 frame bytes and opcode take 4 bytes, so its
    // next is 11, where the end byte sits.
    AppendScriptRecord(code, 11, 0x1F, {});
    code.push_back(0);
    ScriptRecord r;
    ASSERT_TRUE(ReadScriptRecord(code, 0, r));
    EXPECT_EQ(r.sourceLine, 10);
    EXPECT_EQ(r.length, 4);
    EXPECT_EQ(r.opcode, 16);
    // The record's offset plus 3 frame bytes plus the opcode byte.
    EXPECT_EQ(r.operandsStart, 4);
    EXPECT_EQ(r.next, 7);
    OperandReader in(code, r.operandsStart);
    // Time byte 01, then the little-endian string word 0003.
    EXPECT_EQ(in.ReadTime(), 1);
    EXPECT_EQ(in.ReadString(), 3);
    EXPECT_FALSE(in.Failed());

    ASSERT_TRUE(ReadScriptRecord(code, r.next, r));
    EXPECT_EQ(r.sourceLine, 11);
    EXPECT_EQ(r.opcode, 0x1F);
    EXPECT_EQ(r.next, 11);
    EXPECT_FALSE(ReadScriptRecord(code, r.next, r)) << "the end byte is no record";
}

TEST(ScriptRecord, RefusesFramesThatRunPastTheCode) {
    ScriptRecord r;
    EXPECT_FALSE(ReadScriptRecord(Bytes{0x0A, 0x00, 0x05, 0x10, 0x01}, 0, r));
    EXPECT_FALSE(ReadScriptRecord(Bytes{0x0A, 0x00}, 0, r));
    // A negative offset is refused rather than read.
    EXPECT_FALSE(ReadScriptRecord(kBgRecord, -1, r));
    // N = 0 has no opcode: it reads as the do-nothing opcode 0, three bytes long.
    ASSERT_TRUE(ReadScriptRecord(Bytes{0x02, 0x00, 0x00, 0x00}, 0, r));
    EXPECT_EQ(r.opcode, 0);
    EXPECT_EQ(r.next, 3);
}

TEST(OperandReader, TruncatedOperandsFailSafely) {
    Bytes data = {0x34, 0x12, 0x78};
    OperandReader in(data, 0);
    EXPECT_EQ(in.ReadWord(), 0x1234);
    // After the word only one byte is left, and a variable needs two, so the read fails.
    EXPECT_EQ(in.ReadVariable(), kNoVariable);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.ReadByte(), 0) << "a failed reader stays failed";
    EXPECT_EQ(in.ReadString(), -1);

    Bytes dword = {0xFE, 0xFF, 0xFF, 0xFF};
    OperandReader d(dword, 0);
    // Dwords read as signed, so FE FF FF FF is -2.
    EXPECT_EQ(d.ReadDword(), -2);
}

TEST(OperandReader, SkipsExpressionsTokenByToken) {
    // V255 is the bytes 00 FF and the int16 constant -1 is EC FF FF: neither
    // 255 ends the expression.
    Bytes data = {0x00, 0xFF, 0xF5, 0xEC, 0xFF, 0xFF, 0xFF, 0x42};
    OperandReader in(data, 0);
    in.SkipExpression();
    // Variable (2 bytes), F5 (1), EC with its two bytes (3) and FF (1) end at offset 7.
    EXPECT_EQ(in.Position(), 7);
    EXPECT_EQ(in.ReadByte(), 0x42);
}

TEST(TimeCode, EncodesArgumentsIntoOneByte) {
    struct Case {
        std::int32_t t;
        int code;
    };
    const Case cases[] = {{0, 0},     {1, 1},       {127, 127},   {128, 128},   {129, 128}, {199, 128},
                          {200, 129}, {250, 129},   {1000, 137},  {12799, 254}, {12800, 255},
                          {12899, 255}, {99999, 255}, {2147483647, 255}};
    // 0 to 127 map to themselves. Above that the codes step: 128 and 199 share 128, 200 and 250
    // share 129, 1000 gives 137, and 12800 and beyond all give 255.
    for (const Case& c : cases) EXPECT_EQ(EncodeTimeCode(c.t), c.code) << c.t;
}
