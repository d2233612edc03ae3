#include "kit/image_decode.h"

namespace kit {

namespace {
MovieGraphLoader g_movieLoader = nullptr;
}

int LoadImageFileToSoftImage(std::string_view) { return -1; }
int LoadImageFileToGraph(std::string_view path, int flags) {
    return g_movieLoader ? g_movieLoader(path, flags) : -1;
}
int DecodeImageToSoftImage(const std::uint8_t*, std::size_t) { return -1; }
void SetMovieGraphLoader(MovieGraphLoader loader) { g_movieLoader = loader; }

}  // namespace kit
