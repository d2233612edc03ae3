// Argument helpers every definition reader and the command compiler share:
// arguments of a Shift-JIS text are separated by "," or ":".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tsuzuri {

// The end marker GetArgumentOrEol returns for an absent argument.
inline constexpr std::string_view kEndOfLineMarker = "_EOL_";

// Argument n (0-based) after leading blanks and TABs are removed; "" when the
// text is empty or has no argument n.
std::string GetArgument(std::string_view text, int n);

// As GetArgument, but an empty text or an absent argument (an empty last
// argument after a trailing separator included) gives "_EOL_".
std::string GetArgumentOrEol(std::string_view text, int n);

// Argument n read by ParseNumber; 0 when absent.
std::int32_t GetArgumentNumber(std::string_view text, int n);

// Leading blanks and TABs, then an optional "-", then an optional "$" for
// hexadecimal; digits up to the first other character, wrapping at 32 bits.
// No digit reads 0.
std::int32_t ParseNumber(std::string_view text);

// Short (8.3) names do not exist on this platform, so both give the path
// as it stands (the folder path cut at its first NUL byte).
std::string ResolveLongPathName(std::string_view path);
std::string ResolveLongFolderPath(std::string_view path);

}  // namespace tsuzuri
