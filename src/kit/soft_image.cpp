/*
 * Keeps soft images in one handle table and answers every call by looking the handle up again,
 * returning -1, 0 or null when it is gone. Creation checks the size, clears the one pixel store
 * its format uses and gives every image a grey palette. Readers get either a whole-image view or
 * one packed row, and the rectangle transfer clips against both images before converting between
 * the 32-bit and 8-bit stores.
 */
#include "kit/soft_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kit/handles.h"
#include "kit/soft_image_store.h"

namespace kit {

namespace {

// A function-local static, so the table exists on first use; the create, find, add, delete and
// clear calls all share this one instance.
HandleTable<SoftImage>& Images() {
    static HandleTable<SoftImage> table;
    return table;
}

// Only the vector for the chosen format is filled; the other stays empty, which is why the row
// getters reject the wrong pixel size. A failed allocation turns into -1 instead of an escaping
// std::bad_alloc.
int CreateSoftImage(SoftImageFormat format, int width, int height) {
    if (!IsPictureSizeAllowed(width, height)) return -1;
    SoftImage image;
    image.format = format;
    image.width = width;
    image.height = height;
    // Both sides are widened before multiplying; for example 640 x 480 gives 307200 entries, one
    // per pixel, in whichever vector the format uses.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        if (format == SoftImageFormat::Palette8) {
            image.indexes.assign(count, 0);
        } else {
            // XRGB starts at 0xFF000000 (opaque black) so its alpha is 255 from the start; ARGB
            // starts fully transparent.
            image.pixels.assign(count, format == SoftImageFormat::Xrgb ? 0xFF000000u : 0u);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Set for 32-bit images too, so GetSoftImagePaletteEntry on any fresh image reads grey.
    SetGreyPalette(image);
    return AddSoftImage(std::move(image));
}

// The index is a uint8_t, so it always falls inside the 256-entry palette.
std::uint32_t PaletteColour(const SoftImage& image, std::uint8_t index) {
    return image.palette[index];
}

}  // namespace

void SetGreyPalette(SoftImage& image) {
    for (std::size_t i = 0; i < image.palette.size(); ++i)
        image.palette[i] = 0xFF000000u | static_cast<std::uint32_t>(i) * 0x010101u;
}

bool IsPictureSizeAllowed(int width, int height) {
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

SoftImage* FindSoftImage(int image) { return Images().Get(image); }

int AddSoftImage(SoftImage&& image) { return Images().Add(std::move(image)); }

int CreateArgbSoftImage(int width, int height) {
    return CreateSoftImage(SoftImageFormat::Argb, width, height);
}
int CreateXrgbSoftImage(int width, int height) {
    return CreateSoftImage(SoftImageFormat::Xrgb, width, height);
}
int CreatePaletteSoftImage(int width, int height) {
    return CreateSoftImage(SoftImageFormat::Palette8, width, height);
}

int DeleteSoftImageHandle(int image) { return Images().Remove(image) ? 0 : -1; }

void DeleteAllSoftImages() { Images().Clear(); }

int GetSoftImageDimensions(int image, int* width, int* height) {
    const SoftImage* s = FindSoftImage(image);
    if (!s) return -1;
    if (width) *width = s->width;
    if (height) *height = s->height;
    return 0;
}

int GetSoftImageFormat(int image, SoftImageFormat* format) {
    const SoftImage* s = FindSoftImage(image);
    if (!s) return -1;
    if (format) *format = s->format;
    return 0;
}

int MakeSoftImageArgb(int image) {
    SoftImage* s = FindSoftImage(image);
    // Only the format tag changes: XRGB pixels already hold A = 255, so no pixel is rewritten, and
    // an ARGB image passes through unchanged with 0.
    if (!s || s->format == SoftImageFormat::Palette8) return -1;
    s->format = SoftImageFormat::Argb;
    return 0;
}

int FillSoftImageColor(int image, std::uint32_t colour) {
    SoftImage* s = FindSoftImage(image);
    if (!s) return -1;
    switch (s->format) {
    case SoftImageFormat::Argb: std::fill(s->pixels.begin(), s->pixels.end(), colour); break;
    case SoftImageFormat::Xrgb:
        std::fill(s->pixels.begin(), s->pixels.end(), colour | 0xFF000000u);
        break;
    case SoftImageFormat::Palette8:
        // Only the low (blue) byte becomes the index, e.g. colour 0x00123456 fills with index
        // 0x56.
        std::fill(s->indexes.begin(), s->indexes.end(), static_cast<std::uint8_t>(colour & 0xFF));
        break;
    }
    return 0;
}

SoftImageView GetSoftImageView(int image) {
    SoftImage* s = FindSoftImage(image);
    // A bad handle yields the default view: bytes null, all sizes 0.
    if (!s) return {};
    SoftImageView v;
    v.width = s->width;
    v.height = s->height;
    if (s->format == SoftImageFormat::Palette8) {
        v.bytes = s->indexes.data();
        v.pitch = s->width;
        v.bytesPerPixel = 1;
    } else {
        v.bytes = reinterpret_cast<std::uint8_t*>(s->pixels.data());
        v.pitch = s->width * 4;
        v.bytesPerPixel = 4;
    }
    return v;
}

std::uint32_t* GetSoftImageRow(int image, int y) {
    SoftImage* s = FindSoftImage(image);
    if (!s || s->format == SoftImageFormat::Palette8 || y < 0 || y >= s->height) return nullptr;
    // Rows are packed, so row y starts y x width elements into the store.
    return s->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s->width);
}

std::uint8_t* GetSoftImageRow8(int image, int y) {
    SoftImage* s = FindSoftImage(image);
    if (!s || s->format != SoftImageFormat::Palette8 || y < 0 || y >= s->height) return nullptr;
    return s->indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s->width);
}

int SetSoftImagePaletteEntry(int image, int index, std::uint32_t colour) {
    SoftImage* s = FindSoftImage(image);
    // Checked against 0..255 because the palette is a fixed 256-entry array indexed without bounds
    // checks.
    if (!s || index < 0 || index > 255) return -1;
    s->palette[static_cast<std::size_t>(index)] = colour;
    return 0;
}

std::uint32_t GetSoftImagePaletteEntry(int image, int index) {
    const SoftImage* s = FindSoftImage(image);
    if (!s || index < 0 || index > 255) return 0;
    return s->palette[static_cast<std::size_t>(index)];
}

int TransferSoftImageRect(int destination, int dx, int dy, int source, int sx, int sy, int width,
                          int height) {
    SoftImage* d = FindSoftImage(destination);
    const SoftImage* s = FindSoftImage(source);
    if (!d || !s) return -1;
    // Clip in 64 bits so that absurd arguments cannot overflow.
    std::int64_t x0 = sx, y0 = sy, x1 = std::int64_t{sx} + width, y1 = std::int64_t{sy} + height;
    std::int64_t ox = dx, oy = dy;
    // A negative source origin moves the destination origin by the same amount, and the reverse;
    // e.g. sx = -3, dx = 10 gives x0 = 0, ox = 13.
    if (x0 < 0) { ox -= x0; x0 = 0; }
    if (y0 < 0) { oy -= y0; y0 = 0; }
    if (ox < 0) { x0 -= ox; ox = 0; }
    if (oy < 0) { y0 -= oy; oy = 0; }
    // The right edge is limited by the requested width, the source width and the room left in the
    // destination; e.g. source 100 wide, destination 50 wide, ox = 40, x0 = 0 gives x1 = 10, so 10
    // columns.
    x1 = std::min<std::int64_t>({x1, s->width, x0 + (d->width - ox)});
    y1 = std::min<std::int64_t>({y1, s->height, y0 + (d->height - oy)});
    // Also returns here for zero or negative width or height, which leave x1 at or before x0.
    if (x1 <= x0 || y1 <= y0) return 0;
    const int w = static_cast<int>(x1 - x0);
    const int h = static_cast<int>(y1 - y0);
    const bool srcWide = s->format != SoftImageFormat::Palette8;
    const bool dstWide = d->format != SoftImageFormat::Palette8;
    // Rows overlap only when copying within one image; walk them in the safe order.
    const bool same = d == s;
    // When the destination rows lie below the source rows in the same image, rows are walked
    // bottom up so each source row is read before it is overwritten; overlap within a row is left
    // to memmove.
    const bool backwards = same && oy > y0;
    for (int k = 0; k < h; ++k) {
        const int r = backwards ? h - 1 - k : k;
        const std::size_t srow = static_cast<std::size_t>(y0 + r) * static_cast<std::size_t>(s->width) +
                                 static_cast<std::size_t>(x0);
        const std::size_t drow = static_cast<std::size_t>(oy + r) * static_cast<std::size_t>(d->width) +
                                 static_cast<std::size_t>(ox);
        if (srcWide && dstWide) {
            std::uint32_t* out = d->pixels.data() + drow;
            std::memmove(out, s->pixels.data() + srow, static_cast<std::size_t>(w) * 4);
            // An XRGB source already holds A = 255, so alpha is forced only when the source is
            // ARGB.
            if (d->format == SoftImageFormat::Xrgb && s->format != SoftImageFormat::Xrgb)
                for (int i = 0; i < w; ++i) out[i] |= 0xFF000000u;
        } else if (!srcWide && dstWide) {
            std::uint32_t* out = d->pixels.data() + drow;
            const std::uint8_t* in = s->indexes.data() + srow;
            const std::uint32_t force = d->format == SoftImageFormat::Xrgb ? 0xFF000000u : 0u;
            // Into ARGB the palette entry's own alpha is kept; into XRGB it is forced to 255.
            for (int i = 0; i < w; ++i) out[i] = PaletteColour(*s, in[i]) | force;
        } else if (srcWide && !dstWide) {
            std::uint8_t* out = d->indexes.data() + drow;
            const std::uint32_t* in = s->pixels.data() + srow;
            // The low byte of 0xAARRGGBB, the blue channel, becomes the index.
            for (int i = 0; i < w; ++i) out[i] = static_cast<std::uint8_t>(in[i] & 0xFF);
        } else {
            std::uint8_t* out = d->indexes.data() + drow;
            const std::uint8_t* in = s->indexes.data() + srow;
            std::memmove(out, in, static_cast<std::size_t>(w));
        }
    }
    return 0;
}

}  // namespace kit
