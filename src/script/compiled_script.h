// The compiled-script format shared by the compiler, the archive writer and
// the loader: a 16-byte header, the code area of records, the label offsets,
// the string pool and the label names, every number little-endian. Also the
// record frame, the operand encodings, time codes and variable numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tsuzuri {

// Limits of the format; the slots and the compiler's buffers have the same sizes.
inline constexpr int kMaxCodeSize = 60000;
inline constexpr int kMaxLabels = 256;
inline constexpr int kMaxStrings = 32767;
inline constexpr int kMaxRecordBytes = 3 + 255;
inline constexpr int kCompiledScriptHeaderSize = 16;
inline constexpr std::uint8_t kCodeEndByte = 0;

// The header as stored. totalSize counts the bytes after the header.
struct CompiledScriptHeader {
    std::int32_t totalSize = 0;
    std::int32_t codeSize = 0;
    std::int16_t stringCount = 0;
    std::int16_t labelCount = 0;
    std::int16_t sourceLineCount = 0;
    std::int16_t reserved = 0;
};

struct CompiledScript {
    std::vector<std::uint8_t> code;         // the records, then the end byte 0
    std::vector<std::uint16_t> labelOffsets;  // one per label name
    std::vector<std::string> strings;       // the string pool, Shift-JIS, no NUL
    std::vector<std::string> labelNames;
    std::int16_t sourceLineCount = 0;       // lines of the source as read from disk
};

// Reads the 16-byte header; false when fewer than 16 bytes are given.
bool ReadCompiledScriptHeader(std::span<const std::uint8_t> bytes, CompiledScriptHeader& header);
void WriteCompiledScriptHeader(const CompiledScriptHeader& header, std::span<std::uint8_t, kCompiledScriptHeaderSize> out);

// The whole file or archive member: header and body, total size + 16 bytes.
std::vector<std::uint8_t> WriteCompiledScript(const CompiledScript& script);

// Reads a whole member. Counts, sizes and texts are checked against the
// bytes given and the format's limits; on a problem returns false with a
// short description in problem (when given) and leaves script empty.
bool ReadCompiledScript(std::span<const std::uint8_t> bytes, CompiledScript& script, std::string* problem = nullptr);

// ScriptRecord: int16 source line, uint8 N (bytes after it), uint8 opcode,
// N - 1 operand bytes. A record with N = 0 has no opcode; it reads as opcode
// 0, which does nothing, and is 3 bytes long.
struct ScriptRecord {
    std::int32_t start = 0;        // offset of the record in the code
    std::int16_t sourceLine = 0;
    std::uint8_t length = 0;       // N
    std::uint8_t opcode = 0;
    std::int32_t operandsStart = 0;  // offset of the first operand byte
    std::int32_t next = 0;         // offset of the following record: start + 3 + N
};

// Reads the record frame at offset of code (only the first codeSize bytes
// count). False at the end byte, past the end, or for a record that runs
// past the end of the code.
bool ReadScriptRecord(std::span<const std::uint8_t> code, std::int32_t offset, ScriptRecord& record);

// Appends a whole record; operands beyond 254 bytes are cut off (the frame
// cannot count them) and the caller is told by false.
bool AppendScriptRecord(std::vector<std::uint8_t>& code, std::int16_t sourceLine, std::uint8_t opcode,
                        std::span<const std::uint8_t> operands);

// Operand encodings of the command table.
enum class OperandKind : std::uint8_t {
    kString,      // int16 string index, -1 none
    kByte,        // uint8
    kWord,        // int16
    kDword,       // int32
    kTime,        // uint8 TimeCode
    kVariable,    // uint16 VariableNumber, 65535 none
    kOffset,      // uint16 code offset in the same script
    kLabel,       // uint8 label index
    kExpression,  // token bytes ending with 255
};

// Width in bytes of a fixed-width operand kind; 0 for kExpression.
int OperandWidth(OperandKind kind);

// Little-endian writers for building code.
void AppendInt16(std::vector<std::uint8_t>& out, std::int16_t value);
void AppendUint16(std::vector<std::uint8_t>& out, std::uint16_t value);
void AppendInt32(std::vector<std::uint8_t>& out, std::int32_t value);

// Bounds-checked little-endian reads of operands. Each read that would pass
// the end of the data marks the reader failed and gives 0 (the string read
// gives -1, the variable read 65535), and a failed reader stays failed, so a
// truncated record never reads outside the code.
class OperandReader {
public:
    OperandReader(std::span<const std::uint8_t> data, std::int32_t position) : data_(data), pos_(position) {}
    std::uint8_t ReadByte();
    std::int16_t ReadWord();
    std::uint16_t ReadUnsignedWord();
    std::int32_t ReadDword();
    std::int16_t ReadString();
    std::uint8_t ReadTime() { return ReadByte(); }
    std::uint16_t ReadVariable();
    std::uint16_t ReadOffset() { return ReadUnsignedWord(); }
    std::uint8_t ReadLabel() { return ReadByte(); }
    // Passes over expression bytes up to and including the end byte 255.
    void SkipExpression();
    std::int32_t Position() const { return pos_; }
    void SetPosition(std::int32_t position) { pos_ = position; }
    bool Failed() const { return failed_; }

private:
    bool Have(std::size_t count);
    std::span<const std::uint8_t> data_;
    std::int32_t pos_;
    bool failed_ = false;
};

// TimeCode: an effect or time argument t stored in one byte: t itself (its
// low byte) when t is at most 128, else 127 + t / 100, and 255 once t / 100
// exceeds 128.
std::uint8_t EncodeTimeCode(std::int32_t t);

// VariableNumber: the first number of every bank, the literal range and none.
inline constexpr int kVariableBaseV = 0;
inline constexpr int kVariableBaseB = 10000;
inline constexpr int kVariableBaseF = 40000;
inline constexpr int kVariableBaseE = 50000;
inline constexpr int kVariableBaseD = 51000;
inline constexpr int kVariableBaseR = 52000;
inline constexpr int kVariableBaseS = 53000;
inline constexpr int kVariableBaseL = 54000;
inline constexpr int kVariableBaseG = 55000;
// 55100 up to below 65100: in command operands the literal (number - 55100),
// in expressions the random operand Q(number - 55100).
inline constexpr int kLiteralBase = 55100;
inline constexpr int kLiteralEnd = 65100;
// Random operands Q1 to Q1899 are the numbers above 55100 up to this one.
inline constexpr int kRandomLast = 56999;
inline constexpr int kNoVariable = 65535;

}  // namespace tsuzuri
