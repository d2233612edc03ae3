// Damaged save files against the checks a load makes before anything of the
// running game changes: the input becomes the start of a file of the size
// the game expects (thumbnails 0 x 0), so header strings and stored counters
// are reached whatever the input's length; a file of any other size must be
// refused. The system data image is built over the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/game_config.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "screens/save_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        tsuzuri::SetScriptMessagesQuiet(true);
        return true;
    }();
    (void)quiet;
    using namespace tsuzuri;
    GetGameConfig() = GameConfig{};
    std::vector<std::uint8_t> file(data, data + size);
    if (size > 0 && (data[0] & 1) != 0) {
        if (CheckSaveFileBytes(file) && size != static_cast<std::size_t>(kSaveFixedSize)) __builtin_trap();
    }
    file.resize(kSaveFixedSize, 0);
    CheckSaveFileBytes(file);

    file.resize(kSystemDataSize);
    const std::vector<std::uint8_t> image = BuildSystemDataImage(file, GetScriptVariables(), (size & 1) != 0);
    if (image.size() != static_cast<std::size_t>(kSystemDataSize)) __builtin_trap();
    return 0;
}
