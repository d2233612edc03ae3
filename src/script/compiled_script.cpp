/*
 * Writes and reads the compiled script format: a header of two little-endian 32-bit sizes and four
 * 16-bit counts, then the code bytes, one 16-bit offset per label, the NUL-terminated string pool
 * and the NUL-terminated label names, in that order. WriteCompiledScript lays the members out in
 * exactly the order ReadCompiledScript takes them back. Inside the code, ReadScriptRecord and
 * AppendScriptRecord handle records of a 16-bit source line, a length byte and the opcode with its
 * operands. OperandReader walks one record's operands with a bounds check on every read; once a
 * read fails, every later read fails too and returns a fallback value. EncodeTimeCode packs a time
 * into one byte.
 */
#include "script/compiled_script.h"

#include <algorithm>
#include <cstring>

namespace tsuzuri {

namespace {

// Little-endian; the caller must make sure bytes at through at + 3 exist.
std::int32_t ReadInt32At(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t v = static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
                      static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
    return static_cast<std::int32_t>(v);
}

std::uint16_t ReadUint16At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

void PutUint16(std::uint8_t* out, std::uint16_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutInt32(std::uint8_t* out, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Texts are stored NUL-terminated, so a text can hold none: it is cut there.
std::string_view StoredText(const std::string& text) {
    std::string_view view = text;
    return view.substr(0, std::min(view.size(), view.find('\0')));
}

// Reads count NUL-terminated texts from pos; false when one runs off the end.
bool ReadTexts(std::span<const std::uint8_t> bytes, std::size_t& pos, int count, std::vector<std::string>& out) {
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* begin = bytes.data() + pos;
        const std::uint8_t* end = bytes.data() + bytes.size();
        const std::uint8_t* nul = std::find(begin, end, std::uint8_t{0});
        if (nul == end) return false;
        out.emplace_back(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(nul - begin));
        pos += static_cast<std::size_t>(nul - begin) + 1;
    }
    return true;
}

}  // namespace

// Checks only the length; the field values are read unchecked, at fixed offsets.
bool ReadCompiledScriptHeader(std::span<const std::uint8_t> bytes, CompiledScriptHeader& header) {
    if (bytes.size() < static_cast<std::size_t>(kCompiledScriptHeaderSize)) return false;
    header.totalSize = ReadInt32At(bytes, 0);
    header.codeSize = ReadInt32At(bytes, 4);
    header.stringCount = static_cast<std::int16_t>(ReadUint16At(bytes, 8));
    header.labelCount = static_cast<std::int16_t>(ReadUint16At(bytes, 10));
    header.sourceLineCount = static_cast<std::int16_t>(ReadUint16At(bytes, 12));
    header.reserved = static_cast<std::int16_t>(ReadUint16At(bytes, 14));
    return true;
}

void WriteCompiledScriptHeader(const CompiledScriptHeader& header,
                               std::span<std::uint8_t, kCompiledScriptHeaderSize> out) {
    PutInt32(out.data(), header.totalSize);
    PutInt32(out.data() + 4, header.codeSize);
    PutUint16(out.data() + 8, static_cast<std::uint16_t>(header.stringCount));
    PutUint16(out.data() + 10, static_cast<std::uint16_t>(header.labelCount));
    PutUint16(out.data() + 12, static_cast<std::uint16_t>(header.sourceLineCount));
    PutUint16(out.data() + 14, static_cast<std::uint16_t>(header.reserved));
}

// The body is the code, 2 bytes per label and each text plus its NUL. With 10 code bytes, one
// label "A" and one string "XY", the body is 10 + 2 + 2 + 3 = 17 bytes; totalSize records only the
// body, not the header.
std::vector<std::uint8_t> WriteCompiledScript(const CompiledScript& script) {
    // Counts beyond the format's limits cannot be addressed; they are cut
    // rather than written as wrapped numbers that would misread the member.
    std::size_t stringCount = std::min(script.strings.size(), static_cast<std::size_t>(kMaxStrings));
    std::size_t labelCount = std::min(script.labelNames.size(), static_cast<std::size_t>(kMaxLabels));
    std::size_t body = script.code.size() + 2 * labelCount;
    for (std::size_t i = 0; i < stringCount; ++i) body += StoredText(script.strings[i]).size() + 1;
    for (std::size_t i = 0; i < labelCount; ++i) body += StoredText(script.labelNames[i]).size() + 1;

    // Zero-filled, so every text's terminator is in place before the texts are copied in.
    std::vector<std::uint8_t> out(kCompiledScriptHeaderSize + body, 0);
    CompiledScriptHeader header;
    header.totalSize = static_cast<std::int32_t>(body);
    header.codeSize = static_cast<std::int32_t>(script.code.size());
    header.stringCount = static_cast<std::int16_t>(stringCount);
    header.labelCount = static_cast<std::int16_t>(labelCount);
    header.sourceLineCount = script.sourceLineCount;
    WriteCompiledScriptHeader(header, std::span<std::uint8_t, kCompiledScriptHeaderSize>(out.data(), kCompiledScriptHeaderSize));

    std::size_t pos = kCompiledScriptHeaderSize;
    if (!script.code.empty()) std::memcpy(out.data() + pos, script.code.data(), script.code.size());
    pos += script.code.size();
    for (std::size_t i = 0; i < labelCount; ++i, pos += 2)
        PutUint16(out.data() + pos, i < script.labelOffsets.size() ? script.labelOffsets[i] : 0);
    auto putText = [&](const std::string& text) {
        std::string_view t = StoredText(text);
        if (!t.empty()) std::memcpy(out.data() + pos, t.data(), t.size());
        pos += t.size() + 1;  // the NUL is already there
    };
    for (std::size_t i = 0; i < stringCount; ++i) putText(script.strings[i]);
    for (std::size_t i = 0; i < labelCount; ++i) putText(script.labelNames[i]);
    return out;
}

// On any failure the script is left empty and, when problem is given, holds the reason. totalSize
// and reserved are not checked. The string count is checked only for sign, while the label count
// also has an upper limit.
bool ReadCompiledScript(std::span<const std::uint8_t> bytes, CompiledScript& script, std::string* problem) {
    script = CompiledScript{};
    auto fail = [&](const char* why) {
        if (problem) *problem = why;
        script = CompiledScript{};
        return false;
    };
    CompiledScriptHeader header;
    if (!ReadCompiledScriptHeader(bytes, header)) return fail("shorter than its header");
    if (header.codeSize < 0 || header.codeSize > kMaxCodeSize) return fail("code size out of range");
    if (header.stringCount < 0) return fail("string count out of range");
    if (header.labelCount < 0 || header.labelCount > kMaxLabels) return fail("label count out of range");
    std::size_t pos = kCompiledScriptHeaderSize;
    std::size_t codeSize = static_cast<std::size_t>(header.codeSize);
    std::size_t labelCount = static_cast<std::size_t>(header.labelCount);
    // The header check ensures bytes.size() >= pos, so the subtraction cannot wrap. The bounds on
    // codeSize and labelCount keep the sum small.
    if (bytes.size() - pos < codeSize + 2 * labelCount) return fail("code or label offsets cut off");
    script.code.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                       bytes.begin() + static_cast<std::ptrdiff_t>(pos + codeSize));
    pos += codeSize;
    script.labelOffsets.resize(labelCount);
    for (std::size_t i = 0; i < labelCount; ++i, pos += 2) script.labelOffsets[i] = ReadUint16At(bytes, pos);
    if (!ReadTexts(bytes, pos, header.stringCount, script.strings)) return fail("string pool cut off");
    if (!ReadTexts(bytes, pos, header.labelCount, script.labelNames)) return fail("label names cut off");
    script.sourceLineCount = header.sourceLineCount;
    return true;
}

// Record layout: source line (2 bytes), length byte, then length bytes starting with the opcode.
// For offset 100 and length 5, the opcode is at 103, the operands are 104..107 and next is 108. A
// length of 0 has no opcode: opcode reads as 0 and operandsStart equals next.
bool ReadScriptRecord(std::span<const std::uint8_t> code, std::int32_t offset, ScriptRecord& record) {
    if (offset < 0 || static_cast<std::size_t>(offset) + 3 > code.size()) return false;
    std::size_t at = static_cast<std::size_t>(offset);
    std::uint8_t length = code[at + 2];
    if (at + 3 + length > code.size()) return false;
    record.start = offset;
    record.sourceLine = static_cast<std::int16_t>(ReadUint16At(code, at));
    record.length = length;
    record.opcode = length > 0 ? code[at + 3] : 0;
    record.operandsStart = offset + (length > 0 ? 4 : 3);
    record.next = offset + 3 + length;
    return true;
}

// Operands are cut to 254 bytes so that the length byte, which counts the opcode too, fits in 255.
// With 300 operand bytes, 254 are written, the length is 255 and the result is false.
bool AppendScriptRecord(std::vector<std::uint8_t>& code, std::int16_t sourceLine, std::uint8_t opcode,
                        std::span<const std::uint8_t> operands) {
    std::size_t kept = std::min(operands.size(), static_cast<std::size_t>(254));
    AppendInt16(code, sourceLine);
    code.push_back(static_cast<std::uint8_t>(kept + 1));
    code.push_back(opcode);
    code.insert(code.end(), operands.begin(), operands.begin() + static_cast<std::ptrdiff_t>(kept));
    return kept == operands.size();
}

// Fixed byte width of each operand kind; an expression has a variable length, so it reports 0.
int OperandWidth(OperandKind kind) {
    switch (kind) {
        case OperandKind::kByte:
        case OperandKind::kTime:
        case OperandKind::kLabel:
            return 1;
        case OperandKind::kString:
        case OperandKind::kWord:
        case OperandKind::kVariable:
        case OperandKind::kOffset:
            return 2;
        case OperandKind::kDword:
            return 4;
        case OperandKind::kExpression:
            return 0;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

void AppendInt16(std::vector<std::uint8_t>& out, std::int16_t value) {
    AppendUint16(out, static_cast<std::uint16_t>(value));
}

void AppendUint16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Checks that pos_ lies within the data and that count bytes remain, subtracting so the check
// cannot overflow. Any failure is remembered in failed_.
bool OperandReader::Have(std::size_t count) {
    if (failed_ || pos_ < 0 || static_cast<std::size_t>(pos_) > data_.size() ||
        data_.size() - static_cast<std::size_t>(pos_) < count) {
        failed_ = true;
        return false;
    }
    return true;
}

std::uint8_t OperandReader::ReadByte() {
    if (!Have(1)) return 0;
    return data_[static_cast<std::size_t>(pos_++)];
}

std::uint16_t OperandReader::ReadUnsignedWord() {
    if (!Have(2)) return 0;
    std::uint16_t v = ReadUint16At(data_, static_cast<std::size_t>(pos_));
    pos_ += 2;
    return v;
}

// Reinterprets the unsigned word, so 0xFFFF gives -1.
std::int16_t OperandReader::ReadWord() { return static_cast<std::int16_t>(ReadUnsignedWord()); }

std::int32_t OperandReader::ReadDword() {
    if (!Have(4)) return 0;
    std::int32_t v = ReadInt32At(data_, static_cast<std::size_t>(pos_));
    pos_ += 4;
    return v;
}

// -1 on short data, the same index EmitStringOperand gives an empty text.
std::int16_t OperandReader::ReadString() {
    if (!Have(2)) return -1;
    return ReadWord();
}

std::uint16_t OperandReader::ReadVariable() {
    if (!Have(2)) return static_cast<std::uint16_t>(kNoVariable);
    return ReadUnsignedWord();
}

// 255 ends the expression. Tokens up to 235 carry 1 more byte, 236 carries 2, 237 carries 4 and
// 238..254 carry none: 236, two bytes, then 255 consumes 4 bytes in all. An expression without 255
// runs to the end and marks the reader failed.
void OperandReader::SkipExpression() {
    // Token by token: the second byte of a variable or a constant's bytes
    // may themselves be 255.
    while (Have(1)) {
        std::uint8_t token = data_[static_cast<std::size_t>(pos_++)];
        if (token == 255) return;
        std::size_t follow = token < 235 ? 1 : token == 235 ? 1 : token == 236 ? 2 : token == 237 ? 4 : 0;
        if (follow > 0 && !Have(follow)) return;
        pos_ += static_cast<std::int32_t>(follow);
    }
}

// Times up to 128 are stored as they are; longer ones count hundreds from 127. 2500 gives 127 + 25
// = 152, and from 12900 (129 hundreds) on the code is 255.
std::uint8_t EncodeTimeCode(std::int32_t t) {
    if (t <= 128) return static_cast<std::uint8_t>(t);
    std::int32_t hundreds = t / 100;
    if (hundreds > 128) return 255;
    return static_cast<std::uint8_t>(127 + hundreds);
}

}  // namespace tsuzuri
