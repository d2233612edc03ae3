// The own streaming player of WADY music. Only its stream-open entry exists
// so far; it does nothing until the sound layer is built.
#pragma once

#include <cstdint>
#include <string_view>

namespace tsuzuri {

// Opens the WADY stream at offset of the archive file and starts it; 0 when
// started. Empty for now: returns -1 and plays nothing.
int OpenWadyStream(std::string_view archivePath, std::int64_t offset);

}  // namespace tsuzuri
