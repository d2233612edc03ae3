// Arbitrary bytes as the lines of a set definition script (split at LF),
// expanded as sprites and as backgrounds, and drawn as debug text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_lines.h"
#include "core/script_message.h"
#include "data/set_definitions.h"
#include "screens/debug_font.h"
#include "kit/soft_image.h"
#include "script/set_definition_expansion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Runs once per process: script messages are silenced and every debug font cell byte is set to
    // 0x80, so drawing has font data to read.
    static const bool quiet = [] {
        tsuzuri::SetScriptMessagesQuiet(true);
        tsuzuri::GetDebugFont().cells.assign(
            static_cast<std::size_t>(tsuzuri::kDebugFontCellCount) * tsuzuri::kDebugFontCellBytes, 0x80);
        return true;
    }();
    (void)quiet;
    // Every input starts with a fixed "#RULE_SPR" line ahead of its own lines.
    std::vector<std::string> lines(1, "#RULE_SPR");
    std::string text(reinterpret_cast<const char*>(data), size);
    AppendFuzzLines(text, lines);
    tsuzuri::ExpandSetDefinitions(lines, tsuzuri::kSpriteSets);
    // The same lines are expanded a second time, as backgrounds.
    tsuzuri::ExpandSetDefinitions(lines, tsuzuri::kBackgroundSets);
    // Whatever the lines, the key table must stay within the limit; a larger one traps as a crash.
    if (tsuzuri::NameReplaceKeys.size() > static_cast<std::size_t>(tsuzuri::kSetDefinitionLimit)) __builtin_trap();
    // One picture is created once and drawn on by every input.
    static const int picture = kit::CreateArgbSoftImage(40, 20);
    // The size picks the numbers: size 73 gives x 3, y 3 and a last argument of 219, while size 0
    // gives x -20 and y -10, off the picture's edge.
    tsuzuri::DrawDebugText(text, static_cast<int>(size % 50) - 20, static_cast<int>(size % 30) - 10, picture,
                           0xFFFFFFFF, static_cast<int>(size) * 3);
    return 0;
}
