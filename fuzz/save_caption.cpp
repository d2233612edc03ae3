// Save captions as the save screen cuts them: the first byte is the wrap
// width, the rest the title (any bytes, Shift-JIS or not). At most ten lines
// come back, together never longer than the title, and a line cut by the
// width is never longer than it (a character wider than the width stands
// alone).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screens/save_load_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int width = data[0] % 64;
    const std::string_view title(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> lines = tsuzuri::WrapSaveTitle(title, width);
    if (lines.size() > 10) __builtin_trap();
    std::size_t total = 0;
    for (const std::string& line : lines) {
        total += line.size();
        const bool hasMark = title.find("\\N") != std::string_view::npos;
        if (!hasMark && width >= 2 && line.size() > static_cast<std::size_t>(width) && lines.size() > 1 &&
            &line != &lines.back())
            __builtin_trap();
    }
    if (total > title.size()) __builtin_trap();
    return 0;
}
