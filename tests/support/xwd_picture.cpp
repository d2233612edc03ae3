/*
 * Decodes an X window dump into opaque 0xFFRRGGBB pixels. It reads 25 big-endian 32-bit header
 * fields and accepts only version 7, format 2, 32 bits per pixel and 8-bit masks. After checking
 * the sizes, it skips the header and colour entries to the rows and repacks each pixel through its
 * masks. On any failed check it returns false with a message, before out is touched.
 */
#include "support/xwd_picture.h"

#include <bit>

namespace testing_support {

namespace {

constexpr std::size_t kHeaderFields = 25;
constexpr std::size_t kColourEntrySize = 12;

// The header's fields are big-endian whatever the writer's machine.
std::uint32_t BigEndianAt(std::string_view bytes, std::size_t offset) {
    // The caller keeps offset + 3 inside bytes.
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// A channel's 8 bits from a pixel through its (8-bit) mask.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) { return (pixel & mask) >> std::countr_zero(mask); }

// 0xFF00 passes: eight bits, and shifted down by 8 it is 0xFF. 0xF0F0 has eight bits but shifts to
// 0xF0F and fails. A zero mask fails on the count before countr_zero is used.
bool EightBitMask(std::uint32_t mask) { return std::popcount(mask) == 8 && (mask >> std::countr_zero(mask)) == 0xFF; }

}  // namespace

bool ReadXwdPicture(std::string_view bytes, XwdPicture& out, std::string& error) {
    if (bytes.size() < kHeaderFields * 4) {
        error = "the dump is shorter than its header";
        return false;
    }
    std::uint32_t h[kHeaderFields];
    for (std::size_t i = 0; i < kHeaderFields; ++i) h[i] = BigEndianAt(bytes, i * 4);
    // Field 7 is the byte order, 11 the bits per pixel, 12 the bytes per line, 14 to 16 the masks
    // and 19 the number of colour entries.
    const std::uint32_t headerSize = h[0], version = h[1], format = h[2], depth = h[3], width = h[4], height = h[5];
    const std::uint32_t byteOrder = h[7], bitsPerPixel = h[11], bytesPerLine = h[12];
    const std::uint32_t redMask = h[14], greenMask = h[15], blueMask = h[16], colours = h[19];
    if (version != 7 || format != 2) {
        error = "not a version 7 pixel-map dump";
        return false;
    }
    if (bitsPerPixel != 32 || (depth != 24 && depth != 32) || !EightBitMask(redMask) || !EightBitMask(greenMask) ||
        !EightBitMask(blueMask)) {
        error = "only 32-bit true-colour dumps are read (this one has " + std::to_string(bitsPerPixel) +
                " bits per pixel, depth " + std::to_string(depth) + ")";
        return false;
    }
    // The 16384 cap keeps width * 4 and width * height within range. Each row must have room for
    // all its pixels.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || bytesPerLine < width * 4u) {
        error = "the dump's size is wrong";
        return false;
    }
    // Worked in 64 bits so nothing wraps: a header of 100 with no colours and 3200 bytes per line
    // x 600 rows puts the pixels at 100 up to 1920100.
    const std::uint64_t dataStart = static_cast<std::uint64_t>(headerSize) + std::uint64_t{colours} * kColourEntrySize;
    const std::uint64_t dataSize = std::uint64_t{bytesPerLine} * height;
    // A header size below the 25 fields would make the pixel data overlap the fields just read.
    if (headerSize < kHeaderFields * 4 || dataStart + dataSize > bytes.size()) {
        error = "the dump is cut short";
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(dataStart + std::uint64_t{bytesPerLine} * y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = row + std::size_t{x} * 4;
            std::uint32_t p = 0;
            for (int i = 0; i < 4; ++i) {
                const auto b = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
                // Byte order 0 puts the least significant byte first: bytes 11 22 33 44 give
                // 0x44332211, any other order 0x11223344.
                p |= byteOrder == 0 ? b << (8 * i) : b << (8 * (3 - i));
            }
            // With masks 0xFF0000, 0xFF00 and 0xFF, p = 0x00123456 becomes 0xFF123456; alpha is
            // always set opaque.
            out.pixels[static_cast<std::size_t>(y) * width + x] =
                0xFF000000u | Channel(p, redMask) << 16 | Channel(p, greenMask) << 8 | Channel(p, blueMask);
        }
    }
    return true;
}

}  // namespace testing_support
