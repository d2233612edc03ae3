// Picture decoding into soft images: PNG, JPEG, TIFF and BMP, recognised by
// their first bytes. Files are read through the file layer, so a folder may
// be an archive. Damaged data, sizes above 16384 on a side or more memory
// than can be had give -1 and a report, never a partial picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kit {

// A new soft image: ARGB when the picture carries alpha, else XRGB. -1 when
// the file is missing or cannot be decoded.
int LoadImageFileToSoftImage(std::string_view path);
// The same decoded straight into a graph. A movie, or a file that is no
// picture, is handed to the movie loader. flags is reserved (0).
int LoadImageFileToGraph(std::string_view path, int flags);
// Decodes bytes in memory.
int DecodeImageToSoftImage(const std::uint8_t* data, std::size_t size);

// How a movie file becomes a graph: the kit's own player (kit/movie.h)
// unless another is set; nullptr puts the kit's own back.
using MovieGraphLoader = int (*)(std::string_view path, int flags);
void SetMovieGraphLoader(MovieGraphLoader loader);

}  // namespace kit
