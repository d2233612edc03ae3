/*
 * Encodes pixels of 4 bytes each into a compressed member in up to three stages: an optional delta
 * stage, an optional run-length stage, then an LZ stage that chooses its tokens by a shortest-path
 * parse over bit costs. EncodeCompressedImage packs the rows and tries the allowed flag
 * combinations, always applying the stages in the order delta, run-length, LZ. It keeps the
 * smallest header-plus-payload. EncodeLzStage fills a Parse table with the cheapest cost of
 * reaching each position, working front to back with hash chains and fixed row distances as match
 * candidates. It then walks back from the end and emits the chosen tokens through TokenWriter,
 * which puts one decision bit per token into a flag byte written ahead of the tokens it governs.
 */
#include "writers/compressed_image_writer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>

#include "data/compressed_image.h"

namespace tsuzuri::writers {

namespace {

// Token costs in bits, the decision bit included.
constexpr std::uint32_t kLiteralBits = 9;
// A short token is one byte, ((distance-1) << 2) | (length-2), with the top bit clear; its low two
// bits never reach 3 because length is at most 4, so 3 marks a literal run instead.
constexpr std::uint32_t kShortBits = 9;   // distance 1-32, length 2-4
// Two bytes: 0x80 | ((distance-1) >> 4), then the low four distance bits over (length-3), so the
// four length bits reach 3 + 15 = 18.
constexpr std::uint32_t kMidBits = 17;    // distance 1-1024, length 3-18
// Three bytes: 0xC0 | ((distance-1) >> 8), the low distance byte, then length-3 for 3 to 255;
// 0xFD, 0xFE and 0xFF stand for 256, 1024 and 4096, so no other length above 255 can be written.
constexpr std::uint32_t kLongBits = 25;   // distance 1-16384, length 3-255, 256, 1024, 4096
// Fourteen distance bits across the long token's two bytes give 1 + 16383.
constexpr std::size_t kMaxDistance = 16384;
constexpr std::size_t kMaxLength = 4096;
// Longer matches are written only as one of the three special lengths.
constexpr std::size_t kLongestPlainLength = 255;
// A match this long is taken as it stands: the parser does not look for a
// better start inside it.
constexpr std::size_t kGoodEnoughLength = 256;
// The head table then has 2^17 = 131072 entries.
constexpr int kHashBits = 17;

// kNone is the zero value that Parse::kind starts with; an entry of that kind emits nothing.
enum TokenKind : std::uint8_t { kNone, kLiteral, kLiteralRun, kShort, kMid, kLong };

// Counts equal leading bytes, eight at a time. At the first unequal word, the index of the lowest
// set bit of x ^ y divided by 8 gives the differing byte; for example, a difference starting at
// bit 27 adds 3. The byte tail is compared one at a time.
std::size_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t n = 0;
    while (n + 8 <= limit) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + static_cast<std::size_t>(__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// Multiplies the three bytes as a little-endian value and keeps the top kHashBits bits, giving a
// head index from 0 to 131071; three bytes at p must be readable.
std::uint32_t Hash3(const std::uint8_t* p) {
    const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
}

// For each position 0..n, the cheapest known cost in bits of encoding everything before it, and
// the last token (kind, length, distance) on that path; the maximum value means the position is
// not yet reached.
struct Parse {
    std::vector<std::uint32_t> cost;
    std::vector<std::uint16_t> length;
    std::vector<std::uint16_t> distance;
    std::vector<std::uint8_t> kind;

    explicit Parse(std::size_t n)
        : cost(n + 1, std::numeric_limits<std::uint32_t>::max()), length(n + 1), distance(n + 1), kind(n + 1) {
        cost[0] = 0;
    }
    // Only a strictly cheaper offer replaces the entry, so among equal costs the first one offered
    // stays.
    void offer(std::size_t at, std::uint32_t bits, std::size_t len, std::size_t dist, TokenKind k) {
        if (bits < cost[at]) {
            cost[at] = bits;
            length[at] = static_cast<std::uint16_t>(len);
            distance[at] = static_cast<std::uint16_t>(dist);
            kind[at] = k;
        }
    }
};

// Reserves a flag byte in the output when the previous one is full and fills its bits from bit 7
// downward. The bytes of each token follow it in order, so one flag byte leads the next eight
// tokens.
class TokenWriter {
public:
    explicit TokenWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void token(bool code) {
        if (bitsLeft_ == 0) {
            decisionAt_ = out_.size();
            out_.push_back(0);
            bitsLeft_ = 8;
        }
        --bitsLeft_;
        // A set bit marks a match or a literal run; a single literal leaves it 0.
        if (code) out_[decisionAt_] = static_cast<std::uint8_t>(out_[decisionAt_] | (1u << bitsLeft_));
    }
    void byte(unsigned b) { out_.push_back(static_cast<std::uint8_t>(b)); }

private:
    std::vector<std::uint8_t>& out_;
    std::size_t decisionAt_ = 0;
    int bitsLeft_ = 0;
};

}  // namespace

// Runs over every position i in order. Each position first receives offers from earlier tokens
// that end there. If it is reached and not inside a taken long match, it then offers its own
// outgoing tokens to the positions i + len.
std::vector<std::uint8_t> EncodeLzStage(const std::uint8_t* data, std::size_t n, std::size_t stride,
                                        int searchDepth) {
    Parse parse(n);
    // head[h] holds the latest hashed position with hash h, and chain[p] the previous position
    // with the same hash; -1 ends a chain.
    std::vector<std::int32_t> head(std::size_t{1} << kHashBits, -1);
    std::vector<std::int32_t> chain(n, -1);
    // After a match of 256 or more bytes is found, positions before this index start no tokens.
    std::size_t skipUntil = 0;
    std::size_t hashed = 0;
    // Marks the positions that offered tokens; only these may begin a literal run, so a run never
    // starts inside a skipped match.
    std::vector<std::uint8_t> startable(n + 1, 0);  // positions a token may start from
    // Holds pairs of (start, cost - 8 x start) with rising values, so the front is the cheapest
    // run start in the window.
    std::deque<std::pair<std::size_t, std::int64_t>> runStarts;
    // With stride 0 these come out as 4, 0, a wrapped huge value, 4, 8 and 0; consider drops the 0
    // and huge ones.
    const std::size_t explicitDistances[] = {4, stride, stride - 4, stride + 4, 8, 2 * stride};

    for (std::size_t i = 0; i <= n; ++i) {
        // Every position joins the hash chains, also those a long match skips.
        for (; hashed <= i && hashed + 3 <= n; ++hashed) {
            const std::uint32_t h = Hash3(data + hashed);
            chain[hashed] = head[h];
            head[h] = static_cast<std::int32_t>(hashed);
        }
        // A literal run of 9 to 40 bytes ending here costs 9 + 8 x its length
        // from its start: the cheapest start is the minimum of cost - 8 x
        // position over the window, kept in a queue.
        if (i >= 9 && startable[i - 9]) {
            // For example, a start at 10 with cost 100 gives 100 - 80 = 20; at i = 30 the run then
            // costs 20 + 240 + 9 = 269, which is 100 + 9 + 8 x 20.
            const std::int64_t value = std::int64_t{parse.cost[i - 9]} - 8 * std::int64_t(i - 9);
            while (!runStarts.empty() && runStarts.back().second >= value) runStarts.pop_back();
            runStarts.emplace_back(i - 9, value);
        }
        while (!runStarts.empty() && runStarts.front().first + 40 < i) runStarts.pop_front();
        if (!runStarts.empty()) {
            const std::int64_t bits = runStarts.front().second + 8 * std::int64_t(i) + 9;
            const std::size_t start = runStarts.front().first;
            parse.offer(i, static_cast<std::uint32_t>(bits), i - start, 0, kLiteralRun);
        }

        // Position n only receives offers. Skipped or unreached positions offer nothing.
        if (i == n || i < skipUntil || parse.cost[i] == std::numeric_limits<std::uint32_t>::max()) continue;
        startable[i] = 1;
        const std::uint32_t base = parse.cost[i];
        const std::size_t remaining = n - i;

        parse.offer(i + 1, base + kLiteralBits, 1, 0, kLiteral);
        if (remaining < 2) continue;

        // Short matches: every distance up to 32, lengths 2 to 4.
        std::size_t shortLen = 0;
        std::size_t shortDist = 0;
        // The first two bytes are checked before measuring. Only a strictly longer match replaces
        // the best, so among equal lengths the nearest distance stays.
        const std::size_t shortLimit = std::min<std::size_t>(4, remaining);
        for (std::size_t d = 1; d <= 32 && d <= i; ++d) {
            if (data[i - d] != data[i] || data[i - d + 1] != data[i + 1]) continue;
            const std::size_t len = MatchLength(data + i, data + i - d, shortLimit);
            if (len > shortLen) {
                shortLen = len;
                shortDist = d;
                if (len == shortLimit) break;
            }
        }

        // Longer matches: the row above, the previous pixel and the hash chain.
        std::size_t midLen = 0;
        std::size_t midDist = 0;
        std::size_t longLen = 0;
        std::size_t longDist = 0;
        const std::size_t limit = std::min(kMaxLength, remaining);
        auto consider = [&](std::size_t d) {
            if (d == 0 || d > i || d > kMaxDistance) return;
            // Only a match that may beat the best so far is measured.
            const bool mayBeatLong = longLen < limit && data[i - d + longLen] == data[i + longLen];
            const bool mayBeatMid = d <= 1024 && midLen < std::min<std::size_t>(18, limit) &&
                                    data[i - d + midLen] == data[i + midLen];
            if (!mayBeatLong && !mayBeatMid) return;
            const std::size_t len = MatchLength(data + i, data + i - d, limit);
            if (len < 3) return;
            // The mid token tracks the longest match at distance 1024 or less, capped at 18; the
            // long token tracks the longest match overall. For example, a 40-byte match at
            // distance 2000 updates only the long token.
            if (d <= 1024 && std::min<std::size_t>(len, 18) > midLen) {
                midLen = std::min<std::size_t>(len, 18);
                midDist = d;
            }
            if (len > longLen) {
                longLen = len;
                longDist = d;
            }
        };
        for (std::size_t d : explicitDistances) consider(d);
        if (remaining >= 3) {
            std::int32_t candidate = chain[i];
            // Follows the chain for at most searchDepth steps. It stops early on a full-length
            // match or on a distance past 16384, since older entries lie farther back.
            for (int depth = 0; candidate >= 0 && depth < searchDepth && longLen < limit; ++depth) {
                const std::size_t d = i - static_cast<std::size_t>(candidate);
                if (d > kMaxDistance) break;
                consider(d);
                candidate = chain[static_cast<std::size_t>(candidate)];
            }
        }

        // Every length up to the best is offered, because a shorter token can lead to a cheaper
        // continuation.
        for (std::size_t len = 2; len <= shortLen; ++len) parse.offer(i + len, base + kShortBits, len, shortDist, kShort);
        for (std::size_t len = 3; len <= midLen; ++len) parse.offer(i + len, base + kMidBits, len, midDist, kMid);
        if (longLen >= 3) {
            const std::size_t plain = std::min(longLen, kLongestPlainLength);
            // Long lengths start above midLen: at those lengths a 17-bit mid token already costs
            // less.
            for (std::size_t len = std::max<std::size_t>(3, midLen + 1); len <= plain; ++len)
                parse.offer(i + len, base + kLongBits, len, longDist, kLong);
            for (std::size_t len : {std::size_t{256}, std::size_t{1024}, std::size_t{4096}})
                if (longLen >= len) parse.offer(i + len, base + kLongBits, len, longDist, kLong);
            if (longLen >= kGoodEnoughLength) {
                // Continue only from the match's end: the longest special
                // length or the longest plain one.
                std::size_t taken = longLen >= 4096 ? 4096 : longLen >= 1024 ? 1024 : longLen >= 256 ? 256 : plain;
                skipUntil = i + taken;
            }
        }
    }

    // Walk back from the end to recover the tokens, then write them forwards.
    std::vector<std::size_t> ends;
    // Steps back from n by the length of each token ending there until it reaches 0, collecting
    // the token ends in reverse order.
    for (std::size_t at = n; at > 0; at -= parse.length[at]) ends.push_back(at);
    std::vector<std::uint8_t> out;
    out.reserve(n / 2 + 16);
    TokenWriter writer(out);
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        const std::size_t end = *it;
        const std::size_t len = parse.length[end];
        const std::size_t dist = parse.distance[end];
        const std::size_t start = end - len;
        switch (parse.kind[end]) {
        case kLiteral:
            writer.token(false);
            writer.byte(data[start]);
            break;
        case kLiteralRun:
            writer.token(true);
            // For example, a 20-byte run gives ((20-9) << 2) | 3 = 0x2F, followed by the 20 bytes.
            writer.byte(((len - 9) << 2) | 3);
            for (std::size_t k = 0; k < len; ++k) writer.byte(data[start + k]);
            break;
        case kShort:
            writer.token(true);
            // For example, distance 5 and length 3 give (4 << 2) | 1 = 0x11.
            writer.byte(((dist - 1) << 2) | (len - 2));
            break;
        case kMid:
            writer.token(true);
            // For example, distance 300 and length 10 give 0x80 | 18 = 0x92, then (11 << 4) | 7 =
            // 0xB7.
            writer.byte(0x80 | ((dist - 1) >> 4));
            writer.byte((((dist - 1) & 0x0F) << 4) | (len - 3));
            break;
        case kLong:
            writer.token(true);
            writer.byte(0xC0 | ((dist - 1) >> 8));
            writer.byte((dist - 1) & 0xFF);
            writer.byte(len == 4096 ? 0xFF : len == 1024 ? 0xFE : len == 256 ? 0xFD : len - 3);
            break;
        default: break;
        }
    }
    return out;
}

// Scans left to right. At each position it picks the element size from 1 to 4 whose repeats cover
// the most bytes. A run is written as two header bytes plus one element. Bytes in no run go out in
// literal blocks of up to 128.
std::vector<std::uint8_t> EncodeRunLengthStage(const std::uint8_t* data, std::size_t n) {
    std::vector<std::uint8_t> out;
    out.reserve(n + n / 128 + 16);
    std::size_t literalStart = 0;
    auto flushLiterals = [&](std::size_t end) {
        while (literalStart < end) {
            const std::size_t len = std::min<std::size_t>(128, end - literalStart);
            // The header is the block length minus 1 (0 to 127), so its top bit is clear, unlike a
            // run header.
            out.push_back(static_cast<std::uint8_t>(len - 1));
            out.insert(out.end(), data + literalStart, data + literalStart + len);
            literalStart += len;
        }
    };
    std::size_t i = 0;
    while (i < n) {
        std::size_t bestCover = 0;
        std::size_t bestSize = 0;
        for (std::size_t es = 1; es <= 4 && i + es <= n; ++es) {
            // The count is capped at 8192 so that count-1 fits 13 bits: five in the first header
            // byte and eight in the second.
            const std::size_t maxCount = std::min<std::size_t>(8192, (n - i) / es);
            std::size_t count = 1;
            while (count < maxCount && std::memcmp(data + i, data + i + count * es, es) == 0) ++count;
            // A run costs 2 + es bytes; it must save more than it costs.
            if (count * es > bestCover && count * es >= es + 4) {
                bestCover = count * es;
                bestSize = es;
            }
        }
        // The byte stays in the pending literal block.
        if (bestSize == 0) {
            ++i;
            continue;
        }
        flushLiterals(i);
        const std::size_t count = bestCover / bestSize;
        // For example, 300 zero bytes with size 1 give 0x81, then 0x2B (299 & 0xFF), then 0x00.
        out.push_back(static_cast<std::uint8_t>(0x80 | ((bestSize - 1) << 5) | ((count - 1) >> 8)));
        out.push_back(static_cast<std::uint8_t>((count - 1) & 0xFF));
        out.insert(out.end(), data + i, data + i + bestSize);
        i += bestCover;
        literalStart = i;
    }
    flushLiterals(n);
    return out;
}

std::vector<std::uint8_t> EncodeDeltaStage(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out(data, data + size);
    // Each difference is taken against the original data, not the output, and the first four bytes
    // pass through unchanged.
    for (std::size_t p = 4; p < size; ++p) out[p] = static_cast<std::uint8_t>(data[p] - data[p - 4]);
    return out;
}

std::vector<std::uint8_t> EncodeCompressedImage(const std::uint8_t* pixels, int width, int height,
                                                std::size_t pitch, const CompressedImageEncodeOptions& options) {
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return {};
    const std::size_t rowBytes = std::size_t(width) * 4;
    std::vector<std::uint8_t> picture(rowBytes * height);
    // Packs the rows without padding, so one row is exactly rowBytes apart, as the LZ stage's
    // stride expects; pitch may be larger than rowBytes.
    for (int y = 0; y < height; ++y) std::memcpy(picture.data() + y * rowBytes, pixels + y * pitch, rowBytes);

    std::vector<std::uint8_t> delta;
    std::vector<std::uint8_t> best;
    // The combinations are tried in the order none, delta, run-length, both. With options.flags at
    // 0 or above only the equal one runs, so any other value leaves the result empty.
    const int tries[] = {0, kCompressedDeltaFlag, kCompressedRunLengthFlag,
                         kCompressedDeltaFlag | kCompressedRunLengthFlag};
    for (int flags : tries) {
        if (options.flags >= 0 && flags != options.flags) continue;
        const std::vector<std::uint8_t>* source = &picture;
        if (flags & kCompressedDeltaFlag) {
            // Computed once and shared by both delta tries.
            if (delta.empty()) delta = EncodeDeltaStage(picture.data(), picture.size());
            source = &delta;
        }
        std::vector<std::uint8_t> runs;
        const std::uint8_t* lzInput = source->data();
        std::size_t lzSize = source->size();
        std::size_t stride = rowBytes;
        if (flags & kCompressedRunLengthFlag) {
            runs = EncodeRunLengthStage(source->data(), source->size());
            // Runs that hardly shorten the picture leave the LZ stage the same
            // work with its rows out of line: not worth a try.
            if (options.flags < 0 && runs.size() * 10 > source->size() * 9) continue;
            lzInput = runs.data();
            lzSize = runs.size();
            stride = 0;  // rows no longer line up
        }
        std::vector<std::uint8_t> payload = EncodeLzStage(lzInput, lzSize, stride, options.searchDepth);
        // A later try must be strictly smaller to replace the kept one, so ties keep the try with
        // fewer stages.
        if (!best.empty() && payload.size() + kCompressedImageHeaderSize >= best.size()) continue;

        CompressedImageHeader header;
        header.flags = static_cast<std::uint8_t>(flags);
        header.bpp = 4;
        header.payloadSize = static_cast<std::uint32_t>(payload.size());
        // The size of the run-length data that the LZ stage rebuilds; 0 when there is no
        // run-length stage.
        header.lzOutputSize = (flags & kCompressedRunLengthFlag) ? static_cast<std::uint32_t>(lzSize) : 0;
        header.width = static_cast<std::uint16_t>(width);
        header.height = static_cast<std::uint16_t>(height);
        best.assign(kCompressedImageHeaderSize, 0);
        WriteCompressedImageHeader(header, best.data());
        best.insert(best.end(), payload.begin(), payload.end());
    }
    return best;
}

}  // namespace tsuzuri::writers
