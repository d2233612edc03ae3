// Soft images: pictures in memory that the engine builds, decodes into and
// reads back. 32-bit images hold B, G, R, A bytes per pixel (0xAARRGGBB as a
// little-endian word), not premultiplied; XRGB images are the same with
// A = 255; 8-bit images hold palette indexes (grey by default, for rule
// masks). Rows are packed: the pitch is the width.
#pragma once

#include <cstdint>

namespace kit {

enum class SoftImageFormat { Argb, Xrgb, Palette8 };

// Largest side the kit accepts for any picture.
inline constexpr int kMaxPictureSide = 16384;

// New images are cleared to 0 (transparent black; XRGB to opaque black;
// 8-bit to index 0). -1 when the size is not 1..16384 on each side or the
// memory cannot be had.
int CreateArgbSoftImage(int width, int height);
int CreateXrgbSoftImage(int width, int height);
int CreatePaletteSoftImage(int width, int height);

int DeleteSoftImageHandle(int image);
void DeleteAllSoftImages();

// 0 with the size written, -1 for a bad handle (outputs untouched).
int GetSoftImageDimensions(int image, int* width, int* height);
// -1 for a bad handle.
int GetSoftImageFormat(int image, SoftImageFormat* format);
// An XRGB image becomes one with alpha where it stands: its pixels (A = 255
// each) are what a transfer into a new 32-bit image would give, without a
// second copy of the picture. 0 also for an image with alpha already; -1 for
// a bad handle or an 8-bit image.
int MakeSoftImageArgb(int image);

// Every pixel becomes colour (0xAARRGGBB); XRGB images keep A = 255, 8-bit
// images take the blue byte as the index.
int FillSoftImageColor(int image, std::uint32_t colour);

// Pixel access. The row pointers are null for a bad handle, a row outside
// the image or the wrong pixel size. They stay valid until the image is
// deleted.
struct SoftImageView {
    std::uint8_t* bytes = nullptr;  // first row
    int width = 0;
    int height = 0;
    int pitch = 0;          // bytes from one row to the next
    int bytesPerPixel = 0;  // 4, or 1 for 8-bit images
};
SoftImageView GetSoftImageView(int image);
std::uint32_t* GetSoftImageRow(int image, int y);   // 32-bit images
std::uint8_t* GetSoftImageRow8(int image, int y);   // 8-bit images

// Palette of an 8-bit image: colour 0xAARRGGBB at index 0..255.
int SetSoftImagePaletteEntry(int image, int index, std::uint32_t colour);
std::uint32_t GetSoftImagePaletteEntry(int image, int index);  // 0 when bad

// Copies the source rectangle (sx, sy, width, height) to (dx, dy) of the
// destination, pixel for pixel, clipped to both images. 8-bit to 32-bit goes
// through the palette; 32-bit to 8-bit takes the blue byte; into an XRGB
// image the alpha becomes 255. Source and destination may be the same
// image. -1 for a bad handle, else 0 (also when nothing is left to copy).
int TransferSoftImageRect(int destination, int dx, int dy, int source, int sx, int sy, int width,
                          int height);

}  // namespace kit
