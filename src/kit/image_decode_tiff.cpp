// TIFF through libtiff, read from memory with client procedures and quiet
// error handlers; libtiff turns every layout into RGBA for us.
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/image_decode_formats.h"

namespace kit {

namespace {

// This is passed to libtiff as the client handle and also as the handlers' user data; error points
// at DecodeTiff's local string.
struct TiffSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
    std::string* error;
};

// Reads near the end come back short instead of failing. For example, at position 90 of 100 bytes
// a 20-byte request copies 10 and returns 10.
tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t length) {
    auto* src = static_cast<TiffSource*>(h);
    if (length <= 0) return 0;
    // SeekProc clamps the position to size, so left never underflows.
    const std::size_t left = src->size - src->position;
    const std::size_t n = static_cast<std::size_t>(length) < left ? static_cast<std::size_t>(length) : left;
    std::memcpy(buffer, src->data + src->position, n);
    src->position += n;
    return static_cast<tmsize_t>(n);
}

// The file is opened read-only, so a write is refused.
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

// An unsigned offset that wrapped from a negative relative seek becomes negative again through the
// signed cast.
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
    auto* src = static_cast<TiffSource*>(h);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<std::int64_t>(src->position);
    else if (whence == SEEK_END) base = static_cast<std::int64_t>(src->size);
    const std::int64_t target = base + static_cast<std::int64_t>(offset);
    // Positions past the end are allowed (reads there give nothing).
    if (target < 0) return static_cast<toff_t>(-1);
    // The cursor is clamped but the requested target is returned. For example, seeking to 150 in
    // 100 bytes returns 150, leaves the cursor at 100, and later reads give 0 bytes.
    src->position = static_cast<std::size_t>(target) > src->size ? src->size : static_cast<std::size_t>(target);
    return static_cast<toff_t>(target);
}

// The bytes belong to the caller, so closing frees nothing.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<TiffSource*>(h)->size; }
// Returning 0 declines mapping, so every read goes through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto* src = static_cast<TiffSource*>(user);
    // Only the first error is kept, because later ones usually follow from it.
    if (src->error && src->error->empty()) {
        // vsnprintf cuts longer messages to fit 255 characters.
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        *src->error = text;
    }
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

bool DecodeTiff(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error) {
    std::string libraryError;
    TiffSource src{data, size, 0, &libraryError};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        error = "out of memory";
        return false;
    }
    // No single allocation inside libtiff may exceed 256 MiB.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 256 << 20);
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &src);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &src);
    // "m": no memory mapping, the procedures above read the bytes.
    TIFF* tif = TIFFClientOpenExt("picture", "rm", &src, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                  MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tif) {
        error = libraryError.empty() ? "damaged TIFF" : libraryError;
        return false;
    }
    std::uint32_t width = 0, height = 0;
    std::uint16_t extra = 0;
    std::uint16_t* extraTypes = nullptr;
    // Both dimensions are required; without either there is nothing to allocate.
    bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1;
    if (!ok) {
        error = "no picture size";
    } else if (!IsDecodableSize(width, height, size)) {
        error = "size " + std::to_string(width) + "x" + std::to_string(height) + " refused";
        ok = false;
    } else if (!AllocatePicture(out, static_cast<int>(width), static_cast<int>(height))) {
        error = "out of memory";
        ok = false;
    }
    if (ok) {
        // Any extra sample counts as alpha, whatever its declared type.
        const bool hasAlpha = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes) == 1 && extra > 0;
        // The raster comes as 0xAABBGGRR words; ours are 0xAARRGGBB.
        ok = TIFFReadRGBAImageOriented(tif, width, height, out.pixels.data(), ORIENTATION_TOPLEFT, 1) == 1;
        if (ok) {
            // Byte 0 (R) and byte 2 (B) swap places. For example, 0x11223344 (A 11, B 22, G 33, R
            // 44) becomes 0x11443322.
            for (std::uint32_t& p : out.pixels)
                p = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
            out.alpha = hasAlpha;
            if (!hasAlpha) {
                // Without alpha, the top byte is forced to opaque.
                for (std::uint32_t& p : out.pixels) p |= 0xFF000000u;
            } else {
                // libtiff hands alpha pictures over premultiplied; ours are not.
                for (std::uint32_t& p : out.pixels) {
                    const std::uint32_t a = p >> 24;
                    // Zero alpha would divide by zero, and 255 leaves the colour unchanged, so
                    // both are skipped.
                    if (a == 0 || a == 255) continue;
                    std::uint32_t c[3] = {p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF};
                    // The division is rounded and clamped to 255. For example, a=128 and v=64 give
                    // (16320+64)/128 = 128.
                    for (std::uint32_t& v : c) v = std::min<std::uint32_t>(255, (v * 255 + a / 2) / a);
                    p = (a << 24) | (c[2] << 16) | (c[1] << 8) | c[0];
                }
            }
        } else {
            error = libraryError.empty() ? "damaged TIFF" : libraryError;
        }
    }
    // The handle is closed on every path after a successful open.
    TIFFClose(tif);
    // On failure, any allocated pixels are dropped so the caller sees an empty picture.
    if (!ok) out.pixels.clear();
    return ok;
}

}  // namespace kit
