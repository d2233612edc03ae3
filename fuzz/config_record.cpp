// Feeds arbitrary bytes to the layout record's decoder: any file must decode
// to a usable configuration (a positive game size, regions with known kinds,
// every value within the table of ranges).
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/script_message.h"
#include "data/configuration_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = (tsuzuri::SetScriptMessagesQuiet(true), true);
    (void)quiet;
    tsuzuri::GameConfig c = tsuzuri::DecodeGameConfigRecord(std::span<const std::uint8_t>(data, size));
    if (c.gameWidth <= 0 || c.gameHeight <= 0 || c.gameWidth > tsuzuri::kMaxGameSide ||
        c.gameHeight > tsuzuri::kMaxGameSide) {
        __builtin_trap();
    }
    // The corrections leave nothing for a second pass to correct.
    tsuzuri::GameConfig again = c;
    if (!tsuzuri::CorrectConfigRanges(again).empty()) __builtin_trap();
    for (const auto& r : c.regionRects) {
        if (r.kind != 0 && r.kind != 1) __builtin_trap();
    }
    if (c.gameTitle.size() > 64 || c.defaultPlayerNames[3].size() > 16) __builtin_trap();
    tsuzuri::ClearRecentScriptMessages();
    return 0;
}
