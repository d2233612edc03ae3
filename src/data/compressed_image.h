// Compressed pictures (the members of picture archives): a 16-byte header
// and a payload that passes a byte-oriented LZ stage, an optional run-length
// stage and an optional per-channel delta stage, giving 32-bit B, G, R, A
// pixels row after row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

constexpr int kCompressedImageHeaderSize = 16;
constexpr std::uint8_t kCompressedRunLengthFlag = 0x40;  // the run-length stage follows the LZ stage
constexpr std::uint8_t kCompressedDeltaFlag = 0x80;      // the delta stage runs last

// Sides above this are refused, as the kit refuses such soft images.
constexpr int kCompressedImageMaxSide = 16384;

// Spare room behind each stage's output: a token may overshoot its stage's
// end by this much and the data still decodes.
constexpr std::size_t kLzSpareFinal = 4096;       // the LZ output is the picture
constexpr std::size_t kLzSpareBeforeRuns = 256;   // the run-length stage follows
constexpr std::size_t kRunLengthSpare = 256;

struct CompressedImageHeader {
    std::uint8_t flags = 0;
    std::uint8_t bpp = 4;
    std::uint32_t payloadSize = 0;   // LZ bytes after the header
    std::uint32_t lzOutputSize = 0;  // with the run-length flag: the run-length data's size
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

void ParseCompressedImageHeader(const std::uint8_t bytes[kCompressedImageHeaderSize], CompressedImageHeader& header);
void WriteCompressedImageHeader(const CompressedImageHeader& header, std::uint8_t out[kCompressedImageHeaderSize]);

// A decoded picture: width x height pixels of 4 bytes (B, G, R, A), rows
// without gaps.
struct CompressedImagePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

// Decodes a whole member. Checks the header (4 bytes a pixel, sides from 1 to
// kCompressedImageMaxSide), the payload against the member's size, and every
// token against its stage's buffers; 0 when done, -1 (error set when given)
// for bad data.
int DecodeCompressedImagePixels(const std::uint8_t* member, std::size_t memberSize, CompressedImagePixels& out,
                                std::string* error = nullptr);

// Decodes a member into a new ARGB soft image (the caller owns it); -1 for
// bad data (reported with the given name) or when the kit cannot create the
// image.
int DecodeCompressedImage(const std::uint8_t* member, std::size_t memberSize, std::string_view name = {});

// The stages on their own, for the encoder's checks and the tests.
// LZ: decodes into out (outputSize bytes); a token may run up to spare bytes
// past the end (those are dropped), further is a bad token and gives false.
bool DecodeLzStage(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outputSize,
                   std::size_t spare);
// Run-length: decodes in into out (pictureSize bytes).
bool DecodeRunLengthStage(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t pictureSize);
// Delta: adds each byte's running sum of its channel, in place.
void DecodeDeltaStage(std::uint8_t* pixels, std::size_t size);

}  // namespace tsuzuri
