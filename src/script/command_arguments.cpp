#include "script/command_arguments.h"

#include "kit/sjis.h"

namespace tsuzuri {

namespace {

std::string_view TrimLeadingBlanks(std::string_view text) {
    std::size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

bool IsSeparator(std::string_view text, std::size_t pos) {
    return kit::SjisCharLength(text, pos) == 1 && (text[pos] == ',' || text[pos] == ':');
}

// Finds argument n of the trimmed text: false when it is absent (the text
// ends before it begins), else its bounds. Walks by character, so a trail
// byte is never read as a separator.
bool FindArgument(std::string_view text, int n, std::string_view& argument) {
    std::size_t p = 0;
    while (n > 0) {
        if (p < text.size() && IsSeparator(text, p)) --n;
        p = kit::NextSjisChar(text, p);
        if (p >= text.size()) return false;
    }
    std::size_t end = p;
    while (end < text.size() && !IsSeparator(text, end)) end = kit::NextSjisChar(text, end);
    argument = text.substr(p, end - p);
    return true;
}

}  // namespace

std::string GetArgument(std::string_view text, int n) {
    std::string_view argument;
    if (!FindArgument(TrimLeadingBlanks(text), n, argument)) return {};
    return std::string(argument);
}

std::string GetArgumentOrEol(std::string_view text, int n) {
    if (text.empty()) return std::string(kEndOfLineMarker);
    std::string_view trimmed = TrimLeadingBlanks(text);
    if (trimmed.empty()) return {};  // blanks only: empty, not the end marker
    std::string_view argument;
    if (!FindArgument(trimmed, n, argument)) return std::string(kEndOfLineMarker);
    return std::string(argument);
}

std::int32_t GetArgumentNumber(std::string_view text, int n) {
    std::string_view argument;
    if (!FindArgument(TrimLeadingBlanks(text), n, argument)) return 0;
    return ParseNumber(argument);
}

std::int32_t ParseNumber(std::string_view source) {
    std::string upper = kit::UpperSjis(source);
    std::string_view text = TrimLeadingBlanks(upper);
    bool negative = false;
    bool hex = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '$') {
        hex = true;
        text.remove_prefix(1);
    }
    if (text.empty() || (!hex && !(text.front() >= '0' && text.front() <= '9'))) return 0;
    std::uint32_t base = hex ? 16 : 10;
    std::uint32_t value = 0;
    for (char c : text) {
        std::uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
        else if (hex && c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else break;
        value = value * base + digit;  // wraps at 32 bits
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::string ResolveLongPathName(std::string_view path) { return std::string(path); }

std::string ResolveLongFolderPath(std::string_view path) {
    // The path may come from a fixed-size buffer padded with NULs.
    return std::string(path.substr(0, path.find('\0')));
}

}  // namespace tsuzuri
