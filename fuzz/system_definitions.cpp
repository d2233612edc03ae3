// The first byte turns slot-volume mode on (odd) or off; the bytes after it
// are the lines of "_sys_mes" and "_system" (split at LF). Every table index
// the reader leaves behind must stay inside its table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_lines.h"
#include "core/game_config.h"
#include "core/script_message.h"
#include "presentation/font_atlas.h"
#include "presentation/interface_parts.h"
#include "presentation/sound_channels.h"
#include "screens/system_definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        tsuzuri::SetScriptMessagesQuiet(true);
        return true;
    }();
    (void)quiet;
    using namespace tsuzuri;
    GetGameConfig() = GameConfig{};
    if (size == 0) return 0;
    GetGameConfig().cells[kCellSoundSlotMode] = (data[0] & 1) != 0;
    std::vector<std::string> lines;
    AppendFuzzLines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), lines);
    ReadSystemDefinitions(lines, lines);

    const SystemLayout& layout = GetSystemLayout();
    if (layout.textSpeedCount < 0 || layout.textSpeedCount > kSpeedEntryCount) __builtin_trap();
    if (layout.autoSpeedCount < 0 || layout.autoSpeedCount > kSpeedEntryCount) __builtin_trap();
    for (int slot : layout.categorySlot)
        if (slot < 0 || slot >= kSoundSlotCount) __builtin_trap();
    for (int follow : layout.fltFollow)
        if (follow < 0 || follow >= kVoiceFilterCount) __builtin_trap();
    const GaijiTable& gaiji = GetGaijiTable();
    if (gaiji.text.size() % 2 != 0 || gaiji.text.size() > 2u * kGaijiCount || gaiji.images.size() * 2 != gaiji.text.size())
        __builtin_trap();
    (void)SpeedFromTable(GetAutoSpeedTable(), static_cast<std::int32_t>(size) - 3);
    return 0;
}
