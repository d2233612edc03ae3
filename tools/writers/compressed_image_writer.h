// The compressed-picture encoder: writes members that the engine's decoder
// reads, choosing per picture whether the delta and run-length stages pay,
// and parsing the LZ stage for the fewest bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tsuzuri::writers {

struct CompressedImageEncodeOptions {
    // -1: try the stage combinations and keep the smallest; otherwise the
    // flags to use (0, 0x40, 0x80 or 0xC0).
    int flags = -1;
    // Candidates followed per position in the match finder; more finds
    // longer matches, slower.
    int searchDepth = 64;
};

// Encodes width x height pixels of 4 bytes (B, G, R, A), rows pitch bytes
// apart, into a whole member (header and payload). Empty for sizes the
// format cannot hold (a side of 0 or above 65535).
std::vector<std::uint8_t> EncodeCompressedImage(const std::uint8_t* pixels, int width, int height,
                                                std::size_t pitch,
                                                const CompressedImageEncodeOptions& options = {});

// The stages on their own (the inverse of the decoder's stages).
// LZ: the token stream for data; stride is the distance of a row (a
// candidate match worth trying at every position), 0 for none.
std::vector<std::uint8_t> EncodeLzStage(const std::uint8_t* data, std::size_t size, std::size_t stride,
                                        int searchDepth = 64);
std::vector<std::uint8_t> EncodeRunLengthStage(const std::uint8_t* data, std::size_t size);
// Each byte minus the byte one pixel (4 bytes) before it.
std::vector<std::uint8_t> EncodeDeltaStage(const std::uint8_t* data, std::size_t size);

}  // namespace tsuzuri::writers
