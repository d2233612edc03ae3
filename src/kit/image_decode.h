// Picture decoding into soft images: PNG, JPEG, TIFF and BMP, recognised by
// their first bytes. Files are read through the file layer, so a folder may
// be an archive. Damaged data, sizes above 16384 on a side or more memory
// than can be had give -1 and a report, never a partial picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// A new soft image: ARGB when the picture carries alpha, else XRGB. -1 when
// the file is missing or cannot be decoded.
int LoadImageFileToSoftImage(std::string_view path);
// The same decoded straight into a graph. A movie, or a file that is no
// picture, is handed to the movie loader. flags is reserved (0).
int LoadImageFileToGraph(std::string_view path, int flags);
// Decodes bytes in memory.
int DecodeImageToSoftImage(const std::uint8_t* data, std::size_t size);

// Reads a picture file whole through the file layer, as
// LoadImageFileToSoftImage does; false when it is missing or too large.
bool ReadImageFile(std::string_view path, std::vector<std::uint8_t>& bytes);
// A picture decoded apart from the soft image store, so that several can be
// decoded at once on worker threads: 32-bit pixels, B, G, R, A in memory.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    bool alpha = false;  // false: every alpha byte is 255
    std::vector<std::uint32_t> pixels;
};
// Touches nothing shared, so any thread may call it. False, with the reason
// in error, for data that is no picture or is damaged.
bool DecodeImageBytes(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error);
// On the main thread: a new soft image holding the pixels (ARGB when the
// picture carries alpha, else XRGB), as LoadImageFileToSoftImage gives it.
int AddDecodedPicture(DecodedPicture&& picture);
// The report LoadImageFileToSoftImage makes for a file that did not decode.
void ReportUndecodedPicture(std::string_view path, const std::string& error);

// How a movie file becomes a graph: the kit's own player (kit/movie.h)
// unless another is set; nullptr puts the kit's own back.
using MovieGraphLoader = int (*)(std::string_view path, int flags);
void SetMovieGraphLoader(MovieGraphLoader loader);

}  // namespace kit
