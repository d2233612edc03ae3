// Folder archives: the key and its scrambling, the LZ decoder, names in other
// code pages and the report list.
#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "kit/files.h"
#include "kit/folder_archive.h"
#include "kit/system.h"

namespace kit {

// ---- Key and scrambling ----

void MakeFolderArchiveKey(std::string_view keyText, FolderArchiveKey& out) {
    for (std::size_t i = 0; i < kFolderArchiveKeySize; ++i)
        out[i] = keyText.empty() ? kFolderArchiveKeyFill : static_cast<std::uint8_t>(keyText[i % keyText.size()]);
    for (std::size_t i = 0; i < kFolderArchiveKeySize; ++i) {
        const FolderArchiveKeyStep& step = kFolderArchiveKeySteps[i];
        std::uint8_t b = out[i];
        if (step.complement) b = static_cast<std::uint8_t>(~b);
        if (step.rotateLeft & 7)
            b = static_cast<std::uint8_t>((b << (step.rotateLeft & 7)) | (b >> (8 - (step.rotateLeft & 7))));
        out[i] = static_cast<std::uint8_t>(b ^ step.xorWith);
    }
}

FolderArchiveKey MakeFolderArchiveSecondKey() {
    FolderArchiveKey key;
    key.fill(kFolderArchiveSecondKeyByte);
    return key;
}

std::size_t XorFolderArchiveData(void* buffer, std::size_t length, std::uint64_t keyPosition,
                                 const FolderArchiveKey& key) {
    std::size_t start = static_cast<std::size_t>(keyPosition % kFolderArchiveKeySize);
    auto* p = static_cast<std::uint8_t*>(buffer);
    // 96 bytes hold a whole number of keys and of vector words, so the main
    // loop has a fixed trip count the compiler turns into wide exclusive-ors.
    constexpr std::size_t kRun = 96;
    std::size_t i = 0;
    if (length >= kRun) {
        std::uint8_t pattern[kRun];
        for (std::size_t j = 0; j < kRun; ++j) pattern[j] = key[(start + j) % kFolderArchiveKeySize];
        for (; i + kRun <= length; i += kRun)
            for (std::size_t j = 0; j < kRun; ++j) p[i + j] ^= pattern[j];
    }
    for (; i < length; ++i) p[i] ^= key[(start + i) % kFolderArchiveKeySize];
    return (start + length) % kFolderArchiveKeySize;
}

std::int64_t ReadFolderArchiveBytes(void* buffer, std::size_t length, int file, std::int64_t filePosition,
                                    const FolderArchiveKey& key, std::int64_t keyPosition) {
    if (filePosition < 0) return -1;
    std::int64_t got = ReadRawFileAt(file, filePosition, buffer, static_cast<std::int64_t>(length));
    if (got != static_cast<std::int64_t>(length)) return -1;
    std::uint64_t q =
        keyPosition < 0 ? static_cast<std::uint64_t>(filePosition) : static_cast<std::uint64_t>(keyPosition);
    return static_cast<std::int64_t>(XorFolderArchiveData(buffer, length, q, key));
}

// ---- LZ ----

namespace {

std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }
// Words whose first byte is the lowest, whatever the machine's order.
std::uint64_t LoadLe64(const std::uint8_t* p) {
    std::uint64_t v = Load64(p);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}
void StoreLe64(std::uint8_t* p, std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    Store64(p, v);
}
void Copy16(std::uint8_t* to, const std::uint8_t* from) {
    std::uint8_t v[16];
    std::memcpy(v, from, 16);
    std::memcpy(to, v, 16);
}
constexpr std::uint64_t kByteOnes = 0x0101010101010101ull;
constexpr std::uint64_t kByteHighs = 0x8080808080808080ull;

// The fast loop runs while a whole code (escape, code byte, extension byte
// and up to three distance bytes) plus eight literals can be read without a
// check, and while a short match with its word-wide overshoot fits.
constexpr std::size_t kFastStreamRoom = 16;
constexpr std::size_t kFastOutputRoom = 64;
constexpr std::size_t kShortMatch = 32;

// Distance bytes 1, 2 or 3, as masks over a little-endian 32-bit load.
constexpr std::uint32_t kDistanceMasks[4] = {0, 0xFFu, 0xFFFFu, 0xFFFFFFu};

// A period d under 8 repeated across a word: the d bytes times the
// multiplier put copies side by side without carries.
struct ShortPeriod {
    std::uint64_t mask;        // keeps the d bytes of one period
    std::uint64_t multiplier;  // ones at every multiple of d bytes
    unsigned phase;            // bytes the second word's period is ahead: 8 mod d
    unsigned stride;           // largest multiple of d within 16 bytes
};
constexpr ShortPeriod MakeShortPeriod(unsigned d) {
    ShortPeriod s{};
    if (d == 0) return s;
    s.mask = d == 8 ? ~0ull : (1ull << (8 * d)) - 1;
    for (unsigned k = 0; k * d < 8; ++k) s.multiplier |= 1ull << (8 * k * d);
    s.phase = 8 % d;
    s.stride = 16 - 16 % d;
    return s;
}
constexpr ShortPeriod kShortPeriods[8] = {MakeShortPeriod(0), MakeShortPeriod(1), MakeShortPeriod(2),
                                          MakeShortPeriod(3), MakeShortPeriod(4), MakeShortPeriod(5),
                                          MakeShortPeriod(6), MakeShortPeriod(7)};

// Copies a match of period under 8 whose bytes up to o + max(length, 32) +
// 15 may be stored: 16 bytes of the repeated period are laid down every
// stride bytes, the first three times without a test.
void CopyShortPeriod(std::uint8_t* o, std::size_t distance, std::size_t length) {
    const ShortPeriod& s = kShortPeriods[distance];
    // The load may take in bytes at o and past it; the mask drops them.
    std::uint64_t lo = (LoadLe64(o - distance) & s.mask) * s.multiplier;
    std::uint64_t hi = ((lo >> (8 * s.phase)) & s.mask) * s.multiplier;
    for (std::size_t k = 0; k < 3 * s.stride; k += s.stride) {
        StoreLe64(o + k, lo);
        StoreLe64(o + k + 8, hi);
    }
    for (std::size_t k = 3 * s.stride; k < length; k += s.stride) {
        StoreLe64(o + k, lo);
        StoreLe64(o + k + 8, hi);
    }
}

// The careful decoder for the last bytes of a stream or an output without
// room: every read and write is checked on its own. Returns the output
// position reached, or null when the codes are damaged.
std::uint8_t* DecodeLzTail(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t escape,
                           std::uint8_t* output, std::uint8_t* o, std::uint8_t* oEnd) {
    while (p < end) {
        const auto* esc = static_cast<const std::uint8_t*>(std::memchr(p, escape, static_cast<std::size_t>(end - p)));
        std::size_t run = static_cast<std::size_t>((esc ? esc : end) - p);
        if (run > static_cast<std::size_t>(oEnd - o)) return nullptr;
        std::memcpy(o, p, run);
        o += run;
        p += run;
        if (!esc) break;
        if (end - p < 2) return nullptr;
        std::uint8_t b = p[1];
        p += 2;
        if (b == escape) {
            if (o == oEnd) return nullptr;
            *o++ = escape;
            continue;
        }
        unsigned c = b > escape ? b - 1u : b;
        std::size_t length = c >> 3;
        if (c & 4) {
            if (p == end) return nullptr;
            length += static_cast<std::size_t>(*p++) << 5;
        }
        length += 4;
        unsigned distanceBytes = (c & 3) + 1;
        if (distanceBytes == 4 || static_cast<std::size_t>(end - p) < distanceBytes) return nullptr;
        std::size_t distance = p[0];
        if (distanceBytes >= 2) distance |= static_cast<std::size_t>(p[1]) << 8;
        if (distanceBytes == 3) distance |= static_cast<std::size_t>(p[2]) << 16;
        p += distanceBytes;
        distance += 1;
        if (distance > static_cast<std::size_t>(o - output) || length > static_cast<std::size_t>(oEnd - o))
            return nullptr;
        // Overlapping matches repeat with the distance as period: copied in
        // doubling runs that never overlap themselves.
        const std::uint8_t* from = o - distance;
        for (std::size_t done = 0; done < length;) {
            std::size_t n = std::min(done + distance, length - done);
            std::memcpy(o + done, from, n);
            done += n;
        }
        o += length;
    }
    return o;
}

}  // namespace

std::int64_t DecodeFolderArchiveLz(const std::uint8_t* stream, std::size_t streamSize, std::uint8_t* output,
                                   std::size_t outputSize) {
    if (!stream || streamSize < kFolderArchiveLzHeaderSize) return -1;
    std::uint32_t size = ReadU32(stream);
    std::uint32_t packed = ReadU32(stream + 4);
    std::uint8_t escape = stream[8];
    if (packed < kFolderArchiveLzHeaderSize || packed > streamSize) return -1;
    if (!output) return size;
    if (size > outputSize) return -1;

    const std::uint8_t* p = stream + kFolderArchiveLzHeaderSize;
    const std::uint8_t* const end = stream + packed;
    std::uint8_t* o = output;
    std::uint8_t* const oEnd = output + size;
    // Room past the logical end (up to outputSize) lets the fast loop store
    // whole words; it never moves o past oEnd.
    std::uint8_t* const oCap = output + outputSize;
    const std::uint64_t escapes = escape * kByteOnes;
    while (static_cast<std::size_t>(end - p) >= kFastStreamRoom &&
           static_cast<std::size_t>(oCap - o) >= kFastOutputRoom) {
        // Eight literals at a time, stopping at the first escape byte.
        std::uint64_t w = LoadLe64(p);
        StoreLe64(o, w);
        std::uint64_t x = w ^ escapes;
        std::uint64_t zero = (x - kByteOnes) & ~x & kByteHighs;
        std::size_t n = zero ? static_cast<std::size_t>(std::countr_zero(zero)) >> 3 : 8;
        if (n > static_cast<std::size_t>(oEnd - o)) return -1;
        p += n;
        o += n;
        if (!zero) continue;
        // p is at an escape byte with at least 9 stream bytes from it: the
        // whole code is taken from one word.
        std::uint64_t code = LoadLe64(p);
        unsigned b = static_cast<unsigned>(code >> 8) & 0xFF;
        if (b == escape) {
            if (o == oEnd) return -1;
            *o++ = escape;
            p += 2;
            continue;
        }
        unsigned c = b > escape ? b - 1u : b;
        unsigned extended = (c >> 2) & 1;
        std::size_t length = (c >> 3) + 4 + (((code >> 11) & 0x1FE0) & (0 - std::uint64_t{extended}));
        unsigned distanceBytes = (c & 3) + 1;
        if (distanceBytes == 4) return -1;
        std::size_t distance =
            static_cast<std::size_t>((code >> (16 + 8 * extended)) & kDistanceMasks[distanceBytes]) + 1;
        p += 2 + extended + distanceBytes;
        if (distance > static_cast<std::size_t>(o - output) || length > static_cast<std::size_t>(oEnd - o)) return -1;
        const std::uint8_t* from = o - distance;
        if (length <= kShortMatch) {
            // Stores reach at most 48 bytes past o, inside the room.
            if (distance >= 16) {
                Copy16(o, from);
                Copy16(o + 16, from + 16);
            } else if (distance >= 8) {
                // Words never overlap what they read at a distance of 8 or more.
                for (std::size_t k = 0; k < kShortMatch; k += 8) Store64(o + k, Load64(from + k));
            } else {
                CopyShortPeriod(o, distance, length);
            }
        } else if (distance >= length) {
            std::memcpy(o, from, length);
        } else if (distance < 8 && static_cast<std::size_t>(oCap - o) >= length + 16) {
            CopyShortPeriod(o, distance, length);
        } else {
            // Overlapping: copied in doubling runs that never overlap
            // themselves.
            for (std::size_t done = 0; done < length;) {
                std::size_t k = std::min(done + distance, length - done);
                std::memcpy(o + done, from, k);
                done += k;
            }
        }
        o += length;
    }
    o = DecodeLzTail(p, end, escape, output, o, oEnd);
    return o == oEnd ? static_cast<std::int64_t>(size) : -1;
}

// ---- Code pages ----

namespace {

// iconv's names of the code pages that names may be stored in; the others
// (32764, 32766, 32767) pass bytes through.
struct CodePageName {
    std::uint32_t codePage;
    const char* iconvName;
};
constexpr CodePageName kCodePageNames[] = {
    {932, "CP932"},      {936, "CP936"},      {949, "CP949"},  {950, "CP950"},
    {1200, "UTF-16LE"}, {1201, "UTF-16BE"}, {1252, "CP1252"}, {65001, "UTF-8"},
};

const char* IconvNameOf(std::uint32_t codePage) {
    for (const CodePageName& c : kCodePageNames)
        if (c.codePage == codePage) return c.iconvName;
    return nullptr;
}

bool ConvertWhole(const char* to, const char* from, std::string_view in, std::string& out) {
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.resize(in.size() * 4 + 8);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
              iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    out.resize(ok ? out.size() - dstLeft : 0);
    return ok;
}

}  // namespace

bool ConvertSjisToArchiveCodePage(std::uint32_t codePage, std::string_view sjis, std::string& out) {
    const char* name = IconvNameOf(codePage);
    if (codePage == 932 || !name) {
        out.assign(sjis);
        return true;
    }
    return ConvertWhole(name, "CP932", sjis, out);
}

bool ConvertArchiveCodePageToSjis(std::uint32_t codePage, std::string_view text, std::string& out) {
    const char* name = IconvNameOf(codePage);
    if (codePage == 932 || !name) {
        out.assign(text);
        return true;
    }
    return ConvertWhole("CP932", name, text, out);
}

// ---- Reports ----

namespace {

std::mutex g_reportLock;
std::vector<std::string> g_reports;
constexpr std::size_t kKeptReports = 32;
// A damaged archive that does not open is tried again at every lookup; the
// player reads each problem once on standard error.
std::set<std::string> g_logged;
constexpr std::size_t kMaxLogged = 1024;

}  // namespace

void ReportFolderArchiveProblem(std::string_view sjisText) {
    std::string_view line = sjisText;
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    std::lock_guard lock(g_reportLock);
    if (g_logged.size() >= kMaxLogged) g_logged.clear();
    if (g_logged.emplace(line).second) LogToStderr(line);
    if (g_reports.size() >= kKeptReports) g_reports.erase(g_reports.begin());
    g_reports.emplace_back(sjisText);
}

std::vector<std::string> RecentFolderArchiveReports() {
    std::lock_guard lock(g_reportLock);
    return g_reports;
}

void ClearFolderArchiveReports() {
    std::lock_guard lock(g_reportLock);
    g_reports.clear();
}

}  // namespace kit
