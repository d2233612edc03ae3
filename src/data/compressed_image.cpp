#include "data/compressed_image.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/script_message.h"
#include "kit/soft_image.h"

namespace tsuzuri {

namespace {

std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Repeats the distance bytes before dst until length bytes are written
// (a match longer than its distance repeats them). When fast is set, the
// buffer has 16 bytes of slack behind dst + length, so whole words may be
// written past the end.
inline void CopyMatch(std::uint8_t* dst, std::size_t distance, std::size_t length, bool fast) {
    const std::uint8_t* src = dst - distance;
    if (!fast) {
        for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
        return;
    }
    if (distance >= 16) {
        for (std::size_t i = 0; i < length; i += 16) std::memcpy(dst + i, src + i, 16);
    } else if (distance >= 8) {
        for (std::size_t i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
    } else if (distance == 4) {
        std::uint32_t word;
        std::memcpy(&word, src, 4);
        const std::uint64_t pair = word | (std::uint64_t{word} << 32);
        for (std::size_t i = 0; i < length; i += 8) std::memcpy(dst + i, &pair, 8);
    } else if (distance == 1) {
        std::memset(dst, src[0], length);
    } else {
        for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
    }
}

}  // namespace

void ParseCompressedImageHeader(const std::uint8_t bytes[kCompressedImageHeaderSize], CompressedImageHeader& header) {
    header.flags = bytes[2];
    header.bpp = bytes[3];
    header.payloadSize = ReadU32(bytes + 4);
    header.lzOutputSize = ReadU32(bytes + 8);
    header.width = static_cast<std::uint16_t>(bytes[12] | (bytes[13] << 8));
    header.height = static_cast<std::uint16_t>(bytes[14] | (bytes[15] << 8));
}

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

bool DecodeLzStage(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outputSize,
                   std::size_t spare) {
    // A token may run up to spare bytes past the output's end; those bytes
    // are checked but not kept, as nothing reads them.
    const std::size_t capacity = outputSize + spare;
    std::size_t ip = 0;
    std::size_t op = 0;
    while (op < outputSize) {
        // Each decision byte stands before its eight tokens; the next one is
        // read only when a token needs it, so a stream that ends after an
        // eighth token needs no byte behind it.
        if (ip >= inSize) return false;
        unsigned decisions = in[ip++];
        for (int bit = 0; bit < 8 && op < outputSize; ++bit, decisions <<= 1) {
            if (!(decisions & 0x80)) {
                if (ip >= inSize) return false;
                out[op++] = in[ip++];
                continue;
            }
            if (ip >= inSize) return false;
            const unsigned c = in[ip++];
            std::size_t distance;
            std::size_t length;
            if (c < 0x80) {
                if ((c & 3) == 3) {
                    length = (c >> 2) + 9;
                    if (inSize - ip < length || capacity - op < length) return false;
                    std::memcpy(out + op, in + ip, std::min(length, outputSize - op));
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
            if (distance > op || capacity - op < length) return false;
            const std::size_t kept = std::min(length, outputSize - op);
            CopyMatch(out + op, distance, kept, outputSize - op >= kept + 16);
            op += length;
        }
    }
    return true;
}

bool DecodeRunLengthStage(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t pictureSize) {
    std::size_t ip = 0;
    std::size_t op = 0;
    while (op < pictureSize) {
        if (ip >= inSize) return false;
        const unsigned c = in[ip++];
        if (c < 0x80) {
            // At most 127 bytes past the picture, inside the spare room;
            // those are dropped.
            static_assert(127 < kRunLengthSpare);
            const std::size_t length = (c & 0x7F) + 1;
            if (inSize - ip < length) return false;
            std::memcpy(out + op, in + ip, std::min(length, pictureSize - op));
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
        if (count * elementSize > pictureSize - op) count = (pictureSize - op) / elementSize;
        if (count > 0) {
            std::uint8_t* dst = out + op;
            const std::size_t length = count * elementSize;
            std::memcpy(dst, element, elementSize);
            CopyMatch(dst + elementSize, elementSize, length - elementSize, pictureSize - op >= length + 16);
            op += length;
        }
    }
    return true;
}

void DecodeDeltaStage(std::uint8_t* pixels, std::size_t size) {
    std::size_t p = 0;
#if defined(__SSE2__)
    // Four pixels at a time: a prefix sum within the vector, then the
    // previous vector's last pixel added to all four.
    __m128i carry = _mm_setzero_si128();
    for (; p + 16 <= size; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + p));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
        v = _mm_add_epi8(v, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + p), v);
        carry = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
    }
#endif
    // The four channels run side by side in one 32-bit word, added byte by
    // byte without carries between them.
    std::uint32_t running = 0;
    if (p >= 4) std::memcpy(&running, pixels + p - 4, 4);
    for (; p + 4 <= size; p += 4) {
        std::uint32_t value;
        std::memcpy(&value, pixels + p, 4);
        const std::uint32_t low = (running & 0x7F7F7F7Fu) + (value & 0x7F7F7F7Fu);
        running = low ^ ((running ^ value) & 0x80808080u);
        std::memcpy(pixels + p, &running, 4);
    }
    // A tail shorter than a pixel (not produced by 4-byte pixels) keeps the
    // byte-wise rule.
    for (; p < size; ++p) {
        const std::uint8_t prev = p >= 4 ? pixels[p - 4] : 0;
        pixels[p] = static_cast<std::uint8_t>(pixels[p] + prev);
    }
}

namespace {

// Checks the header against the member; the reason when it fails, else null.
const char* CheckMember(const std::uint8_t* member, std::size_t memberSize, CompressedImageHeader& header) {
    if (memberSize < static_cast<std::size_t>(kCompressedImageHeaderSize)) return "shorter than its header";
    ParseCompressedImageHeader(member, header);
    if (header.bpp != 4) return "not 4 bytes a pixel";
    if (header.width == 0 || header.height == 0 || header.width > kCompressedImageMaxSide ||
        header.height > kCompressedImageMaxSide)
        return "picture size out of range";
    if (header.payloadSize > memberSize - kCompressedImageHeaderSize) return "payload runs past the member";
    const std::size_t pictureSize = std::size_t{header.width} * header.height * 4;
    // The run-length stage reads at most three bytes per picture byte (a run
    // of one 1-byte element), and its last literal at most 127 bytes past the
    // picture; longer run-length data could never be read to its end, so
    // refusing it bounds the memory a member can ask for.
    if ((header.flags & kCompressedRunLengthFlag) && header.lzOutputSize > 3 * pictureSize + 128)
        return "run-length data too large";
    // No stage can expand its input beyond a fixed ratio (an LZ token of
    // three bytes gives at most 4096, a run of 2 + 4 bytes at most 32768), so
    // a picture larger than its data could give is refused before anything
    // is allocated for it.
    const std::size_t lzLimit = std::size_t{header.payloadSize} * 1366 + 4096;
    if (!(header.flags & kCompressedRunLengthFlag)) {
        if (pictureSize > lzLimit) return "picture larger than its data can give";
    } else if (header.lzOutputSize > lzLimit ||
               pictureSize > std::size_t{header.lzOutputSize} * 5462 + 32768) {
        return "picture larger than its data can give";
    }
    return nullptr;
}

// Runs the stages into picture (width x height x 4 bytes); the reason when
// the data is bad, else null.
const char* DecodeStages(const std::uint8_t* member, const CompressedImageHeader& header, std::uint8_t* picture) {
    const std::size_t pictureSize = std::size_t{header.width} * header.height * 4;
    const std::uint8_t* payload = member + kCompressedImageHeaderSize;
    if (!(header.flags & kCompressedRunLengthFlag)) {
        if (!DecodeLzStage(payload, header.payloadSize, picture, pictureSize, kLzSpareFinal)) return "bad LZ data";
    } else {
        std::vector<std::uint8_t> runs(header.lzOutputSize);
        if (!DecodeLzStage(payload, header.payloadSize, runs.data(), runs.size(), kLzSpareBeforeRuns))
            return "bad LZ data";
        if (!DecodeRunLengthStage(runs.data(), runs.size(), picture, pictureSize)) return "bad run-length data";
    }
    if (header.flags & kCompressedDeltaFlag) DecodeDeltaStage(picture, pictureSize);
    return nullptr;
}

void ReportDamage(std::string_view name, const char* why) {
    std::string text = "picture ";
    text += name;
    text += " is damaged: ";
    text += why;
    ReportScriptMessage(kPlainMessage, text);
}

}  // namespace

int DecodeCompressedImagePixels(const std::uint8_t* member, std::size_t memberSize, CompressedImagePixels& out,
                                std::string* error) {
    out = CompressedImagePixels{};
    CompressedImageHeader header;
    const char* why = CheckMember(member, memberSize, header);
    if (!why) {
        out.bytes.resize(std::size_t{header.width} * header.height * 4);
        why = DecodeStages(member, header, out.bytes.data());
    }
    if (why) {
        if (error) *error = why;
        out = CompressedImagePixels{};
        return -1;
    }
    out.width = header.width;
    out.height = header.height;
    return 0;
}

int DecodeCompressedImage(const std::uint8_t* member, std::size_t memberSize, std::string_view name) {
    CompressedImageHeader header;
    if (const char* why = CheckMember(member, memberSize, header)) {
        ReportDamage(name, why);
        return -1;
    }
    const int image = kit::CreateArgbSoftImage(header.width, header.height);
    if (image < 0) return -1;
    const kit::SoftImageView view = kit::GetSoftImageView(image);
    const std::size_t rowBytes = std::size_t{header.width} * 4;
    const char* why = nullptr;
    if (view.bytes && static_cast<std::size_t>(view.pitch) == rowBytes) {
        // Rows without gaps: the stages write straight into the image.
        why = DecodeStages(member, header, view.bytes);
    } else {
        CompressedImagePixels pixels;
        std::string error;
        if (DecodeCompressedImagePixels(member, memberSize, pixels, &error) == 0 && view.bytes) {
            for (int y = 0; y < header.height; ++y)
                std::memcpy(view.bytes + std::size_t(y) * view.pitch, pixels.bytes.data() + y * rowBytes, rowBytes);
        } else {
            why = "bad data";
        }
    }
    if (why) {
        ReportDamage(name, why);
        kit::DeleteSoftImageHandle(image);
        return -1;
    }
    return image;
}

}  // namespace tsuzuri
