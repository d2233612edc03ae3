/*
 * Converts between the readable "name = value" text and the fixed-size configuration record.
 * ParseConfigText splits each line with SplitLine and passes it to ApplyLine, which dispatches by
 * name to writers for texts, numbers, cells, regions, voice prefixes, choice variables or raw
 * bytes. All of them write through RecordText, so each byte remembers the line that set it, and
 * CheckConfigRecord uses those line numbers to place the decoder's findings. PrintConfigRecord
 * prints the named fields, then parses its own output and adds raw lines for every byte that still
 * differs. ForeignRecordKind names files that are plainly some other kind.
 */
#include "writers/config_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "core/game_config.h"
#include "data/configuration_record.h"
#include "kit/sjis.h"

namespace tsuzuri::tools {

namespace {

using Record = std::vector<std::uint8_t>;

// The record being written, with the line that last wrote each byte: the
// checks after the last line name the line that set a value.
struct RecordText {
    Record& bytes;
    std::vector<std::size_t>& lines;
    std::size_t line = 0;
    std::size_t size() const { return bytes.size(); }
    // Every write into the record passes through here, so lines[at] is the last line that set that
    // byte; 0 means no line did.
    void Set(std::size_t at, std::uint8_t value) {
        bytes[at] = value;
        lines[at] = line;
    }
};

// Carriage returns are trimmed too, so files with CRLF line ends parse.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits on spaces and tabs only and ignores quotes, so it suits names and numbers, not texts.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// Base 0 reads "0x1F" as hex and "017" as octal (15), so "08" fails. Trailing characters fail the
// parse, and errno catches values out of range.
bool ParseInteger(std::string_view word, long long& value) {
    std::string w(word);
    if (w.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(w.c_str(), &end, 0);
    return errno == 0 && end == w.c_str() + w.size();
}

// The value in the bits the record stores for the type; false when it does
// not fit. Int32 also takes 0x80000000 to 0xFFFFFFFF, as colours are written.
bool FitNumber(long long v, RecordNumberType type, std::uint32_t& bits) {
    long long lo = 0;
    long long hi = 0;
    switch (type) {
        case RecordNumberType::kByte: lo = 0, hi = 255; break;
        case RecordNumberType::kSByte: lo = -128, hi = 127; break;
        case RecordNumberType::kUInt16: lo = 0, hi = 65535; break;
        case RecordNumberType::kInt16: lo = -32768, hi = 32767; break;
        // For Int32 the range runs from -2^31 up to 0xFFFFFFFF, so a colour like 0xFF000000 is
        // accepted as its bit pattern.
        case RecordNumberType::kInt32: lo = std::numeric_limits<std::int32_t>::min(), hi = 0xFFFFFFFFLL; break;
    }
    if (v < lo || v > hi) return false;
    // Keeps the low 32 bits: -1 becomes 0xFFFFFFFF, of which PutNumber writes only as many bytes
    // as the type is wide.
    bits = static_cast<std::uint32_t>(v);
    return true;
}

// Writes little-endian; bytes that would fall past the record are dropped.
void PutNumber(RecordText& r, std::size_t offset, RecordNumberType type, std::uint32_t bits) {
    int width = RecordNumberWidth(type);
    for (int i = 0; i < width && offset + i < r.size(); ++i) {
        r.Set(offset + i, static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

constexpr std::string_view kNotUtf8 = "the text is not UTF-8";

// Decodes a quoted text of the form into Shift-JIS bytes.
bool ParseQuoted(std::string_view s, std::string& out, std::string& error) {
    // The whole right-hand side must be one quoted text; something like "a" "b" is caught by the
    // inner-quote check below.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
        error = "a text must be written in double quotes";
        return false;
    }
    s = s.substr(1, s.size() - 2);
    out.clear();
    // Plain characters collect as UTF-8 and convert together. A \x byte first flushes them, then
    // goes into the output as it is, unconverted.
    std::string run;  // UTF-8 waiting for conversion
    auto flush = [&]() {
        if (run.empty()) return true;
        std::string sjis;
        if (!kit::IsValidUtf8(run)) {
            error = kNotUtf8;
            return false;
        }
        if (!kit::Utf8ToCp932(run, sjis)) {
            error = "text has characters that Shift-JIS lacks: " + run;
            return false;
        }
        out += sjis;
        run.clear();
        return true;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') {
            error = "a quote inside a text must be written \\\"";
            return false;
        }
        if (s[i] != '\\') {
            run += s[i];
            continue;
        }
        if (i + 1 >= s.size()) {
            error = "text ends with a lone backslash";
            return false;
        }
        char n = s[++i];
        if (n == '"' || n == '\\') {
            run += n;
        } else if (n == 'x') {
            std::string hex(s.substr(i + 1, 2));
            char* end = nullptr;
            long b = std::strtol(hex.c_str(), &end, 16);
            // Exactly two hex digits must follow; "\x8" at the end or "\xG1" fails.
            if (hex.size() != 2 || end != hex.c_str() + 2) {
                error = "\\x needs two hexadecimal digits";
                return false;
            }
            if (!flush()) return false;
            out += static_cast<char>(b);
            i += 2;
        } else {
            error = std::string("unknown escape \\") + n;
            return false;
        }
    }
    return flush();
}

// Quotes Shift-JIS bytes for the form; characters that do not come back
// unchanged through UTF-8 are written byte by byte.
std::string Quote(std::string_view sjis) {
    std::string out = "\"";
    char buf[8];
    for (std::size_t pos = 0; pos < sjis.size();) {
        // Takes one Shift-JIS character, 1 or 2 bytes as SjisCharLength says.
        std::size_t len = kit::SjisCharLength(sjis, pos);
        std::string_view ch = sjis.substr(pos, len);
        pos += len;
        auto c = static_cast<unsigned char>(ch[0]);
        std::string utf8;
        std::string back;
        // A single byte is plain only in printable ASCII (0x20 to 0x7E). A two-byte character is
        // plain only if converting to UTF-8 and back gives the same bytes, so that writing the
        // text again restores it.
        bool plain = len == 1 ? c >= 0x20 && c < 0x7F
                              : kit::Cp932ToUtf8(ch, utf8) && kit::Utf8ToCp932(utf8, back) && back == ch;
        if (len == 1 && plain) {
            if (c == '"' || c == '\\') out += '\\';
            out += static_cast<char>(c);
        } else if (plain) {
            out += utf8;
        } else {
            for (char b : ch) {
                // For example, a tab byte prints as \x09.
                std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(b));
                out += buf;
            }
        }
    }
    return out + "\"";
}

// Stops at the first zero byte, at the field's end or at the record's end.
std::string ReadFieldText(std::span<const std::uint8_t> r, std::size_t offset, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size && offset + i < r.size() && r[offset + i] != 0; ++i) {
        out += static_cast<char>(r[offset + i]);
    }
    return out;
}

// Pads the rest of the field with zeros, so a shorter text clears old bytes; a text of exactly the
// field's size keeps no terminating zero.
bool PutText(RecordText& r, std::size_t offset, std::size_t size, std::string_view rhs, std::string& error) {
    std::string sjis;
    if (!ParseQuoted(rhs, sjis, error)) return false;
    if (sjis.size() > size) {
        error = "text is " + std::to_string(sjis.size()) + " bytes in Shift-JIS; the field holds " + std::to_string(size);
        return false;
    }
    for (std::size_t i = 0; i < size; ++i) {
        r.Set(offset + i, i < sjis.size() ? static_cast<std::uint8_t>(sjis[i]) : 0);
    }
    return true;
}

// Writes `values` numbers of one type starting at offset, stride apart.
bool PutNumbers(RecordText& r, std::size_t offset, std::size_t stride, RecordNumberType type, std::size_t count,
                std::string_view rhs, std::string& error) {
    // The line must give exactly as many numbers as the field holds.
    auto words = Words(rhs);
    if (words.size() != count) {
        error = "expected " + std::to_string(count) + " number(s), found " + std::to_string(words.size());
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        long long v = 0;
        std::uint32_t bits = 0;
        if (!ParseInteger(words[i], v)) {
            error = std::string(words[i]) + " is not a number";
            return false;
        }
        if (!FitNumber(v, type, bits)) {
            error = std::string(words[i]) + " does not fit a " + std::to_string(RecordNumberWidth(type)) + "-byte " +
                    (IsRecordNumberSigned(type) ? "signed" : "unsigned") + " value";
            return false;
        }
        // For example, Int16 values with stride 2 at offset 0x100 land at 0x100, 0x102 and so on.
        PutNumber(r, offset + stride * i, type, bits);
    }
    return true;
}

bool PutRaw(RecordText& r, long long offset, std::string_view rhs, std::string& error) {
    auto words = Words(rhs);
    // The whole byte run is checked against the record before anything is written, so a refused
    // line changes nothing.
    if (offset < 0 || static_cast<std::size_t>(offset) + words.size() > r.size()) {
        error = "raw bytes fall outside the record";
        return false;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string w(words[i]);
        char* end = nullptr;
        long b = std::strtol(w.c_str(), &end, 16);
        // Each word is one or two hex digits with no prefix, such as "7" or "A0".
        if (w.empty() || w.size() > 2 || end != w.c_str() + w.size()) {
            error = "'" + w + "' is not a hexadecimal byte";
            return false;
        }
        r.Set(static_cast<std::size_t>(offset) + i, static_cast<std::uint8_t>(b));
    }
    return true;
}

// Fields marked alias are never matched by name.
const RecordNumberField* FindNumberField(std::string_view name) {
    for (const auto& f : GetRecordNumberFields()) {
        if (!f.alias && name == f.name) return &f;
    }
    return nullptr;
}

const RecordTextField* FindTextField(std::string_view name) {
    for (const auto& f : GetRecordTextFields()) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

// The field run holding cell n, with n's place in it. A cell that shares its
// byte with another field is written through that byte all the same.
const RecordNumberField* FindCell(long long n, std::size_t& index) {
    // Returns the first field whose cell range contains n.
    for (const auto& f : GetRecordNumberFields()) {
        if (f.cell >= 0 && n >= f.cell && n < f.cell + f.count) {
            index = static_cast<std::size_t>(n - f.cell);
            return &f;
        }
    }
    return nullptr;
}

// Splits "lhs = rhs" with the comment taken off, minding quotes.
bool SplitLine(std::string_view line, std::string_view& lhs, std::string_view& rhs) {
    bool quoted = false;
    std::size_t eq = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '#') {
            line = line.substr(0, i);
            break;
        } else if (!quoted && c == '=' && eq == std::string_view::npos) {
            eq = i;
        }
    }
    if (eq == std::string_view::npos) {
        lhs = Trim(line);
        rhs = {};
        return false;
    }
    lhs = Trim(line.substr(0, eq));
    rhs = Trim(line.substr(eq + 1));
    return true;
}

// Takes the first word as the name and an optional second word as a number. It then tries text
// fields, number fields and the fixed names in turn, filling error when the line is refused.
bool ApplyLine(RecordText& r, std::string_view lhs, std::string_view rhs, std::string& error) {
    auto left = Words(lhs);
    std::string_view name = left.empty() ? std::string_view{} : left[0];
    long long index = 0;
    bool indexed = left.size() == 2;
    if (left.size() > 2 || (indexed && !ParseInteger(left[1], index))) {
        error = "expected a name, or a name and a number, before '='";
        return false;
    }
    // Requires a number from first to first+count-1 inclusive.
    auto needIndex = [&](long long count, long long first) {
        if (!indexed || index < first || index >= first + count) {
            error = std::string(name) + " needs a number from " + std::to_string(first) + " to " +
                    std::to_string(first + count - 1);
            return false;
        }
        return true;
    };
    if (const RecordTextField* f = FindTextField(name)) {
        if (f->count == 1) {
            if (indexed) {
                error = std::string(name) + " takes no number";
                return false;
            }
            return PutText(r, f->offset, f->size, rhs, error);
        }
        if (!needIndex(f->count, 1)) return false;
        // Repeated text fields are numbered from 1: entry 1 sits at offset and entry 2 at offset +
        // size.
        return PutText(r, f->offset + static_cast<std::size_t>(f->size) * (index - 1), f->size, rhs, error);
    }
    if (const RecordNumberField* f = FindNumberField(name)) {
        if (indexed) {
            error = std::string(name) + " takes no number";
            return false;
        }
        return PutNumbers(r, f->offset, f->stride, f->type, f->count, rhs, error);
    }
    if (name == "cell") {
        std::size_t at = 0;
        const RecordNumberField* f = indexed ? FindCell(index, at) : nullptr;
        if (!f) {
            error = "no cell " + (indexed ? std::to_string(index) : std::string("without a number")) +
                    " is read from the record";
            return false;
        }
        // A cell writes one value at its own place in the field's run.
        return PutNumbers(r, f->offset + f->stride * at, f->stride, f->type, 1, rhs, error);
    }
    if (name == "region") {
        if (!needIndex(kRegionRectCount, 0)) return false;
        // A negative offset means the record does not hold that region.
        int offset = RegionRecordOffset(static_cast<int>(index));
        if (offset < 0) {
            error = "region " + std::to_string(index) + " is not read from the record";
            return false;
        }
        return PutNumbers(r, offset, 2, RecordNumberType::kInt16, 4, rhs, error);
    }
    if (name == "voice_prefix") {
        if (!needIndex(kCharacterVoicePrefixCount, 0)) return false;
        return PutText(r, VoicePrefixRecordOffset(static_cast<int>(index)), kVoicePrefixSize, rhs, error);
    }
    if (name == "choice_variable") {
        if (!needIndex(kChoiceVariableCount, 0)) return false;
        return PutNumbers(r, ChoiceVariableRecordOffset(static_cast<int>(index)), 2, RecordNumberType::kUInt16, 1, rhs,
                          error);
    }
    if (name == "raw") {
        if (!indexed) {
            error = "raw needs an offset";
            return false;
        }
        return PutRaw(r, index, rhs, error);
    }
    error = "unknown name '" + std::string(name) + "'";
    return false;
}

std::string CellComment(const RecordNumberField& f) {
    std::string c;
    if (f.cell >= 0) {
        c = f.count == 1 ? "cell " + std::to_string(f.cell)
                         : "cells " + std::to_string(f.cell) + "-" + std::to_string(f.cell + f.count - 1);
    }
    if (f.note && *f.note) c += (c.empty() ? "" : ": ") + std::string(f.note);
    return c.empty() ? "" : "  # " + c;
}

// Int32 values print as eight hex digits, for example 0xFF000000, which ParseInteger and FitNumber
// accept back.
std::string FormatNumber(std::int32_t v, RecordNumberType type) {
    if (type != RecordNumberType::kInt32) return std::to_string(v);
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<std::uint32_t>(v));
    return buf;
}

// The player's first volumes (master, music, voice, effects, looping
// effects) of a text that does not give them: a record's 0 plays every
// sound unheard, and an author who never thought of volumes means sound to
// be heard. Music a little under the voices, as the demo has them.
constexpr std::uint8_t kHeardVolumes[] = {255, 200, 255, 220, 180};

// Gives the volumes their heard level when no line wrote any of their bytes;
// a text that writes them, even as 0, keeps what it wrote.
void GiveOmittedVolumes(Record& record, const std::vector<std::size_t>& lines) {
    const int at = NamedFieldRecordOffset("default_volumes");
    if (at < 0) return;
    const auto first = static_cast<std::size_t>(at);
    // Any volume byte set by a line, even to 0, leaves all five as written.
    for (std::size_t i = 0; i < std::size(kHeardVolumes); ++i)
        if (lines[first + i] != 0) return;
    std::copy(std::begin(kHeardVolumes), std::end(kHeardVolumes), record.begin() + static_cast<std::ptrdiff_t>(first));
}

std::string PrintFields(std::span<const std::uint8_t> r) {
    std::string out = "# _CONFIG.TRN in the text form of tsuzuri-config.\n";
    for (const auto& f : GetRecordTextFields()) {
        for (int i = 0; i < f.count; ++i) {
            std::string text = ReadFieldText(r, f.offset + static_cast<std::size_t>(f.size) * i, f.size);
            out += f.name;
            if (f.count > 1) out += ' ' + std::to_string(i + 1);
            out += " = " + Quote(text) + "\n";
        }
    }
    for (const auto& f : GetRecordNumberFields()) {
        if (f.alias) continue;
        out += std::string(f.name) + " =";
        for (int i = 0; i < f.count; ++i) {
            out += ' ';
            out += FormatNumber(ReadRecordNumber(r, f.offset + static_cast<std::size_t>(f.stride) * i, f.type), f.type);
        }
        out += CellComment(f) + "\n";
    }
    for (int n = 0; n < kRegionRectCount; ++n) {
        int offset = RegionRecordOffset(n);
        if (offset < 0) continue;
        std::string values;
        bool any = false;
        for (int k = 0; k < 4; ++k) {
            std::int32_t v = ReadRecordNumber(r, offset + 2 * k, RecordNumberType::kInt16);
            any = any || v != 0;
            values += ' ';
            values += std::to_string(v);
        }
        // Regions whose four values are all 0 are left out; reparsing gives zeros for them anyway.
        if (any) out += "region " + std::to_string(n) + " =" + values + "\n";
    }
    for (int i = 0; i < kCharacterVoicePrefixCount; ++i) {
        std::string text = ReadFieldText(r, VoicePrefixRecordOffset(i), kVoicePrefixSize);
        // Empty prefixes and zero choice variables are likewise left out.
        if (!text.empty()) out += "voice_prefix " + std::to_string(i) + " = " + Quote(text) + "\n";
    }
    for (int i = 0; i < kChoiceVariableCount; ++i) {
        std::int32_t v = ReadRecordNumber(r, ChoiceVariableRecordOffset(i), RecordNumberType::kUInt16);
        if (v != 0) out += "choice_variable " + std::to_string(i) + " = " + std::to_string(v) + "\n";
    }
    return out;
}

}  // namespace

bool ParseConfigText(std::string_view text, std::vector<std::uint8_t>& record, std::string& error,
                     std::vector<std::size_t>* byteLines) {
    // Every field starts at zero, so anything the text omits stays 0, apart from the volumes given
    // below.
    record.assign(kGameConfigRecordSize, 0);
    std::vector<std::size_t> lines(kGameConfigRecordSize, 0);
    RecordText target{record, lines};
    error.clear();
    // Editors may start a UTF-8 file with a byte-order mark; it is no text.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::string_view whole = text;
    bool notUtf8 = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The last line needs no newline.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNumber;
        std::string_view lhs;
        std::string_view rhs;
        bool assignment = SplitLine(line, lhs, rhs);
        // Blank and comment-only lines are skipped but still counted, so the line numbers match
        // the file.
        if (!assignment && lhs.empty()) continue;
        std::string why;
        if (!assignment) why = "expected 'name = value'";
        target.line = lineNumber;
        if (assignment && ApplyLine(target, lhs, rhs, why)) continue;
        // Remembers whether any line failed as non-UTF-8 text, so a single file-wide note can
        // follow.
        notUtf8 = notUtf8 || why == kNotUtf8;
        // Every bad line is reported, so an author mends them in one go.
        if (!error.empty()) error += '\n';
        error += "line " + std::to_string(lineNumber) + ": " + why;
    }
    // Texts in another encoding fail line by line; the one mend is the file's.
    if (notUtf8) {
        std::string utf8;
        // Tries the whole file as Shift-JIS to say which conversion would help.
        const bool sjis = kit::Cp932ToUtf8(whole, utf8);
        error += std::string("\nthe file is ") + (sjis ? "Shift-JIS text" : "not UTF-8 text") +
                 ", but the text form is UTF-8: convert the file, e.g. iconv -f SHIFT_JIS -t UTF-8";
    }
    // Runs even when lines failed, though the result is then false.
    GiveOmittedVolumes(record, lines);
    if (byteLines) *byteLines = std::move(lines);
    return error.empty();
}

// Decodes the record to find out-of-range values. Each finding is tagged with the latest line that
// wrote any of its bytes and becomes a refusal or a warning.
ConfigCheck CheckConfigRecord(std::span<const std::uint8_t> record, std::span<const std::size_t> byteLines,
                              std::string_view fileName) {
    std::vector<ConfigRangeFinding> findings;
    DecodeGameConfigRecord(record, findings);
    ConfigCheck check;
    for (const ConfigRangeFinding& f : findings) {
        std::size_t line = 0;
        for (int offset : f.offsets) {
            if (offset >= 0 && static_cast<std::size_t>(offset) < byteLines.size())
                line = std::max(line, byteLines[static_cast<std::size_t>(offset)]);
        }
        std::string where(fileName);
        if (line != 0) where += "(" + std::to_string(line) + ")";
        if (f.refused) {
            check.refusals.push_back(where + ": " + f.field + ": " + f.problem + "; " + f.advice);
        } else {
            check.warnings.push_back(where + ": warning: " + f.field + ": " + f.problem + "; the engine will " +
                                     f.correction);
        }
    }
    return check;
}

std::string ForeignRecordKind(std::span<const std::uint8_t> bytes) {
    auto startsWith = [&](std::string_view magic, std::size_t at = 0) {
        return bytes.size() >= at + magic.size() &&
               std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
    };
    // Signatures no record's title can start with (bytes outside text, or
    // long enough to be no accident).
    static constexpr std::pair<std::string_view, const char*> kSignatures[] = {
        {"\x89PNG\r\n\x1A\n", "a PNG picture"},
        {"\xFF\xD8\xFF", "a JPEG picture"},
        {"GIF87a", "a GIF picture"},
        {"GIF89a", "a GIF picture"},
        {"OggS", "an Ogg sound"},
        {"WADY", "WADY music"},
        {"PK\x03\x04", "a zip archive"},
        {"\x1F\x8B", "a gzip archive"},
        {"\x7F" "ELF", "a program"},
    };
    for (const auto& [magic, kind] : kSignatures)
        if (startsWith(magic)) return kind;
    // A WAV file has RIFF at 0 and WAVE at byte 8.
    if (startsWith("RIFF") && startsWith("WAVE", 8)) return "a WAV sound";
    // Short signatures a title could begin with count only in a file that is
    // not record-sized anyway.
    if (bytes.size() != kGameConfigRecordSize) {
        if (startsWith("BM")) return "a BMP picture";
        if (startsWith("DX")) return "a folder archive";
        // An engine archive is "TN" with a digit from '0' to '2' in byte 3.
        if (startsWith("TN") && bytes.size() > 3 && bytes[3] >= '0' && bytes[3] <= '2') return "an engine archive";
    }
    // Every record has zero bytes (texts are zero-padded, most cells are 0);
    // a file without one that reads as UTF-8 is text.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // An empty file is not called text.
    if (!bytes.empty() && text.find('\0') == std::string_view::npos && kit::IsValidUtf8(text)) return "a text file";
    return {};
}

std::string PrintConfigRecord(std::span<const std::uint8_t> input) {
    Record original(kGameConfigRecordSize, 0);
    // Shorter input is padded with zeros and longer input is cut at the record size, as the engine
    // reads it.
    std::copy_n(input.begin(), std::min(input.size(), original.size()), original.begin());
    std::string out = PrintFields(original);

    // What the fields alone give back; every other byte is printed raw.
    Record rebuilt;
    std::string error;
    // If reparsing fails, every nonzero byte is compared against zero and printed raw.
    if (!ParseConfigText(out, rebuilt, error)) rebuilt.assign(kGameConfigRecordSize, 0);
    constexpr std::size_t kRawPerLine = 16;
    char buf[32];
    for (std::size_t i = 0; i < original.size();) {
        if (original[i] == rebuilt[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < original.size() && end - i < kRawPerLine && original[end] != rebuilt[end]) ++end;
        // For example, "raw 0x1A0 = 01 02".
        std::snprintf(buf, sizeof buf, "raw 0x%03zX =", i);
        out += buf;
        for (std::size_t k = i; k < end; ++k) {
            std::snprintf(buf, sizeof buf, " %02X", original[k]);
            out += buf;
        }
        out += "\n";
        i = end;
    }
    return out;
}

}  // namespace tsuzuri::tools
