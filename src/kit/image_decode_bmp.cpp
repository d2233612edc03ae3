// BMP, read by hand: the core and the Windows info headers (versions 1 to
// 5), 1, 4 and 8 bits through a palette (also RLE8 and RLE4), 16 and 32 bits
// with bit masks, and 24 bits. Every read is bounds-checked.
#include <cstring>

#include "kit/image_decode_formats.h"

namespace kit {

namespace {

// Has checks an offset and a length without adding them, so a huge n cannot wrap around and pass.
// U16 and U32 read little-endian and rely on Has having covered those bytes.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    bool Has(std::size_t offset, std::size_t n) const { return offset <= size && n <= size - offset; }
    std::uint32_t U16(std::size_t o) const { return data[o] | (static_cast<std::uint32_t>(data[o + 1]) << 8); }
    std::uint32_t U32(std::size_t o) const { return U16(o) | (U16(o + 2) << 16); }
};

// One channel of a bit-field pixel, widened to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    // Finds shift, the lowest set bit, and max, the value of the lowest run of set bits above it.
    // The 5-5-5 red mask 0x7C00 gives shift 10 and max 31; a mask with a hole, 0b1011, gives shift
    // 0 and max 3.
    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        max = m >> shift;
        // Masks with holes read as their lowest run of bits.
        std::uint32_t run = 0;
        while (run < 32 && ((max >> run) & 1)) ++run;
        // A run of all 32 bits cannot be formed by shifting 1 by 32, hence the special case.
        max = run >= 32 ? 0xFFFFFFFFu : (1u << run) - 1;
    }
    std::uint32_t Get(std::uint32_t pixel, std::uint32_t absent) const {
        if (!mask) return absent;
        const std::uint64_t v = (pixel >> shift) & max;
        // Scales to 0..255 with rounding. With max 31, a value of 31 gives 255, and 16 gives (4080
        // + 15) / 31 = 132. A zero mask returns absent instead.
        return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
    }
};

// Expands RLE8 or RLE4 data into one palette index per pixel, top row first; pixels never visited
// stay index 0.
bool DecodeRle(const Bytes& b, std::size_t offset, int bits, int width, int height, std::vector<std::uint8_t>& indexes,
               std::string& error) {
    indexes.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    std::size_t p = offset;
    int x = 0, y = 0;  // y counts rows from the bottom
    // Pixels that fall outside the picture are dropped, though x still advances.
    auto put = [&](std::uint8_t v) {
        if (x < width && y < height)
            indexes[static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = v;
        ++x;
    };
    // Reaching the top row ends the loop even without an end-of-picture mark.
    while (y < height) {
        if (!b.Has(p, 2)) {
            error = "RLE data ends early";
            return false;
        }
        const std::uint8_t count = b.data[p], value = b.data[p + 1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(bits == 8 ? value : static_cast<std::uint8_t>((i & 1) ? value & 0x0F : value >> 4));
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            return true;
        } else if (value == 2) {  // move
            if (!b.Has(p, 2)) {
                error = "RLE data ends early";
                return false;
            }
            // A move adds the next two bytes to x and y; pixels past the edges are then dropped by
            // put.
            x += b.data[p];
            y += b.data[p + 1];
            p += 2;
        } else {  // a literal run, padded to whole 16-bit words
            const std::size_t n = value;
            const std::size_t bytes = bits == 8 ? n : (n + 1) / 2;
            if (!b.Has(p, bytes)) {
                error = "RLE data ends early";
                return false;
            }
            for (std::size_t i = 0; i < n; ++i)
                put(bits == 8 ? b.data[p + i]
                              : static_cast<std::uint8_t>((i & 1) ? b.data[p + i / 2] & 0x0F : b.data[p + i / 2] >> 4));
            // Steps past the literal bytes rounded up to an even count. Three 8-bit indexes take 3
            // bytes and step 4; five 4-bit indexes also take 3 bytes and step 4.
            p += (bytes + 1) & ~std::size_t{1};
        }
    }
    return true;
}

}  // namespace

bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error) {
    const Bytes b{data, size};
    // 18 bytes cover the 14-byte file header plus the size field of the info header after it.
    if (!b.Has(0, 18) || data[0] != 'B' || data[1] != 'M') {
        error = "no BMP header";
        return false;
    }
    const std::size_t pixelOffset = b.U32(10);
    const std::uint32_t headerSize = b.U32(14);
    // The whole info header must lie in the file, which keeps every field read below in bounds for
    // its header size.
    if (headerSize < 12 || !b.Has(14, headerSize)) {
        error = "damaged BMP header";
        return false;
    }
    std::int64_t width, height;
    std::uint32_t bits, compression = 0, coloursUsed = 0;
    std::size_t paletteEntry = 4;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    bool masksGiven = false;
    // The core header holds 16-bit unsigned sizes and 3-byte palette entries. The longer headers
    // hold signed 32-bit sizes, the compression and the number of colours used.
    if (headerSize == 12) {
        width = b.U16(18);
        height = b.U16(20);
        bits = b.U16(24);
        paletteEntry = 3;
    } else if (headerSize >= 40) {
        width = static_cast<std::int32_t>(b.U32(18));
        height = static_cast<std::int32_t>(b.U32(22));
        bits = b.U16(28);
        compression = b.U32(30);
        coloursUsed = b.U32(46);
        if (headerSize >= 52) {
            masks[0] = b.U32(54);
            masks[1] = b.U32(58);
            masks[2] = b.U32(62);
            // Masks inside the header are used only with bit-field compression (3).
            masksGiven = compression == 3;
        }
        if (headerSize >= 56) masks[3] = b.U32(66);
    } else {
        error = "unknown BMP header";
        return false;
    }
    std::size_t paletteOffset = 14 + headerSize;
    // A 40-byte header with bit-field compression keeps its three masks right after the header,
    // which moves the palette 12 bytes further on.
    if (compression == 3 && headerSize == 40) {
        // The three masks follow the short header.
        if (!b.Has(paletteOffset, 12)) {
            error = "BMP masks missing";
            return false;
        }
        masks[0] = b.U32(paletteOffset);
        masks[1] = b.U32(paletteOffset + 4);
        masks[2] = b.U32(paletteOffset + 8);
        masksGiven = true;
        paletteOffset += 12;
    }
    // A negative height marks rows stored top row first. RLE data in that layout is refused below.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    const bool supported = (compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                           (compression == 1 && bits == 8) || (compression == 2 && bits == 4) ||
                           (compression == 3 && (bits == 16 || bits == 32));
    if (!supported || (topDown && (compression == 1 || compression == 2))) {
        error = "BMP layout not supported (" + std::to_string(bits) + " bits, compression " + std::to_string(compression) + ")";
        return false;
    }
    // Width is never negated, so a negative width is refused here along with zero and oversized
    // sizes.
    if (!IsDecodableSize(width, height, size)) {
        error = "size " + std::to_string(width) + "x" + std::to_string(height) + " refused";
        return false;
    }
    const int w = static_cast<int>(width), h = static_cast<int>(height);

    // Palette.
    std::uint32_t palette[256];
    for (std::uint32_t& c : palette) c = 0xFF000000u;
    if (bits <= 8) {
        // A colour count of 0 means the full 2^bits, and larger counts are cut to the 256-entry
        // table. The loop stops at the first entry missing from the file, leaving the rest opaque
        // black.
        std::size_t count = coloursUsed ? coloursUsed : (1u << bits);
        if (count > 256) count = 256;
        for (std::size_t i = 0; i < count && b.Has(paletteOffset + i * paletteEntry, 3); ++i) {
            const std::size_t o = paletteOffset + i * paletteEntry;
            // Entries are stored blue, green, red, so byte 2 is red.
            palette[i] = 0xFF000000u | (static_cast<std::uint32_t>(data[o + 2]) << 16) |
                         (static_cast<std::uint32_t>(data[o + 1]) << 8) | data[o];
        }
    }
    if (pixelOffset >= size) {
        error = "BMP pixel data missing";
        return false;
    }
    if (!AllocatePicture(out, w, h)) {
        error = "out of memory";
        return false;
    }

    if (compression == 1 || compression == 2) {
        std::vector<std::uint8_t> indexes;
        if (!DecodeRle(b, pixelOffset, static_cast<int>(bits), w, h, indexes, error)) {
            out.pixels.clear();
            return false;
        }
        // RLE pictures never carry alpha.
        for (std::size_t i = 0; i < indexes.size(); ++i) out.pixels[i] = palette[indexes[i]];
        out.alpha = false;
        return true;
    }

    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits give (72 + 31) / 32 = 3 words, 12
    // bytes.
    const std::size_t stride = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
    // All rows are checked up front, so the per-pixel reads below need no further checks.
    if (!b.Has(pixelOffset, stride * static_cast<std::size_t>(h))) {
        error = "BMP pixel data ends early";
        out.pixels.clear();
        return false;
    }
    if (!masksGiven) {
        // Without bit-field compression, 16 bits read as 5-5-5 and 32 bits as 8-8-8, with alpha
        // taken from the spare byte below.
        masks[3] = 0;  // plain layouts ignore any masks the header holds
        if (bits == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bits == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0xFF00;
            masks[2] = 0xFF;
        }
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        // Bottom-up files store the last output row first, so output row y reads stored row h - 1
        // - y.
        const std::uint8_t* row = data + pixelOffset + stride * static_cast<std::size_t>(topDown ? y : h - 1 - y);
        std::uint32_t* outRow = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p;
            switch (bits) {
            // The leftmost pixel sits in the highest bit; in 4-bit rows the high nibble comes
            // first.
            case 1: p = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: p = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]; break;
            case 8: p = palette[row[x]]; break;
            case 24:
                // 24-bit pixels are stored blue, green, red and come out opaque.
                p = 0xFF000000u | (static_cast<std::uint32_t>(row[3 * x + 2]) << 16) |
                    (static_cast<std::uint32_t>(row[3 * x + 1]) << 8) | row[3 * x];
                break;
            default: {
                const std::uint32_t v = bits == 16 ? b.U16(static_cast<std::size_t>(row - data) + 2 * static_cast<std::size_t>(x))
                                                   : b.U32(static_cast<std::size_t>(row - data) + 4 * static_cast<std::size_t>(x));
                p = (red.Get(v, 0) << 16) | (green.Get(v, 0) << 8) | blue.Get(v, 0);
                if (alpha.mask) {
                    p |= alpha.Get(v, 255) << 24;
                } else if (bits == 32 && compression == 0) {
                    // Plain 32-bit files may carry alpha in the spare byte.
                    p |= v & 0xFF000000u;
                    anyAlpha = anyAlpha || (v >> 24) != 0;
                } else {
                    p |= 0xFF000000u;
                }
            }
            }
            outRow[x] = p;
        }
    }
    // The picture is made opaque only when every pixel's spare byte was 0. One nonzero byte keeps
    // all spare bytes as alpha, zeros included.
    if (bits == 32 && compression == 0 && !alpha.mask && !anyAlpha) {
        // A spare byte of zeros means no alpha at all.
        for (std::uint32_t& p : out.pixels) p |= 0xFF000000u;
    }
    // The picture is marked as having alpha only when an alpha mask exists or a spare byte was
    // nonzero.
    out.alpha = alpha.mask != 0 || anyAlpha;
    return true;
}

}  // namespace kit
