#include "presentation/wady_music.h"

namespace tsuzuri {

int OpenWadyStream(std::string_view archivePath, std::int64_t offset) { return -1; }

}  // namespace tsuzuri
