// The LZ encoder of folder archive members: greedy matching over hash chains.
#include <algorithm>
#include <array>
#include <limits>

#include "kit/folder_archive.h"
#include "writers/folder_archive_writer.h"

namespace tsuzuri::writers {

namespace {

// Matches shorter than four bytes are never coded; four bytes is also the span Hash4 reads.
constexpr std::size_t kMinMatch = 4;
// The longest match the code can hold: the code byte keeps the low 5 bits of length minus 4, and
// one extra byte keeps the rest shifted by 5.
constexpr std::size_t kMaxMatch = 4 + 31 + (255 << 5);  // 8195
// Distances are written as distance minus 1 in at most three bytes, so 2^24 is the farthest one
// that fits.
constexpr std::size_t kMaxDistance = std::size_t{1} << 24;
constexpr int kHashBits = 16;
// Hash chains are followed for at most this many candidates per position, which bounds the search
// on repetitive data.
constexpr int kChainDepth = 48;

// Reads four bytes at p as a little-endian word and keeps the top kHashBits bits of a
// multiplicative hash, giving an index into head; callers make sure four bytes remain.
std::uint32_t Hash4(const std::uint8_t* p) {
    std::uint32_t v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Writes v little-endian into four bytes already present in out at offset at.
void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Distance 256 needs 1 byte (d = 255), 257 needs 2, and 65537 and beyond need 3.
std::size_t DistanceBytes(std::size_t distance) {
    std::size_t d = distance - 1;
    return d < 0x100 ? 1 : d < 0x10000 ? 2 : 3;
}

// Escape and code byte, one more byte when length minus 4 reaches 32, then the distance bytes:
// length 4 at distance 10 costs 3, and length 40 at distance 70000 costs 6.
std::size_t MatchCost(std::size_t length, std::size_t distance) {
    return 2 + (length - kMinMatch >= 32 ? 1 : 0) + DistanceBytes(distance);
}

}  // namespace

std::vector<std::uint8_t> EncodeFolderArchiveLz(const std::uint8_t* data, std::size_t size) {
    // The escape byte is the rarest byte, so that few literals need doubling.
    std::array<std::size_t, 256> counts{};
    for (std::size_t i = 0; i < size; ++i) ++counts[data[i]];
    // min_element takes the first of the smallest counts, so a byte value absent from the data
    // wins whenever there is one, and then no literal is ever doubled.
    auto escape = static_cast<std::uint8_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());

    // The header space is reserved now and filled at the end, once the stream size is known; an
    // empty input leaves just the header.
    std::vector<std::uint8_t> out(kit::kFolderArchiveLzHeaderSize);
    out.reserve(size / 2 + 64);
    // head holds the latest position of each hash, and prev links each position to the previous
    // one with the same hash (-1 for none), so a chain runs from near positions to far ones.
    std::vector<std::int32_t> head(std::size_t{1} << kHashBits, -1);
    std::vector<std::int32_t> prev(size, -1);
    // Positions in the last three bytes are not hashed, as Hash4 would read past the end.
    auto insert = [&](std::size_t pos) {
        if (pos + kMinMatch > size) return;
        std::uint32_t h = Hash4(data + pos);
        prev[pos] = head[h];
        head[h] = static_cast<std::int32_t>(pos);
    };
    auto literal = [&](std::uint8_t b) {
        out.push_back(b);
        if (b == escape) out.push_back(escape);
    };

    // The two most recent match distances, the latest first; 0 marks an empty slot.
    std::size_t recent[2] = {0, 0};
    std::size_t i = 0;
    while (i < size) {
        std::size_t bestLength = 0, bestDistance = 0;
        if (i + kMinMatch <= size) {
            std::size_t limit = std::min(kMaxMatch, size - i);
            // The distances of the last matches first: pictures and sounds
            // repeat at their row or frame stride, often further back than
            // the hash chain reaches.
            for (std::size_t distance : recent) {
                // A distance greater than i would start before the data.
                if (distance == 0 || distance > i) continue;
                const std::uint8_t* a = data + i - distance;
                const std::uint8_t* b = data + i;
                std::size_t n = 0;
                while (n < limit && a[n] == b[n]) ++n;
                if (n > bestLength) {
                    bestLength = n;
                    bestDistance = distance;
                }
            }
            // A recent distance that already reaches limit cannot be beaten, so the chain is
            // skipped.
            std::int32_t candidate = bestLength == limit ? -1 : head[Hash4(data + i)];
            for (int depth = 0; candidate >= 0 && depth < kChainDepth; ++depth) {
                std::size_t distance = i - static_cast<std::size_t>(candidate);
                // Later candidates are only farther away, so the walk stops at the first one out
                // of reach.
                if (distance > kMaxDistance) break;
                const std::uint8_t* a = data + candidate;
                const std::uint8_t* b = data + i;
                // A candidate can beat bestLength only if it also agrees at index bestLength,
                // which lies within limit here; this rejects most hash collisions without a full
                // compare.
                if (a[bestLength] == b[bestLength] || bestLength == 0) {
                    std::size_t n = 0;
                    while (n < limit && a[n] == b[n]) ++n;
                    if (n > bestLength) {
                        bestLength = n;
                        bestDistance = distance;
                        if (n == limit) break;
                    }
                }
                candidate = prev[static_cast<std::size_t>(candidate)];
            }
        }
        // The match is taken only when it is strictly cheaper than its bytes as literals, each
        // escape byte counting twice: length 4 at distance 70000 costs 5 against 4, so one literal
        // goes out instead.
        std::size_t literalCost = 0;
        for (std::size_t k = 0; k < bestLength; ++k) literalCost += data[i + k] == escape ? 2 : 1;
        if (bestLength >= kMinMatch && MatchCost(bestLength, bestDistance) < literalCost) {
            std::size_t extra = bestLength - kMinMatch;
            std::size_t distanceBytes = DistanceBytes(bestDistance);
            // Bits 3 to 7 hold the low 5 bits of length minus 4, bit 2 is set when an extra length
            // byte follows, and bits 0 to 1 hold the distance bytes minus 1; the largest value is
            // 254.
            unsigned c = static_cast<unsigned>((extra & 31) << 3 | (extra >= 32 ? 4 : 0) | (distanceBytes - 1));
            out.push_back(escape);
            // Values from the escape upward move one higher, so a code byte never equals the
            // escape. Length 9 at distance 300 gives 5 << 3 | 1 = 41, which is written as 42 when
            // the escape is 20.
            out.push_back(static_cast<std::uint8_t>(c < escape ? c : c + 1));
            if (extra >= 32) out.push_back(static_cast<std::uint8_t>(extra >> 5));
            std::size_t d = bestDistance - 1;
            for (std::size_t k = 0; k < distanceBytes; ++k) out.push_back(static_cast<std::uint8_t>(d >> (8 * k)));
            // A new distance pushes the older one to the second slot, and reusing the second slot
            // swaps the two.
            if (bestDistance != recent[0]) {
                recent[1] = recent[0];
                recent[0] = bestDistance;
            }
            // Every covered position goes into the chains, so that later matches can point inside
            // this one.
            for (std::size_t k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            literal(data[i]);
            insert(i);
            ++i;
        }
    }
    // The stream size stored here counts the header too.
    PutU32(out, 0, static_cast<std::uint32_t>(size));
    PutU32(out, 4, static_cast<std::uint32_t>(out.size()));
    out[8] = escape;
    return out;
}

}  // namespace tsuzuri::writers
