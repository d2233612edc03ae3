// Reads a window dump in the X Window Dump format (what `xwd` writes), so a
// test can compare what an X server shows with a composed frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct XwdPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB, packed rows
};

// Only dumps of 32 bits per pixel at depth 24 or 32 with 8-bit colour masks
// (what an X server at depth 24 gives) are read; the colour map is not
// applied. False, with the reason in `error`, for anything else or for a
// damaged dump.
bool ReadXwdPicture(std::string_view bytes, XwdPicture& out, std::string& error);

}  // namespace testing_support
