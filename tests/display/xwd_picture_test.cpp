// The window-dump reader that the real-display check reads the X server's
// pixels with: a small dump as xwd writes it, and damaged ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/xwd_picture.h"

namespace {

using testing_support::ReadXwdPicture;
using testing_support::XwdPicture;

// The header fields a case may change; the defaults make a 2 by 2 dump of 32-bit pixels with 8-bit
// masks, one colour-map entry and the name "win", and each row's 8 bytes of pixels padded to 12.
struct DumpShape {
    std::uint32_t version = 7, format = 2, depth = 24, width = 2, height = 2, byteOrder = 0;
    std::uint32_t bitsPerPixel = 32, bytesPerLine = 12, colours = 1;
    std::uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF;
    std::string name = "win";
};

// A dump with a window name and one colour-map entry before the pixels
// (which xwd writes and a reader must step over), rows padded to 12 bytes.
std::string Dump(const DumpShape& d, const std::vector<std::uint32_t>& pixels) {
    std::string out;
    auto be = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
    };
    // Twenty-five big-endian words; the first is the header's length, which counts the name and
    // its terminating zero, so the default "win" gives 100 + 3 + 1 = 104.
    const std::uint32_t header[25] = {static_cast<std::uint32_t>(100 + d.name.size() + 1), d.version, d.format, d.depth,
                                      d.width, d.height, 0, d.byteOrder, 32, 0, 32, d.bitsPerPixel, d.bytesPerLine, 4,
                                      d.red, d.green, d.blue, 8, 256, d.colours, d.width, d.height, 0, 0, 0};
    for (std::uint32_t v : header) be(v);
    out += d.name;
    out += '\0';
    // Each colour-map entry takes 12 bytes; their filler content lets the pixel checks show
    // whether the reader skipped them.
    out += std::string(12 * d.colours, '\x55');
    for (std::uint32_t y = 0; y < d.height; ++y) {
        std::string row;
        for (std::uint32_t x = 0; x < d.width; ++x) {
            // The pixel list repeats when it is shorter than the picture, so it must not be empty.
            const std::uint32_t p = pixels[(y * d.width + x) % pixels.size()];
            for (int i = 0; i < 4; ++i)
                row += static_cast<char>(d.byteOrder == 0 ? (p >> (8 * i)) & 0xFF : (p >> (8 * (3 - i))) & 0xFF);
        }
        // Rows are padded with zeros; a bytesPerLine below width × 4 truncates the row instead,
        // which is the "rows too short" dump (4 bytes for 8 of pixels).
        row.resize(d.bytesPerLine, '\0');
        out += row;
    }
    return out;
}

TEST(XwdPicture, ReadsPixelsInEitherByteOrderThroughTheMasks) {
    const std::vector<std::uint32_t> pixels = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
    for (std::uint32_t order : {0u, 1u}) {
        DumpShape d;
        d.byteOrder = order;
        XwdPicture p;
        std::string error;
        ASSERT_TRUE(ReadXwdPicture(Dump(d, pixels), p, error)) << error;
        EXPECT_EQ(p.width, 2);
        EXPECT_EQ(p.height, 2);
        // The dumps carry no alpha; the reader returns it as 0xFF, and both byte orders read back
        // the same.
        EXPECT_EQ(p.pixels, (std::vector<std::uint32_t>{0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC}));
    }
    // Blue and red swapped by the masks.
    DumpShape bgr;
    // With red in the low byte, 0x00112233 has red 0x33 and blue 0x11, so the result holds them as
    // 0xFF332211.
    bgr.red = 0xFF;
    bgr.blue = 0xFF0000;
    XwdPicture p;
    std::string error;
    ASSERT_TRUE(ReadXwdPicture(Dump(bgr, pixels), p, error)) << error;
    EXPECT_EQ(p.pixels[0], 0xFF332211u);
}

TEST(XwdPicture, RefusesDamagedAndUnreadDumps) {
    const std::vector<std::uint32_t> pixels(4, 0x00FFFFFF);
    struct Case {
        const char* what;
        std::string bytes;
    };
    auto shaped = [&](auto change) {
        DumpShape d;
        change(d);
        return Dump(d, pixels);
    };
    // The default dump is 104 bytes of header and name, 12 of colour map and two 12-byte rows: 140
    // in all. A cut at 60 falls inside the header, and a cut at 110 falls inside the colour map,
    // which ends at 116.
    const std::string whole = Dump(DumpShape{}, pixels);
    const Case cases[] = {
        {"empty", ""},
        {"header cut", whole.substr(0, 60)},
        {"pixels cut", whole.substr(0, whole.size() - 1)},
        {"old version", shaped([](DumpShape& d) { d.version = 6; })},
        {"bitmap format", shaped([](DumpShape& d) { d.format = 1; })},
        {"16 bits a pixel", shaped([](DumpShape& d) { d.bitsPerPixel = 16; })},
        {"rows too short", shaped([](DumpShape& d) { d.bytesPerLine = 4; })},
        {"5-bit mask", shaped([](DumpShape& d) { d.red = 0xF800; })},
        {"huge", shaped([](DumpShape& d) { d.width = 100000; })},
        {"colour map past the end", shaped([](DumpShape& d) { d.colours = 1; }).substr(0, 110)},
    };
    for (const Case& c : cases) {
        XwdPicture p;
        std::string error;
        // A refusal must also explain itself: the error text must not stay empty.
        EXPECT_FALSE(ReadXwdPicture(c.bytes, p, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
