/*
 * Turns picture bytes into pixels and stores them as soft images or graphs. Each loading path
 * reads a file whole through the file layer up to a size limit, picks a decoder from the first
 * bytes in Decode, and hands the result to the soft image store or the graph store. Loading into a
 * graph also routes movies to a replaceable movie loader: by extension, when the file cannot be
 * read, or when its content is of no known format. DecodeImageBytes and AddDecodedPicture split
 * decoding from storing, so decoding can run apart from the store.
 */
#include "kit/image_decode.h"

#include <new>
#include <string>

#include "kit/file_layer.h"
#include "kit/graph_store.h"
#include "kit/image_decode_formats.h"
#include "kit/movie.h"
#include "kit/soft_image_store.h"
#include "kit/system.h"

namespace kit {

namespace {

// The loader LoadImageFileToGraph hands movies to; SetMovieGraphLoader replaces it.
MovieGraphLoader g_movieLoader = OpenMovieGraph;

// Larger files are no pictures this engine shows.
constexpr std::int64_t kMaxPictureFileBytes = std::int64_t{512} << 20;

enum class PictureKind { None, Png, Jpeg, Tiff, Bmp };

// Checks only the leading signature bytes; each decoder checks the rest. Data shorter than a
// signature reads as None.
PictureKind Recognise(const std::uint8_t* d, std::size_t n) {
    if (n >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') return PictureKind::Png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return PictureKind::Jpeg;
    if (n >= 4 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) ||
                   (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42)))
        return PictureKind::Tiff;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return PictureKind::Bmp;
    return PictureKind::None;
}

// recognised tells the caller whether a failure came from an unknown format (false) or from a
// damaged file of a known one (true).
bool Decode(const std::uint8_t* data, std::size_t size, DecodedPicture& picture, std::string& error,
            bool& recognised) {
    recognised = true;
    switch (Recognise(data, size)) {
    case PictureKind::Png: return DecodePng(data, size, picture, error);
    case PictureKind::Jpeg: return DecodeJpeg(data, size, picture, error);
    case PictureKind::Tiff: return DecodeTiff(data, size, picture, error);
    case PictureKind::Bmp: return DecodeBmp(data, size, picture, error);
    case PictureKind::None: break;
    }
    recognised = false;
    error = "not a PNG, JPEG, TIFF or BMP picture";
    return false;
}

// Movies go to the movie loader by their extension, without being read
// whole first: a movie may be far larger than a picture. (Sniffing the
// content would open every picture twice.)
bool HasMovieExtension(std::string_view path) {
    // Only the text after the last dot counts, upper-cased in ASCII. "intro.ogv" gives OGV and
    // matches, "clip.mpg.png" gives PNG and does not, and a path without a dot never matches.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string ext(path.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext == "MPG" || ext == "MPEG" || ext == "OGV";
}

}  // namespace

bool IsDecodableSize(std::int64_t width, std::int64_t height, std::size_t dataSize) {
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
    // No codec here packs more than a few thousand pixels into one byte.
    return width * height <= static_cast<std::int64_t>(dataSize) * 4096;
}

bool AllocatePicture(DecodedPicture& picture, int width, int height) {
    try {
        // Every pixel starts as opaque black. When memory runs out, the vector is emptied and
        // width and height keep their old values.
        picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    } catch (const std::bad_alloc&) {
        picture.pixels.clear();
        return false;
    }
    picture.width = width;
    picture.height = height;
    return true;
}

bool DecodeImageBytes(const std::uint8_t* data, std::size_t size, DecodedPicture& out, std::string& error) {
    bool recognised;
    return Decode(data, size, out, error, recognised);
}

// The pixels are moved out, so picture holds none afterwards.
int AddDecodedPicture(DecodedPicture&& picture) {
    SoftImage image;
    image.format = picture.alpha ? SoftImageFormat::Argb : SoftImageFormat::Xrgb;
    image.width = picture.width;
    image.height = picture.height;
    image.pixels = std::move(picture.pixels);
    SetGreyPalette(image);
    return AddSoftImage(std::move(image));
}

void ReportUndecodedPicture(std::string_view path, const std::string& error) {
    std::string line = "picture ";
    line += path.empty() ? std::string("(memory)") : std::string(path);
    line += ": ";
    line += error;
    LogToStderr(line);
}

int DecodeImageToSoftImage(const std::uint8_t* data, std::size_t size) {
    // Null or empty data fails without a report.
    if (!data || size == 0) return -1;
    DecodedPicture picture;
    std::string error;
    bool recognised;
    if (!Decode(data, size, picture, error, recognised)) {
        // An empty path makes the report read "(memory)".
        ReportUndecodedPicture({}, error);
        return -1;
    }
    return AddDecodedPicture(std::move(picture));
}

bool ReadImageFile(std::string_view path, std::vector<std::uint8_t>& bytes) {
    return FileLayerReadAll(path, bytes, kMaxPictureFileBytes);
}

int LoadImageFileToSoftImage(std::string_view path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadImageFile(path, bytes)) return -1;
    DecodedPicture picture;
    std::string error;
    bool recognised;
    if (!Decode(bytes.data(), bytes.size(), picture, error, recognised)) {
        ReportUndecodedPicture(path, error);
        return -1;
    }
    return AddDecodedPicture(std::move(picture));
}

int LoadImageFileToGraph(std::string_view path, int flags) {
    // A movie extension skips reading the file at all.
    if (g_movieLoader && HasMovieExtension(path)) return g_movieLoader(path, flags);
    std::vector<std::uint8_t> bytes;
    // Fails when the file is missing or larger than 512 MiB.
    if (!FileLayerReadAll(path, bytes, kMaxPictureFileBytes)) {
        // Movies may be larger than any picture; the movie loader opens them itself.
        return g_movieLoader ? g_movieLoader(path, flags) : -1;
    }
    DecodedPicture picture;
    std::string error;
    bool recognised;
    if (!Decode(bytes.data(), bytes.size(), picture, error, recognised)) {
        // Only content of no known format goes to the movie loader; a damaged picture is reported,
        // not retried as a movie.
        if (!recognised && g_movieLoader) return g_movieLoader(path, flags);
        ReportUndecodedPicture(path, error);
        return -1;
    }
    // The graph takes only the size and pixels; the picture's alpha flag is not carried over.
    Graph g;
    g.width = picture.width;
    g.height = picture.height;
    g.pixels = std::move(picture.pixels);
    return AddGraph(std::move(g));
}

// Passing nullptr restores the kit's own player.
void SetMovieGraphLoader(MovieGraphLoader loader) { g_movieLoader = loader ? loader : OpenMovieGraph; }

}  // namespace kit
