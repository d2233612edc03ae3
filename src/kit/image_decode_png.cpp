// PNG through libpng. libpng reports errors by longjmp, so the two phases
// that may jump (header, rows) run in functions holding no C++ objects.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "kit/image_decode_formats.h"

namespace kit {

namespace {

// The same object is handed to libpng as both the read pointer and the error pointer, so
// ReadFromMemory and OnError reach one cursor and one message buffer, which DecodePng then
// reports.
struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
    char message[128];
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // The position only grows by a length that has passed this test, so it never exceeds size and
    // the subtraction cannot wrap; png_error jumps back to the setjmp in ReadHeader or ReadRows.
    if (length > src->size - src->position) png_error(png, "the data ends early");
    std::memcpy(out, src->data + src->position, length);
    src->position += length;
}

// This handler must not return to libpng, so it keeps the first text for DecodePng and jumps to
// the active setjmp.
void OnError(png_structp png, png_const_charp message) {
    auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(src->message, sizeof src->message, "%s", message ? message : "error");
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors fail the picture.
void OnWarning(png_structp, png_const_charp) {}

struct PngHeader {
    png_uint_32 width = 0, height = 0;
    bool alpha = false;
};

// Reads the header and sets the transforms to 8-bit B, G, R, A.
bool ReadHeader(png_structp png, png_infop info, PngHeader& header) {
    // After png_error, execution comes back here with a nonzero value, so any failure in the calls
    // below becomes a false return.
    if (setjmp(png_jmpbuf(png))) return false;
    // These sides match the 1..16384 bound of IsDecodableSize; each chunk allocation is capped at
    // 16 MiB.
    png_set_user_limits(png, 16384, 16384);
    png_set_chunk_malloc_max(png, 16u << 20);
    png_read_info(png, info);
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &header.width, &header.height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    // A palette or grey picture with a tRNS chunk counts as having alpha, because png_set_expand
    // turns tRNS into a real alpha channel.
    header.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);  // palette, low grey depths and tRNS
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Pictures without alpha get an opaque 0xFF byte after B, G, R, so every layout ends up as
    // four bytes per pixel.
    if (!header.alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // With this set, png_read_image runs every interlace pass into the same rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers step through the pixel array exactly width words apart, so a row must take
    // 4 bytes per pixel. For example, width 100 must give 400 bytes.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(header.width) * 4) png_error(png, "unexpected row layout");
    return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error) {
    // The message starts empty, so a failure that sets no text falls back to "damaged PNG".
    PngSource src{data, size, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, OnError, OnWarning);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    png_set_read_fn(png, &src, ReadFromMemory);
    PngHeader header;
    bool ok = ReadHeader(png, info, header);
    if (ok && !IsDecodableSize(header.width, header.height, size)) {
        std::snprintf(src.message, sizeof src.message, "size %ux%u refused", header.width, header.height);
        ok = false;
    }
    if (ok && !AllocatePicture(out, static_cast<int>(header.width), static_cast<int>(header.height))) {
        std::snprintf(src.message, sizeof src.message, "out of memory");
        ok = false;
    }
    // The row pointers live here, outside ReadRows, so the function that can be jumped out of
    // holds no C++ object. Each pointer addresses one row of out.pixels.
    std::vector<png_bytep> rows;
    if (ok) {
        rows.resize(header.height);
        for (png_uint_32 y = 0; y < header.height; ++y)
            rows[y] = reinterpret_cast<png_bytep>(out.pixels.data() + static_cast<std::size_t>(y) * header.width);
        ok = ReadRows(png, info, rows.data());
    }
    // This runs on both success and failure, once both structs exist.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        error = src.message[0] ? src.message : "damaged PNG";
        out.pixels.clear();
        return false;
    }
    out.alpha = header.alpha;
    return true;
}

}  // namespace kit
