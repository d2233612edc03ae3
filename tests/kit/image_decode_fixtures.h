// PNG, BMP and TIFF pictures built byte by byte (independently of the
// decoders): one lossless picture per format and variant with the pixels it
// decodes to. Shared by the decoder tests and the fuzz targets' seeds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "kit/soft_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// --- byte builders -------------------------------------------------------

void Le16(Bytes& b, std::uint32_t v) {
    // Low byte first; the casts drop any bits above 16, so Le32 can pass each half as it is.
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Writes the low 16 bits and then the high 16 bits, giving the four bytes least significant first.
void Le32(Bytes& b, std::uint32_t v) {
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}
// Most significant byte first, as PNG fields and big-endian TIFF need.
void Be16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
// Writes the high half first, so the four bytes run from most to least significant.
void Be32(Bytes& b, std::uint32_t v) {
    Be16(b, v >> 16);
    Be16(b, v & 0xFFFF);
}

// Computes CRC-32 one bit at a time with the reflected polynomial that PNG chunks use. It starts
// from all ones and inverts at the end, so empty input gives 0.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// The length field counts only the data, while the CRC covers the type and the data but not the
// length. That is why the type and data are gathered in body first. type must point to at least
// four characters.
void PngChunk(Bytes& png, const char* type, const Bytes& data) {
    Be32(png, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Be32(png, Crc32(body.data(), body.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks.
Bytes StoredZlib(const Bytes& raw) {
    // CMF 0x78 means deflate with a 32K window; 0x7801 is 31 × 991, a multiple of 31, as the zlib
    // header check requires.
    Bytes z = {0x78, 0x01};
    std::size_t at = 0;
    // The do-while makes empty input still produce one final block of length 0. LEN is 16 bits, so
    // blocks are capped at 65535: 70000 bytes become a 65535-byte block with header byte 0 and a
    // 4465-byte block with header byte 1.
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        // Bit 0 is BFINAL and BTYPE is 00 (stored); a stored block's header is padded to a byte
        // boundary, so one whole byte holds it.
        z.push_back(at + n == raw.size() ? 1 : 0);
        Le16(z, static_cast<std::uint32_t>(n));
        // NLEN is the ones' complement of LEN, which lets the reader check the length.
        Le16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    // Adler-32 over the uncompressed bytes, modulo 65521, written big-endian with the b sum in the
    // high half.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Be32(z, (b << 16) | a);
    return z;
}

// scanlines: each row with its filter byte first.
Bytes Png(std::uint32_t w, std::uint32_t h, int depth, int colourType, const Bytes& scanlines,
          const std::vector<std::pair<const char*, Bytes>>& extra = {}) {
    // The fixed eight-byte PNG signature.
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    Be32(ihdr, w);
    Be32(ihdr, h);
    ihdr.push_back(static_cast<std::uint8_t>(depth));
    ihdr.push_back(static_cast<std::uint8_t>(colourType));
    // The compression, filter and interlace methods are all 0, so scanlines must be given row by
    // row with no interlacing.
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    PngChunk(png, "IHDR", ihdr);
    // Extra chunks are written in the given order between IHDR and IDAT, which is where PLTE and
    // tRNS must come.
    for (const auto& [type, data] : extra) PngChunk(png, type, data);
    // All image data goes into a single IDAT chunk.
    PngChunk(png, "IDAT", StoredZlib(scanlines));
    PngChunk(png, "IEND", {});
    return png;
}

// A BMP with a 40-byte header; rows as stored (bottom-up unless height < 0).
Bytes Bmp(int w, int h, int bits, std::uint32_t compression, const Bytes& palette, const Bytes& pixels,
          const Bytes& masks = {}) {
    // The pixel offset is the 14-byte file header plus the 40-byte info header plus masks and
    // palette. Pixels follow at once, so callers must pad each row to four bytes themselves.
    Bytes b = {'B', 'M'};
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + 40 + masks.size() + palette.size());
    Le32(b, offset + static_cast<std::uint32_t>(pixels.size()));
    Le32(b, 0);
    Le32(b, offset);
    Le32(b, 40);
    Le32(b, static_cast<std::uint32_t>(w));
    // A negative h keeps its two's complement bits and reads back as a negative height, which
    // means the rows are stored top-down.
    Le32(b, static_cast<std::uint32_t>(h));
    Le16(b, 1);
    Le16(b, static_cast<std::uint32_t>(bits));
    Le32(b, compression);
    Le32(b, static_cast<std::uint32_t>(pixels.size()));
    // The horizontal and vertical resolution fields, in pixels per metre.
    Le32(b, 2835);
    Le32(b, 2835);
    // Colours used: each palette entry is four bytes (blue, green, red, spare), so 8 palette bytes
    // declare 2 colours.
    Le32(b, static_cast<std::uint32_t>(palette.size() / 4));
    Le32(b, 0);
    // Masks sit right after the 40-byte header and before the palette, where compression 3 (bit
    // fields) reads them.
    b.insert(b.end(), masks.begin(), masks.end());
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// An uncompressed, single-strip, little-endian (or big-endian) TIFF with
// 8-bit samples; extraSample 2 marks unassociated alpha.
Bytes Tiff(bool bigEndian, std::uint32_t w, std::uint32_t h, int spp, int photometric, int extraSample,
           const Bytes& pixels) {
    Bytes t;
    // Byte order is chosen once here; every multi-byte value below goes through these two lambdas.
    auto u16 = [&](Bytes& b, std::uint32_t v) { bigEndian ? Be16(b, v) : Le16(b, v); };
    auto u32 = [&](Bytes& b, std::uint32_t v) { bigEndian ? Be32(b, v) : Le32(b, v); };
    if (bigEndian) t = {'M', 'M', 0, 42};
    else t = {'I', 'I', 42, 0};
    // The first directory sits at offset 8, right after the header. The directory comes next, then
    // the out-of-line bits-per-sample values, then the pixels.
    u32(t, 8);  // the directory first, the pixels last
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    // Tags are in ascending order, as TIFF requires. Type 3 is SHORT and type 4 is LONG. Rows per
    // strip equals h, so there is a single strip. Compression is 1 (none) and planar configuration
    // is 1 (chunky). The strip offset of 0 is only a placeholder; the entry loop writes pixelsAt
    // in its place.
    std::vector<Entry> entries = {
        {256, 4, 1, w}, {257, 4, 1, h}, {258, 3, static_cast<std::uint32_t>(spp), 8}, {259, 3, 1, 1},
        {262, 3, 1, static_cast<std::uint32_t>(photometric)}, {273, 4, 1, 0}, {277, 3, 1, static_cast<std::uint32_t>(spp)},
        {278, 4, 1, h}, {279, 4, 1, static_cast<std::uint32_t>(pixels.size())}, {284, 3, 1, 1},
    };
    // ExtraSamples (338) is added after 284, which keeps the tags in order.
    if (extraSample) entries.push_back({338, 3, 1, static_cast<std::uint32_t>(extraSample)});
    // A two-byte count, 12 bytes per entry and a four-byte next-directory offset. For example,
    // with 11 entries and spp 4 this gives 138, so samplesAt is 146 and pixelsAt is 154.
    const std::uint32_t ifdSize = 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    const std::uint32_t samplesAt = 8 + ifdSize;
    // Up to two samples need no out-of-line values, so the pixels start right after the directory.
    const std::uint32_t pixelsAt = samplesAt + (spp > 2 ? 2 * static_cast<std::uint32_t>(spp) : 0);
    u16(t, static_cast<std::uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        u16(t, e.tag);
        u16(t, e.type);
        u32(t, e.count);
        if (e.tag == 258 && spp > 2) {
            u32(t, samplesAt);  // more than two shorts live outside the entry
        } else if (e.tag == 273) {
            u32(t, pixelsAt);
        } else if (e.type == 3) {
            u16(t, e.value);
            u16(t, 0);
        } else {
            u32(t, e.value);
        }
    }
    // A next-directory offset of 0 means the file holds one image.
    u32(t, 0);
    if (spp > 2)
        for (int i = 0; i < spp; ++i) u16(t, 8);
    t.insert(t.end(), pixels.begin(), pixels.end());
    return t;
}

// The expected pixels are row-major, top row first, as 0xAARRGGBB; Xrgb fixtures expect alpha
// 0xFF.
struct Fixture {
    const char* name;
    Bytes bytes;
    int width, height;
    kit::SoftImageFormat format;
    std::vector<std::uint32_t> pixels;
};

// Rebuilt on every call, so each caller gets its own copies of the bytes.
std::vector<Fixture> LosslessFixtures() {
    std::vector<Fixture> f;
    // PNG, one of each colour type and depth that the pictures use.
    // The second row uses the Sub filter.
    f.push_back({"png_rgba", Png(3, 2, 8, 6, {0, 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 0, 0, 0, 0, 9, 8, 7, 200, 250, 251, 252, 253}),
                 3, 2, kit::SoftImageFormat::Argb,
                 {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0x00000000u, 0xC8090807u, 0xC5030303u}});
    // Sub adds the byte one pixel to the left: 5+10, 5+20, 5+30 gives 0x0F1923.
    f.push_back({"png_rgb_sub_filter", Png(2, 1, 8, 2, {1, 10, 20, 30, 5, 5, 5}), 2, 1, kit::SoftImageFormat::Xrgb,
                 {0xFF0A141Eu, 0xFF0F1923u}});
    // A grey value g decodes as 0xFFgggggg.
    f.push_back({"png_grey", Png(2, 2, 8, 0, {0, 0, 255, 0, 128, 7}), 2, 2, kit::SoftImageFormat::Xrgb,
                 {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFF070707u}});
    f.push_back({"png_grey_alpha", Png(1, 1, 8, 4, {0, 90, 60}), 1, 1, kit::SoftImageFormat::Argb, {0x3C5A5A5Au}});
    // Each 16-bit sample keeps its high byte without rounding: 0x12FF gives 0x12 and 0xAB80 gives
    // 0xAB.
    f.push_back({"png_rgb16", Png(1, 1, 16, 2, {0, 0x12, 0xFF, 0x34, 0x00, 0xAB, 0x80}), 1, 1, kit::SoftImageFormat::Xrgb,
                 {0xFF1234ABu}});
    // 2-bit indices are packed most significant first, so 0b00011011 gives indices 0, 1, 2, 3.
    // tRNS sets alpha only for the first two entries, and the rest stay opaque.
    f.push_back({"png_palette2_trns",
                 Png(4, 1, 2, 3, {0, 0b00011011}, {{"PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {"tRNS", {0, 128}}}),
                 4, 1, kit::SoftImageFormat::Argb, {0x00010203u, 0x80040506u, 0xFF070809u, 0xFF0A0B0Cu}});
    // BMP: 24-bit bottom-up with row padding.
    f.push_back({"bmp24", Bmp(3, 2, 24, 0, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0}),
                 3, 2, kit::SoftImageFormat::Xrgb,
                 {0xFF0C0B0Au, 0xFF0F0E0Du, 0xFF121110u, 0xFF030201u, 0xFF060504u, 0xFF090807u}});
    // The spare bytes are not all zero, so they are read as alpha and the format is Argb.
    f.push_back({"bmp32_alpha", Bmp(2, 1, 32, 0, {}, {1, 2, 3, 0x80, 4, 5, 6, 0}), 2, 1, kit::SoftImageFormat::Argb,
                 {0x80030201u, 0x00060504u}});
    // With every spare byte zero, the same layout decodes as opaque Xrgb.
    f.push_back({"bmp32_spare_zero", Bmp(2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}), 2, 1, kit::SoftImageFormat::Xrgb,
                 {0xFF030201u, 0xFF060504u}});
    // Height -2 stores rows top-down, and each 2-byte row is padded to 4 bytes. Palette entry 0 (B
    // 10, G 20, R 30) gives 0xFF1E140A.
    f.push_back({"bmp8_top_down", Bmp(2, -2, 8, 0, {10, 20, 30, 0, 40, 50, 60, 0}, {0, 1, 0, 0, 1, 1, 0, 0}), 2, 2,
                 kit::SoftImageFormat::Xrgb, {0xFF1E140Au, 0xFF3C3228u, 0xFF3C3228u, 0xFF3C3228u}});
    // One bit per pixel, most significant first: 1, 0, 1 gives white, black, white, and the row is
    // padded to four bytes.
    f.push_back({"bmp1", Bmp(3, 1, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0}, {0b10100000, 0, 0, 0}), 3, 1,
                 kit::SoftImageFormat::Xrgb, {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}});
    {
        // 5-6-5 masks with compression 3. A full field scales to 0xFF, so 0xF800 is pure red and
        // 0x07FF has full green and blue (0xFF00FFFF).
        Bytes masks;
        Le32(masks, 0xF800);
        Le32(masks, 0x07E0);
        Le32(masks, 0x001F);
        Bytes px;
        Le16(px, 0xF800);
        Le16(px, 0x07FF);
        f.push_back({"bmp16_565", Bmp(2, 1, 16, 3, {}, px, masks), 2, 1, kit::SoftImageFormat::Xrgb, {0xFFFF0000u, 0xFF00FFFFu}});
    }
    {
        // A mask of all 32 bits: the whole pixel is the red channel.
        Bytes masks;
        Le32(masks, 0xFFFFFFFF);
        Le32(masks, 0);
        Le32(masks, 0);
        Bytes px;
        Le32(px, 0xFFFFFFFF);
        // Under the all-bits mask, 0x80000000 gives red 0x80, which is the top eight bits of the
        // field.
        Le32(px, 0x80000000);
        f.push_back({"bmp32_full_mask", Bmp(2, 1, 32, 3, {}, px, masks), 2, 1, kit::SoftImageFormat::Xrgb,
                     {0xFFFF0000u, 0xFF800000u}});
    }
    // RLE8 (bottom row first): a run of three 1s, end of line, a padded
    // literal 0 1 0, end of picture.
    f.push_back({"bmp_rle8", Bmp(3, 2, 8, 1, {0, 0, 0, 0, 9, 9, 9, 0}, {3, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1}), 3, 2,
                 kit::SoftImageFormat::Xrgb,
                 {0xFF000000u, 0xFF090909u, 0xFF000000u, 0xFF090909u, 0xFF090909u, 0xFF090909u}});
    // TIFF: RGB little-endian, grey big-endian, RGBA with unassociated alpha (opaque and clear pixels only).
    f.push_back({"tiff_rgb", Tiff(false, 2, 1, 3, 2, 0, {1, 2, 3, 200, 100, 50}), 2, 1, kit::SoftImageFormat::Xrgb,
                 {0xFF010203u, 0xFFC86432u}});
    // Photometric 1 is grey, with values read from a big-endian ("MM") header.
    f.push_back({"tiff_grey_mm", Tiff(true, 1, 2, 1, 1, 0, {7, 250}), 1, 2, kit::SoftImageFormat::Xrgb,
                 {0xFF070707u, 0xFFFAFAFAu}});
    // The second pixel is all zeros, so alpha 0 gives 0x00000000.
    f.push_back({"tiff_rgba", Tiff(false, 2, 1, 4, 2, 2, {10, 20, 30, 255, 0, 0, 0, 0}), 2, 1, kit::SoftImageFormat::Argb,
                 {0xFF0A141Eu, 0x00000000u}});
    return f;
}

}  // namespace
