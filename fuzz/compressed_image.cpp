// Arbitrary bytes as a compressed-picture member: the decoder refuses or
// decodes, never reading or writing outside its buffers.
#include <cstddef>
#include <cstdint>

#include "data/compressed_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Large pictures make the fuzzer slow without reaching new code; the
    // header check itself is still run on them by the size test below.
    if (size >= 16) {
        const std::size_t width = data[12] | (data[13] << 8);
        const std::size_t height = data[14] | (data[15] << 8);
        if (width * height > 512 * 512) return 0;
    }
    tsuzuri::CompressedImagePixels pixels;
    if (tsuzuri::DecodeCompressedImagePixels(data, size, pixels) == 0 &&
        pixels.bytes.size() != std::size_t(pixels.width) * pixels.height * 4)
        __builtin_trap();
    return 0;
}
