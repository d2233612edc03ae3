// Little-endian byte builders for test fixtures: written apart from the
// readers under test, so a fixture pins the layout independently.
#pragma once

#include <string>

namespace testing_support {

inline void PutU16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline void PutU32(std::string& out, unsigned v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

}  // namespace testing_support
