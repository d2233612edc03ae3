/*
 * Text helpers for Shift-JIS byte strings, conversion between CP932 and UTF-8, and joining or
 * splitting kana sound marks. The search, split and case helpers step through text with
 * NextSjisChar and SjisCharLength, so they only test or change single-byte characters and never
 * treat the second byte of a two-byte character as ASCII. Conversion goes through iconv in
 * Convert: strict callers fail on any bad input, and lossy callers step over one bad character at
 * a time. The kana functions check the UTF-8, decode it to code points, rewrite those through a
 * table built once, and encode the result back.
 */
#include "kit/sjis.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <mutex>

namespace kit {

std::size_t SjisCharLength(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    // A lead byte in the last position counts as one byte, so a cut-off pair never reads past the
    // end.
    if (IsSjisLeadByte(static_cast<std::uint8_t>(text[pos])) && pos + 1 < text.size()) return 2;
    return 1;
}

std::size_t CountSjisChars(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i = NextSjisChar(text, i)) ++n;
    return n;
}

std::size_t FindSjis(std::string_view text, std::string_view needle, std::size_t from) {
    // An empty needle is found at from itself, but only when from is at most the text's length.
    if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
    std::size_t i = 0;
    while (i < from && i < text.size()) i = NextSjisChar(text, i);
    for (; i < text.size(); i = NextSjisChar(text, i)) {
        // compare clamps the length at the end of the text, so a needle longer than the rest of
        // the text simply does not match.
        if (text.compare(i, needle.size(), needle) == 0) return i;
    }
    return std::string_view::npos;
}

std::size_t FindSjisChar(std::string_view text, char c, std::size_t from) {
    return FindSjis(text, std::string_view(&c, 1), from);
}

std::size_t FindLastSjisCharOf(std::string_view text, std::string_view chars) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); i = NextSjisChar(text, i)) {
        // Only one-byte characters are tested, so a trail byte equal to one of chars is passed
        // over; the result is the last match's start, or npos when there is none.
        if (SjisCharLength(text, i) == 1 && chars.find(text[i]) != std::string_view::npos) found = i;
    }
    return found;
}

std::vector<std::string> SplitSjis(std::string_view text, std::string_view separators) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); i = NextSjisChar(text, i)) {
        // The result always has at least one part: "a,,b" split on "," gives "a", "" and "b", and
        // empty text gives a single empty part.
        if (SjisCharLength(text, i) == 1 && separators.find(text[i]) != std::string_view::npos) {
            parts.emplace_back(text.substr(start, i - start));
            // The separator is one byte, so the next part starts right after it.
            start = i + 1;
        }
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

void UpperSjisInPlace(std::string& text) {
    for (std::size_t i = 0; i < text.size(); i = NextSjisChar(text, i)) {
        // 32 is the ASCII distance from 'a' to 'A'; a trail byte in the a to z range is not folded
        // because it never passes the length test.
        if (SjisCharLength(text, i) == 1 && text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
    }
}

std::string UpperSjis(std::string_view text) {
    std::string s(text);
    UpperSjisInPlace(s);
    return s;
}

int CompareSjisNoCase(std::string_view a, std::string_view b) {
    // Walk both by character; only single-byte letters fold.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        std::size_t la = SjisCharLength(a, i), lb = SjisCharLength(b, j);
        // Compares byte by byte over the longer of the two characters. A missing byte counts as
        // -1, so when the earlier bytes agree, a one-byte character ranks below a two-byte one.
        for (std::size_t k = 0; k < la || k < lb; ++k) {
            int ca = k < la ? static_cast<std::uint8_t>(a[i + k]) : -1;
            int cb = k < lb ? static_cast<std::uint8_t>(b[j + k]) : -1;
            if (la == 1 && ca >= 'a' && ca <= 'z') ca -= 32;
            if (lb == 1 && cb >= 'a' && cb <= 'z') cb -= 32;
            if (ca != cb) return ca < cb ? -1 : 1;
        }
        i += la;
        j += lb;
    }
    // After a common prefix, the longer text ranks higher.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

namespace {

// Converts with iconv; dropInvalid skips input that cannot be converted
// (one character at a time) instead of failing.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out, bool dropInvalid,
             bool utf8Input) {
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // E2BIG means this buffer filled up. Its bytes were already appended at 630, so the loop goes
    // on with the same buffer from wherever iconv stopped.
    std::string buf(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    bool ok = true;
    while (srcLeft > 0) {
        char* dst = buf.data();
        std::size_t dstLeft = buf.size();
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), buf.size() - dstLeft);
        if (r != static_cast<std::size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) continue;
        // Strict mode fails on any bad or cut-off sequence, and out is cleared at 659, so a caller
        // never sees a partial result.
        if (!dropInvalid) {
            ok = false;
            break;
        }
        // Skip one input character.
        std::size_t skip = 1;
        if (utf8Input) {
            auto b = static_cast<std::uint8_t>(*src);
            // The skip length comes from the UTF-8 lead byte; a stray continuation byte skips only
            // itself, and 647 keeps the skip within the input that is left.
            skip = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        } else if (IsSjisLeadByte(static_cast<std::uint8_t>(*src)) && srcLeft > 1) {
            skip = 2;
        }
        if (skip > srcLeft) skip = srcLeft;
        src += skip;
        srcLeft -= skip;
        // Only a dropped CP932 character leaves a "?" in the UTF-8 output; dropped UTF-8 input
        // leaves nothing.
        if (!utf8Input) out.push_back('?');
    }
    if (ok) {
        char* dst = buf.data();
        std::size_t dstLeft = buf.size();
        // A call with no input makes iconv write any closing shift sequence. It is made only on
        // success.
        iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf.data(), buf.size() - dstLeft);
    }
    iconv_close(cd);
    if (!ok) out.clear();
    return ok;
}

}  // namespace

bool Cp932ToUtf8(std::string_view sjis, std::string& out) { return Convert("UTF-8", "CP932", sjis, out, false, false); }

bool Utf8ToCp932(std::string_view utf8, std::string& out) { return Convert("CP932", "UTF-8", utf8, out, false, true); }

// Characters with no CP932 form are left out of the result.
std::string Utf8ToCp932Dropping(std::string_view utf8) {
    std::string out;
    Convert("CP932", "UTF-8", utf8, out, true, true);
    return out;
}

// Each CP932 character that cannot be converted shows as "?".
std::string Cp932ToUtf8Lossy(std::string_view sjis) {
    std::string out;
    Convert("UTF-8", "CP932", sjis, out, true, false);
    return out;
}

// Checks the byte structure and also rejects overlong forms, code points above 0x10FFFF and
// surrogates. For example, C0 80 decodes to 0, which is below the least value of 0x80, so it is
// rejected.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t point = 0;
        std::uint32_t least = 0;
        if ((b & 0xE0) == 0xC0) {
            length = 2, point = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3, point = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4, point = b & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<std::uint8_t>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            point = (point << 6) | (c & 0x3F);
        }
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

namespace {

constexpr char32_t kVoicedMark = 0x3099;
constexpr char32_t kSemiVoicedMark = 0x309A;

// A precomposed kana with its base and mark.
struct MarkedKana {
    char32_t composed;
    char32_t base;
    char32_t mark;
};

// Unicode's canonical compositions with the two marks: the k, s, t and h rows
// of hiragana and katakana (voiced one code point after the base, semi-voiced
// two), and the few that lie elsewhere.
const std::vector<MarkedKana>& MarkedKanaTable() {
    // Built once on first use: 2 × (20 + 5) row entries plus the 8 others. The katakana offset of
    // 0x60 moves each hiragana row entry to its katakana form, for example 0x304B to 0x30AB, whose
    // voiced form is 0x30AC.
    static const std::vector<MarkedKana> table = [] {
        std::vector<MarkedKana> t;
        constexpr char32_t kVoicedBases[] = {0x304B, 0x304D, 0x304F, 0x3051, 0x3053, 0x3055, 0x3057,
                                             0x3059, 0x305B, 0x305D, 0x305F, 0x3061, 0x3064, 0x3066,
                                             0x3068, 0x306F, 0x3072, 0x3075, 0x3078, 0x307B};
        constexpr char32_t kSemiVoicedBases[] = {0x306F, 0x3072, 0x3075, 0x3078, 0x307B};
        for (char32_t katakana : {char32_t{0}, char32_t{0x60}}) {
            for (char32_t base : kVoicedBases) t.push_back({base + katakana + 1, base + katakana, kVoicedMark});
            for (char32_t base : kSemiVoicedBases) t.push_back({base + katakana + 2, base + katakana, kSemiVoicedMark});
        }
        const MarkedKana others[] = {{0x3094, 0x3046, kVoicedMark}, {0x309E, 0x309D, kVoicedMark},
                                     {0x30F4, 0x30A6, kVoicedMark}, {0x30F7, 0x30EF, kVoicedMark},
                                     {0x30F8, 0x30F0, kVoicedMark}, {0x30F9, 0x30F1, kVoicedMark},
                                     {0x30FA, 0x30F2, kVoicedMark}, {0x30FE, 0x30FD, kVoicedMark}};
        t.insert(t.end(), std::begin(others), std::end(others));
        return t;
    }();
    return table;
}

// Does no checks, so it must only be given text that IsValidUtf8 accepted; the sequence length
// comes from the lead byte alone.
std::u32string DecodeValidUtf8(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<std::uint8_t>(utf8[i]);
        const std::size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        char32_t point = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
        out.push_back(point);
        i += length;
    }
    return out;
}

std::string EncodeUtf8(const std::u32string& points) {
    std::string out;
    for (char32_t p : points) {
        if (p < 0x80) {
            out += static_cast<char>(p);
        } else if (p < 0x800) {
            out += static_cast<char>(0xC0 | (p >> 6));
            out += static_cast<char>(0x80 | (p & 0x3F));
        } else if (p < 0x10000) {
            out += static_cast<char>(0xE0 | (p >> 12));
            out += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (p & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (p >> 18));
            out += static_cast<char>(0x80 | ((p >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((p >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (p & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::string ComposeKanaMarks(std::string_view utf8) {
    // Text that is not UTF-8 is not ours to change.
    if (!IsValidUtf8(utf8)) return std::string(utf8);
    std::u32string out;
    for (char32_t p : DecodeValidUtf8(utf8)) {
        // A mark joins only the code point just before it, and only when the table has that pair.
        // A mark at the start, or after a character with no such entry, is kept as it is. For
        // example, 0x304B followed by 0x3099 becomes 0x304C.
        if ((p == kVoicedMark || p == kSemiVoicedMark) && !out.empty()) {
            const auto& table = MarkedKanaTable();
            const auto found = std::find_if(table.begin(), table.end(), [&](const MarkedKana& k) {
                return k.base == out.back() && k.mark == p;
            });
            if (found != table.end()) {
                out.back() = found->composed;
                continue;
            }
        }
        out.push_back(p);
    }
    return EncodeUtf8(out);
}

std::string DecomposeKanaMarks(std::string_view utf8) {
    if (!IsValidUtf8(utf8)) return std::string(utf8);
    std::u32string out;
    for (char32_t p : DecodeValidUtf8(utf8)) {
        const auto& table = MarkedKanaTable();
        const auto found =
            std::find_if(table.begin(), table.end(), [p](const MarkedKana& k) { return k.composed == p; });
        if (found == table.end()) {
            out.push_back(p);
        } else {
            out.push_back(found->base);
            out.push_back(found->mark);
        }
    }
    return EncodeUtf8(out);
}

std::string Sj(std::string_view utf8Literal) {
    std::string out;
    // A literal with any character lacking a CP932 form gives an empty string.
    if (!Utf8ToCp932(utf8Literal, out)) out.clear();
    return out;
}

}  // namespace kit
