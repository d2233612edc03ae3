// Shift-JIS (code page 932) text helpers: every walk over engine text goes by
// character, because trail bytes include "[ \ ] ^ _ a-z" and a byte-wise scan
// would split characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Lead bytes of double-byte characters: 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsSjisLeadByte(std::uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Bytes taken by the character starting at pos: 2 for a lead byte with a byte
// after it, else 1 (a lone lead byte at the end is one byte). 0 at the end.
std::size_t SjisCharLength(std::string_view text, std::size_t pos);

// Position of the character after the one at pos (never past text.size()).
inline std::size_t NextSjisChar(std::string_view text, std::size_t pos) {
    return pos + SjisCharLength(text, pos);
}

// Number of characters in the text.
std::size_t CountSjisChars(std::string_view text);

// First occurrence of needle starting on a character boundary at or after
// from; npos when none.
std::size_t FindSjis(std::string_view text, std::string_view needle, std::size_t from = 0);
// First single-byte character c on a character boundary at or after from.
std::size_t FindSjisChar(std::string_view text, char c, std::size_t from = 0);
// Last single-byte character that is one of chars; npos when none.
std::size_t FindLastSjisCharOf(std::string_view text, std::string_view chars);

// Splits at every single-byte character listed in separators.
std::vector<std::string> SplitSjis(std::string_view text, std::string_view separators);

// Upper-cases single-byte a-z only, leaving double-byte characters whole.
std::string UpperSjis(std::string_view text);
void UpperSjisInPlace(std::string& text);

// Compares after UpperSjis, without allocating: <0, 0, >0.
int CompareSjisNoCase(std::string_view a, std::string_view b);
inline bool EqualsSjisNoCase(std::string_view a, std::string_view b) {
    return CompareSjisNoCase(a, b) == 0;
}

// Conversions through iconv "CP932". Both fail (return false, out cleared)
// on text that is not valid in the source encoding or has no equivalent.
bool Cp932ToUtf8(std::string_view sjis, std::string& out);
bool Utf8ToCp932(std::string_view utf8, std::string& out);
// As above, but characters that cannot be converted are dropped; used where
// the player types (IME) and a partial text is better than none.
std::string Utf8ToCp932Dropping(std::string_view utf8);
// For messages to the host (logs, standard error): invalid bytes become '?'.
std::string Cp932ToUtf8Lossy(std::string_view sjis);
// True when the bytes are well-formed UTF-8: no stray or missing
// continuation bytes, no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Kana written as a base kana followed by a combining voiced or semi-voiced
// sound mark (U+3099, U+309A), as some font names spell them, become the one
// precomposed kana that Unicode's composed form (NFC) writes: Shift-JIS has
// only the precomposed kana, and a mark left alone would convert to a
// spacing "゛" after the base. Everything else is returned unchanged.
std::string ComposeKanaMarks(std::string_view utf8);
// The reverse: every precomposed voiced or semi-voiced kana spelt as its base
// and the combining mark.
std::string DecomposeKanaMarks(std::string_view utf8);

// The engine's Japanese literals are written once, in UTF-8 in the source, and
// converted here. A literal that does not convert is a programming error,
// caught by the tests that use it; it yields the empty text at run time.
std::string Sj(std::string_view utf8Literal);

}  // namespace kit
