// Fuzz input as the lines of a script: split at LF, every piece a line (an
// empty input is one empty line), appended until the list holds `limit`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline void AppendFuzzLines(std::string_view text, std::vector<std::string>& lines,
                            std::size_t limit = static_cast<std::size_t>(-1)) {
    std::size_t start = 0;
    while (start <= text.size() && lines.size() < limit) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}
