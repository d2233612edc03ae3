/*
 * Encodes ARGB pixel rows as PNG bytes with libpng's simplified API; the file form writes those
 * bytes to a temporary name beside the target and renames it over the target only when the write,
 * flush and close all succeed.
 */
#include "kit/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace kit {

bool EncodeArgbPixelsAsPng(const std::uint32_t* pixels, int width, int height, int pitchInPixels,
                           std::vector<std::uint8_t>& out) {
    out.clear();
    // The pitch must cover the width; rows are pitchInPixels * 4 bytes apart, so padding pixels at
    // each row's end are skipped.
    if (!pixels || width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        pitchInPixels < width)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    // B, G, R, A in memory is exactly the words 0xAARRGGBB on a little-endian host.
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    const png_int_32 stride = pitchInPixels * 4;
    // The first call, given no buffer, only sets size to the bytes needed; the second writes into
    // out.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, stride, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, stride, nullptr)) {
        png_image_free(&image);
        out.clear();
        return false;
    }
    // On success size holds the length actually written, which may be less than the estimate.
    out.resize(size);
    return true;
}

bool SaveArgbPixelsAsPng(const std::string& hostPath, const std::uint32_t* pixels, int width,
                         int height, int pitchInPixels) {
    std::vector<std::uint8_t> bytes;
    if (hostPath.empty() || !EncodeArgbPixelsAsPng(pixels, width, height, pitchInPixels, bytes))
        return false;
    // The process id in the name keeps two processes saving the same path from sharing one
    // temporary file, e.g. "shot.png.tmp1234".
    const std::string temp = hostPath + ".tmp" + std::to_string(getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Flush and close run even after a failed write, because ok stands to the right of &&.
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), hostPath.c_str()) == 0;
    // A failed rename also removes the temporary file.
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace kit
