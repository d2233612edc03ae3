// Compiling small sources in tests and reading the records back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/script_message.h"
#include "kit/sjis.h"
#include "script/source_compiler.h"

namespace compile_testing {

// What one compile leaves, copied out of the compiler's global state so that later compiles cannot
// change it.
struct Compiled {
    std::vector<std::uint8_t> code;
    std::vector<std::string> strings;  // UTF-8
    std::vector<std::string> labels;
    // One offset per entry of labels, in the same order.
    std::vector<std::int32_t> labelOffsets;
    int errors = 0;
    std::vector<std::string> messages;  // UTF-8, as formatted
};

// One frame of the code: its source line and the byte offset where the frame starts.
struct Record {
    int line;
    int offset;
    std::string hex;  // opcode and operands
    bool operator==(const Record&) const = default;
};

// Upper-case hex pairs separated by single spaces. The 4-byte buffer holds " XX" and its NUL.
inline std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        out += buf;
    }
    return out;
}

// Lines are UTF-8 in the test source and compiled as Shift-JIS.
// defLines, when given, are the lines of "_DEF".
inline Compiled CompileLines(const std::vector<std::string>& utf8Lines, tsuzuri::CompilerSettings settings = {},
                             const std::vector<std::string>& defLines = {}) {
    std::vector<std::string> lines;
    for (const auto& l : utf8Lines) lines.push_back(kit::Sj(l));
    // Messages, defines and settings are reset on every call, so no state carries over from the
    // previous compile.
    tsuzuri::SetScriptMessagesQuiet(true);
    tsuzuri::ClearRecentScriptMessages();
    tsuzuri::ResetGlobalDefines();
    if (!defLines.empty()) {
        std::vector<std::string> def;
        for (const auto& l : defLines) def.push_back(kit::Sj(l));
        tsuzuri::ReadGlobalDefines(def);
    }
    tsuzuri::SetCompilerSettings(settings);
    tsuzuri::CompileSourceLines("TEST", lines);
    const auto& s = tsuzuri::GetCompilerState();
    Compiled c;
    c.code = s.code;
    for (const auto& t : s.stringPool) c.strings.push_back(kit::Cp932ToUtf8Lossy(t));
    c.labels = s.labelNames;
    // Only as many offsets are copied as there are label names.
    for (std::size_t i = 0; i < s.labelNames.size(); ++i) c.labelOffsets.push_back(s.labelOffsets[i]);
    c.errors = s.errorCount;
    for (const auto& m : tsuzuri::GetRecentScriptMessages()) c.messages.push_back(kit::Cp932ToUtf8Lossy(m.text));
    return c;
}

inline std::ostream& operator<<(std::ostream& os, const Record& r) {
    return os << "{" << r.line << ", " << r.offset << ", \"" << r.hex << "\"}";
}

// Every record of the code, up to the end byte.
inline std::vector<Record> Records(const std::vector<std::uint8_t>& code) {
    std::vector<Record> out;
    std::size_t p = 0;
    // Each frame is a little-endian line word, a length byte N and N bytes. The loop stops when
    // fewer than three bytes remain, as at the single end byte, or when a frame would run past the
    // code.
    while (p + 3 <= code.size()) {
        int n = code[p + 2];
        if (p + 3 + n > code.size()) break;
        out.push_back({code[p] | (code[p + 1] << 8), int(p), Hex(&code[p + 3], n)});
        p += 3 + n;
    }
    return out;
}

}  // namespace compile_testing
