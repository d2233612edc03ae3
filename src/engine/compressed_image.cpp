/*
 * Decodes compressed-picture archive members into ARGB pixels and then into soft images. A 16-byte
 * header is read first. It is followed by an LZ stage, then an optional run-length stage, chosen
 * by a flag. An optional delta stage runs in place last. The LZ and run-length stages write up to
 * 8 or 127 bytes past their nominal end, so their callers size buffers with the spare-room
 * constants and trim afterwards. Every stage bounds-checks its input and returns failure instead
 * of reading past it.
 */
#include "engine/compressed_image.h"

#include <cstring>

#include "core/script_message.h"
#include "kit/soft_image.h"

namespace tsuzuri {

namespace {

// Little-endian: bytes 01 02 00 00 give 0x201 = 513.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

// Inverse of ReadU32; low byte first.
void PutU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Copies a match whose source starts distance bytes before dst. When the
// match is longer than its distance the bytes repeat with that period; the
// copy doubles the repeated block instead of going byte by byte.
inline void CopyMatch(std::uint8_t* dst, std::size_t distance, std::size_t length) {
    const std::uint8_t* src = dst - distance;
    if (distance >= length) {
        // With distance >= 8 the 8-byte source and destination cannot overlap. Bytes past length
        // are overwritten later or fall in the spare room.
        if (length <= 8 && distance >= 8) {
            std::memcpy(dst, src, 8);  // the stage's spare room takes the overshoot
        } else {
            std::memmove(dst, src, length);
        }
        return;
    }
    if (distance == 1) {
        std::memset(dst, src[0], length);
        return;
    }
    // The block doubles from the start of dst. Example: distance 3, length 10 copies 3 bytes, then
    // 3 (filled 6), then 4 (filled 10). Each copy starts at a multiple of the period, so the
    // pattern stays aligned.
    std::memcpy(dst, src, distance);
    std::size_t filled = distance;
    while (filled < length) {
        const std::size_t chunk = filled <= length - filled ? filled : length - filled;
        std::memcpy(dst + filled, dst, chunk);
        filled += chunk;
    }
}

}  // namespace

// Bytes 0 and 1 are not read; all multi-byte fields are little-endian.
void ParseCompressedImageHeader(const std::uint8_t bytes[kCompressedImageHeaderSize], CompressedImageHeader& header) {
    header.flags = bytes[2];
    header.bpp = bytes[3];
    header.payloadSize = ReadU32(bytes + 4);
    header.lzOutputSize = ReadU32(bytes + 8);
    header.width = static_cast<std::uint16_t>(bytes[12] | (bytes[13] << 8));
    header.height = static_cast<std::uint16_t>(bytes[14] | (bytes[15] << 8));
}

// Bytes 0 and 1, which the parser ignores, are written as zero.
void WriteCompressedImageHeader(const CompressedImageHeader& header, std::uint8_t out[kCompressedImageHeaderSize]) {
    out[0] = 0;
    out[1] = 0;
    out[2] = header.flags;
    out[3] = header.bpp;
    PutU32(out + 4, header.payloadSize);
    PutU32(out + 8, header.lzOutputSize);
    out[12] = static_cast<std::uint8_t>(header.width);
    out[13] = static_cast<std::uint8_t>(header.width >> 8);
    out[14] = static_cast<std::uint8_t>(header.height);
    out[15] = static_cast<std::uint8_t>(header.height >> 8);
}

// Each decision bit, read from the high bit down, marks a token: 0 is one literal byte, 1 is a
// code. The last token may overshoot outputSize by up to spare bytes. Failure comes from input
// running out, a match reaching before the output start, or a write past capacity.
bool DecodeLzStage(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outputSize,
                   std::size_t spare) {
    const std::size_t capacity = outputSize + spare;
    std::size_t ip = 0;
    std::size_t op = 0;
    unsigned decisions = 0;
    int bitsLeft = 0;
    while (op < outputSize) {
        // The next decision byte is fetched only when a token needs it, so a
        // stream that ends after its eighth token needs no byte behind it.
        if (bitsLeft == 0) {
            if (ip >= inSize) return false;
            decisions = in[ip++];
            bitsLeft = 8;
        }
        const bool code = (decisions & 0x80) != 0;
        decisions <<= 1;
        --bitsLeft;
        if (!code) {
            if (ip >= inSize) return false;
            out[op++] = in[ip++];  // op < outputSize <= capacity
            continue;
        }
        if (ip >= inSize) return false;
        const unsigned c = in[ip++];
        std::size_t distance;
        std::size_t length;
        // One-byte codes: low bits 3 mean a raw run of 9 to 40 bytes; otherwise distance 1 to 32
        // and length 2 to 4. Example: c = 0x14 gives distance 6, length 2.
        if (c < 0x80) {
            if ((c & 3) == 3) {
                length = (c >> 2) + 9;
                if (inSize - ip < length || capacity - op < length) return false;
                std::memcpy(out + op, in + ip, length);
                ip += length;
                op += length;
                continue;
            }
            distance = (c >> 2) + 1;
            length = (c & 3) + 2;
        } else if (c < 0xC0) {
            if (ip >= inSize) return false;
            const unsigned d = in[ip++];
            distance = ((c & 0x3F) << 4) + (d >> 4) + 1;
            length = (d & 0x0F) + 3;
        } else {
            if (inSize - ip < 2) return false;
            const unsigned d = in[ip];
            const unsigned e = in[ip + 1];
            ip += 2;
            distance = ((c & 0x3F) << 8) + d + 1;
            length = e == 0xFF ? 4096 : e == 0xFE ? 1024 : e == 0xFD ? 256 : e + 3;
        }
        // A short match copies 8 bytes at once, so it needs that much room.
        const std::size_t room = length < 8 ? 8 : length;
        // A distance larger than op would read before the buffer start.
        if (distance > op || capacity - op < length) return false;
        // Near the end of capacity, a byte-by-byte copy avoids the 8-byte write. Its forward order
        // also reproduces overlapping matches.
        if (capacity - op < room) {
            for (std::size_t i = 0; i < length; ++i) out[op + i] = out[op + i - distance];
        } else {
            CopyMatch(out + op, distance, length);
        }
        op += length;
    }
    return true;
}

// Control bytes below 0x80 copy c + 1 literal bytes (1 to 128). Other control bytes repeat an
// element of 1 to 4 bytes (bits 5 and 6, plus 1) a 13-bit count plus 1 times.
bool DecodeRunLengthStage(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t pictureSize) {
    std::size_t ip = 0;
    std::size_t op = 0;
    while (op < pictureSize) {
        if (ip >= inSize) return false;
        const unsigned c = in[ip++];
        if (c < 0x80) {
            const std::size_t length = (c & 0x7F) + 1;
            // At most 127 bytes past the picture: inside the spare room.
            if (inSize - ip < length) return false;
            std::memcpy(out + op, in + ip, length);
            ip += length;
            op += length;
            continue;
        }
        if (ip >= inSize) return false;
        std::size_t count = ((c & 0x1F) << 8) + in[ip++] + 1;
        const std::size_t elementSize = ((c >> 5) & 3) + 1;
        if (inSize - ip < elementSize) return false;
        const std::uint8_t* element = in + ip;
        ip += elementSize;
        // Fills are cut to whole elements that fit. Example: 100 bytes left, element 3, count 50
        // becomes 33 (99 bytes). A count cut to 0 writes nothing, and the loop reads the next
        // control byte.
        if (count * elementSize > pictureSize - op) count = (pictureSize - op) / elementSize;
        std::uint8_t* dst = out + op;
        if (elementSize == 1) {
            std::memset(dst, element[0], count);
        } else if (count > 0) {
            std::memcpy(dst, element, elementSize);
            // The first element is placed, then repeated with its own size as period.
            CopyMatch(dst + elementSize, elementSize, (count - 1) * elementSize);
        }
        op += count * elementSize;
    }
    return true;
}

// Each byte is added to the decoded byte 4 before it, so every channel becomes a running sum over
// the whole picture, not per row.
void DecodeDeltaStage(std::uint8_t* pixels, std::size_t size) {
    // The four channels run side by side in one 32-bit word, added byte by
    // byte without carries between them.
    std::uint32_t running = 0;
    std::size_t p = 0;
    for (; p + 4 <= size; p += 4) {
        std::uint32_t value;
        std::memcpy(&value, pixels + p, 4);
        // The low 7 bits of each lane are summed, and a carry can reach only that lane's top bit.
        // The XOR then adds the two top bits modulo 2. Example: 0xF0 + 0x20 gives low 0x90 and
        // top-bit XOR 0x80, so 0x10.
        const std::uint32_t low = (running & 0x7F7F7F7Fu) + (value & 0x7F7F7F7Fu);
        running = low ^ ((running ^ value) & 0x80808080u);
        std::memcpy(pixels + p, &running, 4);
    }
    // A tail shorter than a pixel (not produced by 4-byte pixels) keeps the
    // byte-wise rule.
    for (; p < size; ++p) {
        std::uint8_t prev = p >= 4 ? pixels[p - 4] : 0;
        pixels[p] = static_cast<std::uint8_t>(pixels[p] + prev);
    }
}

// The header is checked in order: length, 4 bytes a pixel, sides from 1 to
// kCompressedImageMaxSide, payload inside the member. Any failure sets error, resets out and
// returns -1; success returns 0. Example: 640 by 480 gives 1228800 picture bytes.
int DecodeCompressedImagePixels(const std::uint8_t* member, std::size_t memberSize, CompressedImagePixels& out,
                                std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        out = CompressedImagePixels{};
        return -1;
    };
    if (memberSize < static_cast<std::size_t>(kCompressedImageHeaderSize)) return fail("shorter than its header");
    CompressedImageHeader header;
    ParseCompressedImageHeader(member, header);
    if (header.bpp != 4) return fail("not 4 bytes a pixel");
    if (header.width == 0 || header.height == 0 || header.width > kCompressedImageMaxSide ||
        header.height > kCompressedImageMaxSide)
        return fail("picture size out of range");
    // The subtraction cannot wrap, because the member-length check came first.
    if (header.payloadSize > memberSize - kCompressedImageHeaderSize) return fail("payload runs past the member");
    const std::size_t pictureSize = std::size_t{header.width} * header.height * 4;
    const std::uint8_t* payload = member + kCompressedImageHeaderSize;
    const bool runs = (header.flags & kCompressedRunLengthFlag) != 0;

    out.width = header.width;
    out.height = header.height;
    if (!runs) {
        // The LZ output is the picture itself, with room for the stage's overshoot.
        out.bytes.resize(pictureSize + kLzSpareFinal);
        if (!DecodeLzStage(payload, header.payloadSize, out.bytes.data(), pictureSize, kLzSpareFinal))
            return fail("bad LZ data");
    } else {
        // Run-length data longer than twice the picture cannot come from a
        // sane encoder; refusing it bounds the memory a member can ask for.
        if (header.lzOutputSize > 2 * pictureSize + 4096) return fail("run-length data too large");
        // An intermediate buffer holds lzOutputSize bytes of run-length data, plus the LZ stage's
        // spare.
        std::vector<std::uint8_t> lz(std::size_t{header.lzOutputSize} + kLzSpareBeforeRuns);
        if (!DecodeLzStage(payload, header.payloadSize, lz.data(), header.lzOutputSize, kLzSpareBeforeRuns))
            return fail("bad LZ data");
        out.bytes.resize(pictureSize + kRunLengthSpare);
        if (!DecodeRunLengthStage(lz.data(), header.lzOutputSize, out.bytes.data(), pictureSize))
            return fail("bad run-length data");
    }
    // Drops the spare room, leaving exactly width * height * 4 bytes.
    out.bytes.resize(pictureSize);
    // Delta decoding runs after either path, on the final pixels only.
    if (header.flags & kCompressedDeltaFlag) DecodeDeltaStage(out.bytes.data(), pictureSize);
    return 0;
}

// A damaged member is reported as a script message naming the picture. A failed image creation
// returns -1 without a message.
int DecodeCompressedImage(const std::uint8_t* member, std::size_t memberSize, std::string_view name) {
    CompressedImagePixels pixels;
    std::string error;
    if (DecodeCompressedImagePixels(member, memberSize, pixels, &error) != 0) {
        std::string text = "picture ";
        text += name;
        text += " is damaged: " + error;
        ReportScriptMessage(kPlainMessage, text);
        return -1;
    }
    const int image = kit::CreateArgbSoftImage(pixels.width, pixels.height);
    if (image < 0) return -1;
    const kit::SoftImageView view = kit::GetSoftImageView(image);
    const std::size_t rowBytes = std::size_t(pixels.width) * 4;
    // Rows are copied one at a time at the view's pitch, because the image's row stride may differ
    // from width * 4.
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy(view.bytes + std::size_t(y) * view.pitch, pixels.bytes.data() + y * rowBytes, rowBytes);
    return image;
}

}  // namespace tsuzuri
