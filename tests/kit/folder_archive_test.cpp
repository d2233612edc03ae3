// Folder archives: the byte layout, the writer round trips, lookups by path,
// member reads, the LZ codec and damaged archives.
#include "kit/folder_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "kit/sjis.h"
#include "support/temp_folder.h"
#include "writers/folder_archive_writer.h"

namespace {

using kit::ArchivedMember;
using kit::FolderArchiveContext;
using kit::FolderArchiveFileEntry;
using testing_support::TempFolder;
using tsuzuri::writers::BuildFolderArchive;
using tsuzuri::writers::FolderArchiveCompression;
using tsuzuri::writers::FolderArchiveItem;
using tsuzuri::writers::FolderArchiveWriteOptions;

// Copies each character of the view into a byte vector, so expected member contents can be
// compared with what a read returned.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Compressible but not trivial: words from a small vocabulary.
std::vector<std::uint8_t> WordData(std::size_t size, std::uint32_t seed) {
    // Seven entries, picked by bits 16 and up of the generator state. Entry 4 begins with a zero
    // byte, so strlen would give 0 for it and its length is set by hand below.
    static const char* kWords[] = {"voice ", "picture ", "\xFF\xFE", "sound ", "\x00\x01\x02", "scene-", "tn_pg "};
    std::vector<std::uint8_t> out;
    std::uint32_t s = seed;
    while (out.size() < size) {
        // A linear congruential step, so the same seed always gives the same data and a failure
        // can be reproduced.
        s = s * 1103515245u + 12345u;
        const char* w = kWords[(s >> 16) % 7];
        // Index 4 copies its three bytes, zeros included; every other word copies up to its
        // terminator.
        std::size_t n = (s >> 16) % 7 == 4 ? 3 : std::strlen(w);
        out.insert(out.end(), w, w + n);
        // When bits 24 and up are a multiple of 5 (about one word in five), one byte from bits 8
        // to 15 follows the word. This breaks exact repeats, so the data compresses without being
        // trivially periodic.
        if ((s >> 24) % 5 == 0) out.push_back(static_cast<std::uint8_t>(s >> 8));
    }
    // The last word may run past the wanted size; this trims the result to exactly size bytes.
    out.resize(size);
    return out;
}

// Opens in binary mode so no bytes are translated, and truncates so a name used again, such as
// bad.trn, holds only the new image.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds the image in memory and writes it under name. EXPECT rather than ASSERT lets a build
// failure be reported while the test goes on to the open, which then fails. The default name is
// shared, so each call replaces the archive an earlier call wrote under it.
std::string WriteArchive(const TempFolder& temp, const std::vector<FolderArchiveItem>& items,
                         const FolderArchiveWriteOptions& options, const std::string& name = "a.trn") {
    std::vector<std::uint8_t> image;
    std::string error;
    EXPECT_TRUE(BuildFolderArchive(items, options, image, &error)) << error;
    WriteFile(temp.file(name), image);
    return temp.file(name);
}

// The buffer is 16 bytes larger than the entry's size, so a read that handed back more than the
// member holds would show up as a longer vector. A negative result gives an empty vector.
std::vector<std::uint8_t> ReadWholeMember(ArchivedMember& m) {
    std::vector<std::uint8_t> out(m.entry.size + 16);
    std::int64_t n = kit::ReadArchivedMember(m, out.data(), static_cast<std::int64_t>(out.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
}

// Reads piece bytes at a time until a read returns 0 (the end) or a negative value (an error),
// keeping only the n bytes each read gave. For a 10-byte member and piece 7 this reads 7, then 3,
// then 0.
std::vector<std::uint8_t> ReadInPieces(ArchivedMember& m, std::int64_t piece) {
    std::vector<std::uint8_t> out, buf(static_cast<std::size_t>(piece));
    while (true) {
        std::int64_t n = kit::ReadArchivedMember(m, buf.data(), piece);
        if (n <= 0) break;
        out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
    return out;
}

// Lays out a stream by hand: the decoded size as four little-endian bytes, the stream size as four
// more, the escape byte, then the codes.
std::vector<std::uint8_t> LzStream(std::uint32_t size, std::uint8_t escape, std::vector<std::uint8_t> codes) {
    // The stream size counts its own 9-byte header (4 + 4 + 1) as well as the codes.
    std::uint32_t packed = static_cast<std::uint32_t>(codes.size() + 9);
    std::vector<std::uint8_t> s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<std::uint8_t>(packed >> (8 * i)));
    s.push_back(escape);
    s.insert(s.end(), codes.begin(), codes.end());
    return s;
}

// ---- LZ ----

TEST(FolderArchiveLz, WorkedExampleDecodes) {
    // Trace: literals 41 42 43, then the escape and code 0x00, which gives length (0 >> 3) + 4 = 4
    // and two low bits 0, so one distance byte follows. That byte, 0x02, is distance minus one, so
    // the copy starts 3 back. Copying four bytes one at a time from three back overlaps its own
    // output and gives 41 42 43 41, seven bytes in all.
    std::vector<std::uint8_t> stream = LzStream(7, 0xFF, {0x41, 0x42, 0x43, 0xFF, 0x00, 0x02});
    // Six codes plus the 9-byte header make 15, held in the low byte of the stream size field.
    EXPECT_EQ(stream[4], 15);  // the stream size counts its header
    std::vector<std::uint8_t> out(7);
    ASSERT_EQ(kit::DecodeFolderArchiveLz(stream.data(), stream.size(), out.data(), out.size()), 7);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x41, 0x42, 0x43, 0x41, 0x42, 0x43, 0x41}));
    // With no output buffer and size 0 the call still returns the decoded size, 7.
    EXPECT_EQ(kit::DecodeFolderArchiveLz(stream.data(), stream.size(), nullptr, 0), 7);
}

TEST(FolderArchiveLz, DecodesEachKindOfCode) {
    struct Case {
        const char* what;
        std::uint8_t escape;
        std::vector<std::uint8_t> codes;
        std::vector<std::uint8_t> expected;
    };
    // One literal 0x61 followed by an 8-byte match at distance 1 gives nine 0x61 bytes.
    std::vector<std::uint8_t> run9(9, 0x61);
    // Four literals and a 100-byte match at distance 4.
    std::vector<std::uint8_t> long104(104, 0x5A);
    // 300 literal 0x10 bytes, then four more copied from 300 back, 304 bytes in all.
    std::vector<std::uint8_t> far(300, 0x10);
    far.push_back(0x10);
    far.push_back(0x10);
    far.push_back(0x10);
    far.push_back(0x10);
    // None of these literals equals the escape 0x80, so none of them needs escaping.
    std::vector<std::uint8_t> farCodes(300, 0x10);
    // length 4, two distance bytes: distance 300 - 1 = 299 = 0x012B.
    farCodes.insert(farCodes.end(), {0x80, 0x01, 0x2B, 0x01});
    // In the last case the code after the escape is 0x01: length bits 0 give length 4, and low
    // bits 1 say two distance bytes follow, read little-endian as 0x012B = 299, so the copy starts
    // 300 back at the first literal.
    const Case cases[] = {
        {"escape byte as a literal", 0x80, {0x01, 0x80, 0x80, 0x02}, {0x01, 0x80, 0x02}},
        // c = 0x20: length (4 >> 3 = 4) + 4 = 8, distance 1: one byte repeated.
        {"distance 1 repeats a byte", 0xF0, {0x61, 0xF0, 0x20, 0x00}, run9},
        // b above the escape moves down by one: b = 0x21 with E = 0x05 is c = 0x20.
        {"code above the escape", 0x05, {0x61, 0x05, 0x21, 0x00}, run9},
        // c = 0x04 | 0: length 0 + (3 << 5) + 4 = 100, distance 4.
        {"length extension byte", 0xEE, {0x5A, 0x5A, 0x5A, 0x5A, 0xEE, 0x04, 0x03, 0x03}, long104},
        {"two distance bytes", 0x80, farCodes, far},
    };
    // Each case runs twice, once with a buffer of exactly the decoded size and once with
    // kFolderArchiveLzSlack spare bytes. Both runs must return the same count.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> stream = LzStream(static_cast<std::uint32_t>(c.expected.size()), c.escape, c.codes);
        // Exactly the size, and with room for the word-wide paths.
        for (std::size_t room : {std::size_t{0}, kit::kFolderArchiveLzSlack}) {
            std::vector<std::uint8_t> out(c.expected.size() + room);
            EXPECT_EQ(kit::DecodeFolderArchiveLz(stream.data(), stream.size(), out.data(), out.size()),
                      static_cast<std::int64_t>(c.expected.size()))
                << c.what;
            // Drops the spare bytes before comparing, so only the decoded part is checked.
            out.resize(c.expected.size());
            EXPECT_EQ(out, c.expected) << c.what << " room " << room;
        }
    }
}

// Every short period and the lengths around the word-wide limits, each
// match between enough literals that the word-wide paths take it, checked
// against copying byte by byte.
TEST(FolderArchiveLz, MatchesOfEveryShortDistanceDecode) {
    // 40 distances times 13 lengths, each decoded with and without slack.
    for (std::size_t distance = 1; distance <= 40; ++distance) {
        for (std::size_t length : {4, 5, 9, 15, 16, 17, 31, 32, 33, 35, 36, 100, 1000}) {
            std::vector<std::uint8_t> codes, expected;
            // Literal bytes come out as (i * 37 + distance) % 251, always at most 250, so they
            // never equal the escape 0xFF. The 48 literals reach past the largest distance, 40.
            for (std::size_t i = 0; i < 48; ++i) {
                auto b = static_cast<std::uint8_t>((i * 37 + distance) % 251);
                codes.push_back(b);
                expected.push_back(b);
            }
            // The length minus four keeps its low five bits in bits 3 to 7 of the code. When it is
            // 32 or more, flag 4 is set and an extension byte holds the rest. For length 1000: 996
            // = 31 * 32 + 4, so the code is 4 << 3 | 4 = 0x24 and the extension byte is 31. Two
            // low bits stay 0, so one distance byte follows.
            std::size_t c = ((length - 4) & 31) << 3 | (length - 4 >= 32 ? 4 : 0);
            codes.push_back(0xFF);
            codes.push_back(static_cast<std::uint8_t>(c));
            if (length - 4 >= 32) codes.push_back(static_cast<std::uint8_t>((length - 4) >> 5));
            codes.push_back(static_cast<std::uint8_t>(distance - 1));
            // Builds the expected bytes by copying one at a time from distance back. This gives
            // the repeating pattern that an overlapping match must produce when length exceeds
            // distance.
            for (std::size_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
            // 80 literals after the match give the decoder more output after the match's end, so
            // paths that copy whole words must stop exactly where the match ends.
            for (std::size_t i = 0; i < 80; ++i) {
                codes.push_back(static_cast<std::uint8_t>(i));
                expected.push_back(static_cast<std::uint8_t>(i));
            }
            std::vector<std::uint8_t> stream =
                LzStream(static_cast<std::uint32_t>(expected.size()), 0xFF, codes);
            for (std::size_t room : {std::size_t{0}, kit::kFolderArchiveLzSlack}) {
                std::vector<std::uint8_t> out(expected.size() + room);
                // ASSERT stops at the first mismatch instead of reporting hundreds of failures
                // from the same cause.
                ASSERT_EQ(kit::DecodeFolderArchiveLz(stream.data(), stream.size(), out.data(), out.size()),
                          static_cast<std::int64_t>(expected.size()));
                out.resize(expected.size());
                ASSERT_EQ(out, expected) << "distance " << distance << " length " << length << " room " << room;
            }
        }
    }
}

TEST(FolderArchiveLz, RefusesDamagedStreams) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> stream;
        std::size_t outputSize;
    };
    // A stream size of 200 for a stream only 12 bytes long.
    std::vector<std::uint8_t> longPacked = LzStream(3, 0xFF, {1, 2, 3});
    longPacked[4] = 200;  // says more bytes than there are
    std::vector<std::uint8_t> shortPacked = LzStream(3, 0xFF, {1, 2, 3});
    // A stream size of 5 is smaller than the 9-byte header itself.
    shortPacked[4] = 5;  // less than its own header
    // In order: a second code 0x03 has low bits 3, which no code uses. Distance byte 0x05 means 6
    // back with only 2 bytes written. In "length past the end" the buffer has room for 5 bytes,
    // but the header's size of 4 bounds the output. The last three cases end the stream after the
    // escape, before the distance byte, or before the extension byte that flag 4 asks for.
    const Case cases[] = {
        {"shorter than a header", {7, 0, 0, 0, 9, 0, 0}, 7},
        {"stream size past the buffer", longPacked, 3},
        {"stream size inside the header", shortPacked, 3},
        {"output too small", LzStream(7, 0xFF, {0x41, 0x42, 0x43, 0xFF, 0x00, 0x02}), 6},
        {"low bits 3", LzStream(8, 0xFF, {0x41, 0x42, 0x43, 0x44, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00}), 8},
        {"distance before the start", LzStream(7, 0xFF, {0x41, 0x42, 0xFF, 0x00, 0x05}), 7},
        {"length past the end", LzStream(4, 0xFF, {0x41, 0xFF, 0x00, 0x00}), 5},
        {"escape cut off", LzStream(2, 0xFF, {0x41, 0xFF}), 2},
        {"distance cut off", LzStream(6, 0xFF, {0x41, 0x42, 0xFF, 0x01, 0x00}), 6},
        {"extension cut off", LzStream(40, 0xFF, {0x41, 0xFF, 0x04}), 40},
        {"fewer bytes than the header says", LzStream(9, 0xFF, {0x41, 0x42}), 9},
    };
    // Every damaged stream must give -1, whatever the buffer size.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(c.outputSize);
        EXPECT_EQ(kit::DecodeFolderArchiveLz(c.stream.data(), c.stream.size(), out.data(), out.size()), -1) << c.what;
    }
}

TEST(FolderArchiveLz, EncoderRoundTrips) {
    // Three passes over 0 to 255 put every byte value into the input, so whichever escape the
    // encoder picks also appears as a literal and must be escaped.
    std::vector<std::uint8_t> everyByte;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 256; ++i) everyByte.push_back(static_cast<std::uint8_t>(i));
    std::vector<std::uint8_t> noise(5000);
    std::uint32_t s = 7;
    // Keeps the top byte of each linear congruential step, which gives data with few matches.
    for (auto& b : noise) b = static_cast<std::uint8_t>((s = s * 1664525u + 1013904223u) >> 24);
    // The inputs cover an empty input, a single byte, every byte value, a long zero run, noise and
    // word data.
    const std::vector<std::uint8_t> inputs[] = {
        {}, {0x42}, everyByte, std::vector<std::uint8_t>(100000, 0), noise, WordData(200000, 3),
    };
    for (const auto& in : inputs) {
        std::vector<std::uint8_t> stream = tsuzuri::writers::EncodeFolderArchiveLz(in.data(), in.size());
        for (std::size_t room : {std::size_t{0}, kit::kFolderArchiveLzSlack}) {
            std::vector<std::uint8_t> out(in.size() + room);
            ASSERT_EQ(kit::DecodeFolderArchiveLz(stream.data(), stream.size(), out.data(), out.size()),
                      static_cast<std::int64_t>(in.size()));
            out.resize(in.size());
            EXPECT_EQ(out, in);
        }
        // 100000 zero bytes must pack into fewer than 200 stream bytes, header included, which is
        // only possible if the encoder uses long matches with extension bytes.
        if (in.size() == 100000) {
            EXPECT_LT(stream.size(), 200u);
        }
    }
}

// ---- Layout ----

void Put(std::vector<std::uint8_t>& v, std::size_t at, std::uint64_t value, std::size_t width) {
    // Writes value as width little-endian bytes at offset at, growing the vector with zeros as
    // needed, so fields can be placed past the current end in any order.
    if (v.size() < at + width) v.resize(at + width, 0);
    for (std::size_t i = 0; i < width; ++i) v[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A version-5 archive built byte by byte, unscrambled (the second key is all
// zero): one folder "D" holding one stored file "ab.txt".
TEST(FolderArchiveLayout, ReadsAnArchiveBuiltByHand) {
    std::vector<std::uint8_t> block;
    // Name table: "D" at 0 (L 1), "ab.txt" at 12 (L 2).
    Put(block, 0, 1, 2);
    Put(block, 2, 'D', 2);
    block.insert(block.end(), {'D', 0, 0, 0, 'D', 0, 0, 0});
    Put(block, 12, 2, 2);
    Put(block, 14, 'A' + 'B' + '.' + 'T' + 'X' + 'T', 2);
    block.insert(block.end(), {'A', 'B', '.', 'T', 'X', 'T', 0, 0, 'a', 'b', '.', 't', 'x', 't', 0, 0});
    std::size_t fileTable = block.size();  // 32
    // Root's entry "D": a directory whose record is at 16.
    Put(block, fileTable + 0, 0, 4);
    Put(block, fileTable + 4, 0x10, 4);
    Put(block, fileTable + 32, 16, 4);
    Put(block, fileTable + 36, 0, 4);
    Put(block, fileTable + 40, 0xFFFFFFFF, 4);
    // D's entry "ab.txt": 5 stored bytes at data offset 0.
    Put(block, fileTable + 44 + 0, 12, 4);
    Put(block, fileTable + 44 + 4, 0x20, 4);
    Put(block, fileTable + 44 + 32, 0, 4);
    Put(block, fileTable + 44 + 36, 5, 4);
    Put(block, fileTable + 44 + 40, 0xFFFFFFFF, 4);
    std::size_t dirTable = block.size();
    // Each directory record holds four fields: the first, the record's own offset (0 for the root,
    // 16 for D, which is what D's entry points at), the parent's offset (all ones for the root, 0
    // for D), the number of entries, and the offset of the first entry in the file table.
    Put(block, dirTable + 0, 0, 4);  // root
    Put(block, dirTable + 4, 0xFFFFFFFF, 4);
    Put(block, dirTable + 8, 1, 4);
    Put(block, dirTable + 12, 0, 4);
    Put(block, dirTable + 16, 16, 4);  // D
    Put(block, dirTable + 20, 0, 4);
    Put(block, dirTable + 24, 1, 4);
    Put(block, dirTable + 28, 44, 4);

    // The 28-byte header: the magic, version 5, the block size, the data start, the block start,
    // the file and directory table offsets counted from the block, and code page 932.
    std::vector<std::uint8_t> file;
    file.insert(file.end(), {'D', 'X'});
    Put(file, 2, 5, 2);
    Put(file, 4, block.size(), 4);
    Put(file, 8, 28, 4);       // data start
    // The name table, and so the whole block, begins right after the five data bytes.
    Put(file, 12, 28 + 5, 4);  // name table start
    Put(file, 16, fileTable, 4);
    Put(file, 20, dirTable, 4);
    Put(file, 24, 932, 4);
    file.insert(file.end(), {'h', 'e', 'l', 'l', 'o'});
    file.insert(file.end(), block.begin(), block.end());

    TempFolder temp;
    WriteFile(temp.file("hand.trn"), file);
    FolderArchiveContext archive;
    ASSERT_EQ(kit::OpenFolderArchiveFile(archive, temp.file("hand.trn")), 0);
    ArchivedMember m;
    // A lower-case folder, an upper-case name and a backslash still find the member, because
    // lookups compare upper-cased names.
    ASSERT_EQ(kit::OpenArchivedMember(m, archive, "d\\AB.TXT"), 0);
    EXPECT_EQ(ReadWholeMember(m), Bytes("hello"));
    kit::CloseFolderArchive(archive);
}

TEST(FolderArchiveLayout, ScramblesAtTheKeyPositionsOfEachVersion) {
    // Versions 0 to 4 key every byte by its file position; 5 and 6 key the
    // header block from 0 and member bytes from the member's size.
    TempFolder temp;
    std::vector<std::uint8_t> plain = Bytes("0123456789abcdefghij");
    kit::FolderArchiveKey key;
    kit::MakeFolderArchiveKey("", key);
    for (int version : {1, 4, 5, 6}) {
        FolderArchiveWriteOptions options;
        options.version = version;
        std::vector<std::uint8_t> image;
        ASSERT_TRUE(BuildFolderArchive({{"m.bin", plain, false, FolderArchiveCompression::Store}}, options, image));
        const kit::FolderArchiveLayout& layout = *kit::GetFolderArchiveLayout(version);
        std::size_t dataStart = layout.headerSize;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            // From version 5 on, member byte i is keyed at position size + i. For the 20-byte
            // member, byte 0 uses key[20 % 12] = key[8]. Older versions key it at its file offset,
            // headerSize + i. The only member begins right after the header.
            std::size_t q = version >= 5 ? plain.size() + i : dataStart + i;
            EXPECT_EQ(image[dataStart + i] ^ key[q % 12], plain[i]) << "version " << version << " byte " << i;
        }
        // In every version the header's first two bytes are keyed from position 0.
        EXPECT_EQ(image[0] ^ key[0], 'D');
        EXPECT_EQ(image[1] ^ key[1], 'X');
    }
}

TEST(FolderArchiveLayout, SearchNamesHaveAtLeastOneZeroByte) {
    FolderArchiveContext context;
    struct Case {
        const char* name;
        std::uint16_t length;
    } cases[] = {{"", 1}, {"abc", 1}, {"abcd", 2}, {"abcde", 2}, {"abcdefgh", 3}};
    for (const Case& c : cases) {
        kit::ArchiveSearchName s;
        std::size_t bytes = 0;
        ASSERT_EQ(kit::MakeArchiveSearchName(context, s, c.name, &bytes), 0);
        EXPECT_EQ(s.length, c.length) << c.name;
        // The count of bytes used from the path is the whole name when it holds no separator.
        EXPECT_EQ(bytes, std::strlen(c.name));
        EXPECT_EQ(s.bytes[bytes], 0);
    }
    kit::ArchiveSearchName s;
    // The name stops at the first separator, "ab\\cd" gives "AB", and the parity is the sum of the
    // upper-cased bytes.
    ASSERT_EQ(kit::MakeArchiveSearchName(context, s, "ab\\cd"), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.bytes.data())), "AB");
    EXPECT_EQ(s.parity, 'A' + 'B');
}

// ---- Writer round trips ----

TEST(FolderArchiveWriter, RoundTripsEveryVersionStoredAndCompressed) {
    TempFolder temp;
    std::vector<std::uint8_t> big = WordData(70000, 11);
    std::vector<std::uint8_t> small = Bytes("tiny member");
    // Each version 0 to 6, stored and compressed, with a large member, a nested member, an empty
    // member and an empty folder.
    for (int version = 0; version <= 6; ++version) {
        for (auto compression : {FolderArchiveCompression::Store, FolderArchiveCompression::Compress}) {
            FolderArchiveWriteOptions options;
            options.version = version;
            std::vector<FolderArchiveItem> items = {
                {"big.bin", big, false, compression},
                {"dir/sub/small.txt", small, false, compression},
                {"dir/empty.bin", {}, false, compression},
                {"emptyfolder", {}, true},
            };
            std::string path = WriteArchive(temp, items, options);
            FolderArchiveContext archive;
            ASSERT_EQ(kit::OpenFolderArchiveFile(archive, path), 0) << version;
            // Versions 0 and 1 store even when compression is asked for, so a compressed member is
            // expected only from version 2.
            bool compressedExpected = compression == FolderArchiveCompression::Compress && version >= 2;
            // Whole at once (with room to spare and exactly), and in pieces.
            for (std::int64_t piece :
                 {std::int64_t{1} << 20, std::int64_t{70000}, std::int64_t{7}, std::int64_t{4096}}) {
                ArchivedMember m;
                ASSERT_EQ(kit::OpenArchivedMember(m, archive, "BIG.BIN"), 0) << version;
                EXPECT_EQ(m.entry.compressed, compressedExpected) << version;
                EXPECT_EQ(ReadInPieces(m, piece), big) << "version " << version << " piece " << piece;
            }
            ArchivedMember m;
            ASSERT_EQ(kit::OpenArchivedMember(m, archive, "dir/sub/small.txt"), 0) << version;
            EXPECT_EQ(ReadInPieces(m, 3), small) << version;
            kit::FolderArchiveFileEntry e;
            // Versions below 6 find entries through the 32-bit lookup and version 6 only through
            // the 64-bit one, because version 6 uses wider fields.
            EXPECT_EQ(kit::FindFolderArchiveEntry32(archive, "dir/empty.bin", e), version < 6);
            EXPECT_EQ(kit::FindFolderArchiveEntry64(archive, "dir/empty.bin", e), version == 6);
            kit::CloseFolderArchive(archive);
        }
    }
}

TEST(FolderArchiveMember, ReadSeekTellAndEnd) {
    TempFolder temp;
    FolderArchiveWriteOptions options;
    for (auto compression : {FolderArchiveCompression::Store, FolderArchiveCompression::Compress}) {
        std::string path = WriteArchive(temp, {{"m", Bytes("abcdefghij"), false, compression}, {"zero", {}}}, options);
        FolderArchiveContext archive;
        ASSERT_EQ(kit::OpenFolderArchiveFile(archive, path), 0);
        ArchivedMember m;
        ASSERT_EQ(kit::OpenArchivedMember(m, archive, "m"), 0);
        char buf[16] = {};
        struct Step {
            std::int64_t offset;
            int origin;
            std::int64_t expectedPosition;
            std::string nextFour;
        } steps[] = {
            {3, 0, 3, "defg"}, {-2, 1, 5, "fghi"}, {-3, 2, 7, "hij"}, {10, 2, 10, ""}, {-50, 1, 0, "abcd"},
        };
        // Origins 0, 1 and 2 count from the start, the current position and the end. Trace: 3 from
        // the start, then reading four bytes moves to 7; -2 from there is 5; after reading, -3
        // from the end is 7. Seeking 10 past the end stays at 10, and -50 from the current
        // position stops at 0. Seeks past either end clamp rather than fail.
        for (const Step& s : steps) {
            ASSERT_EQ(kit::SeekArchivedMember(m, s.offset, s.origin), 0);
            EXPECT_EQ(kit::TellArchivedMember(m), s.expectedPosition);
            // Every seek clears the end flag, including the one after step four's read hit the
            // end.
            EXPECT_EQ(kit::IsArchivedMemberEof(m), 0);
            std::int64_t n = kit::ReadArchivedMember(m, buf, 4);
            EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), s.nextFour);
        }
        // The end flag is set by a read that finds the end.
        kit::SeekArchivedMember(m, 0, 2);
        EXPECT_EQ(kit::ReadArchivedMember(m, buf, 4), 0);
        // -1 means a read has reached the end.
        EXPECT_EQ(kit::IsArchivedMemberEof(m), -1);

        ArchivedMember zero;
        ASSERT_EQ(kit::OpenArchivedMember(zero, archive, "ZERO"), 0);
        // An empty member's first read already returns 0 and sets the flag.
        EXPECT_EQ(kit::ReadArchivedMember(zero, buf, 4), 0);
        EXPECT_EQ(kit::IsArchivedMemberEof(zero), -1);
        kit::CloseFolderArchive(archive);
    }
}

TEST(FolderArchiveLookup, FindsByPathWithoutRegardToLetterCase) {
    TempFolder temp;
    const std::string tsu = kit::Sj("ッ");  // trail byte 'b'
    const std::string hyo = kit::Sj("表");  // trail byte '\'
    // Differs from "ッ" only in its trail byte being upper-cased. Lookups upper-case single-byte
    // characters only, so this must not match.
    const std::string notTsu = "\x83\x42";  // 'b' upper-cased: another character
    std::vector<FolderArchiveItem> items = {
        {"ABCD", Bytes("four")},      {"abcde", Bytes("five")},       {"Sub/Inner.bin", Bytes("inner")},
        {tsu + ".txt", Bytes("tsu")}, {hyo + "/x.bin", Bytes("hyo")},
        // Only "." and ".." are special: more dots make a plain name.
        {"...", Bytes("dots")},       {"Sub/....", Bytes("inner dots")}, {"..../y.bin", Bytes("dots folder")},
    };
    // Lookups are checked for an old version, version 5 and version 6.
    for (int version : {1, 5, 6}) {
        FolderArchiveWriteOptions options;
        options.version = version;
        FolderArchiveContext archive;
        ASSERT_EQ(kit::OpenFolderArchiveFile(archive, WriteArchive(temp, items, options)), 0);
        struct Case {
            std::string path;
            const char* expected;  // nullptr: nothing found
        } cases[] = {
            {"abcd", "four"},
            {"ABCDE", "five"},
            {"abcdef", nullptr},
            {"abc", nullptr},
            {"sub/inner.BIN", "inner"},
            {"SUB\\INNER.BIN", "inner"},
            {"\\sub\\inner.bin", "inner"},
            {"sub/./../sub/inner.bin", "inner"},
            {"sub", nullptr},  // a folder, not a file
            {"sub/", nullptr},
            {"abcd/inner.bin", nullptr},  // a file named as a folder
            {"sub/inner.bin/x", nullptr},
            {"nothing/inner.bin", nullptr},
            {"..", nullptr},
            {tsu + ".TXT", "tsu"},
            {notTsu + ".txt", nullptr},
            {hyo + "\\X.BIN", "hyo"},
            {"...", "dots"},
            {"/...", "dots"},
            {"sub/....", "inner dots"},
            {"sub/../sub/....", "inner dots"},
            {"..../Y.BIN", "dots folder"},
            {"sub/...", nullptr},
        };
        // Among the failures: a prefix or an extension of a name never matches; a folder or a
        // trailing separator is not a file; "..." in sub is not the root's "...". The "." and ".."
        // parts are resolved before lookup.
        for (const Case& c : cases) {
            ArchivedMember m;
            int r = kit::OpenArchivedMember(m, archive, c.path);
            if (!c.expected) {
                EXPECT_EQ(r, -1) << "version " << version << " " << c.path;
                continue;
            }
            ASSERT_EQ(r, 0) << "version " << version << " " << c.path;
            EXPECT_EQ(ReadWholeMember(m), Bytes(c.expected)) << c.path;
        }
        EXPECT_EQ(archive.currentDirectory, 0u);  // lookups leave the current directory alone
        kit::CloseFolderArchive(archive);
    }
}

TEST(FolderArchiveLookup, ChangesDirectoryAndRestoresOnFailure) {
    TempFolder temp;
    FolderArchiveContext archive;
    ASSERT_EQ(kit::OpenFolderArchiveFile(archive, WriteArchive(temp, {{"a/b/c.bin", Bytes("c")}}, {})), 0);
    // The root has no parent, so ".." from the root fails.
    EXPECT_EQ(kit::ChangeFolderArchiveDirectory(archive, "..", true), -1);  // the root has no parent
    ASSERT_EQ(kit::ChangeFolderArchiveDirectory(archive, "a/b", true), 0);
    std::uint64_t inB = archive.currentDirectory;
    EXPECT_NE(inB, 0u);
    kit::ArchiveSearchName failed;
    // ".." succeeds and "x" then fails. failed receives the upper-cased part that was not found,
    // and the current directory goes back to where it was before the call.
    EXPECT_EQ(kit::ChangeFolderArchiveDirectory(archive, "../x/y", true, &failed), -1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(failed.bytes.data())), "X");
    EXPECT_EQ(archive.currentDirectory, inB);
    FolderArchiveFileEntry e;
    EXPECT_TRUE(kit::FindFolderArchiveEntry(archive, "c.bin", e));  // relative to the current directory
    // "/" returns to the root, whose record offset is 0.
    ASSERT_EQ(kit::ChangeFolderArchiveDirectory(archive, "/", true), 0);
    EXPECT_EQ(archive.currentDirectory, 0u);
    kit::CloseFolderArchive(archive);
}

// ---- Keys and code pages ----

TEST(FolderArchiveKeys, KeyTextAndSecondKey) {
    TempFolder temp;
    FolderArchiveWriteOptions withText;
    withText.keyText = "secret";
    FolderArchiveWriteOptions second;
    second.secondKey = true;
    FolderArchiveContext archive;
    std::string textPath = WriteArchive(temp, {{"m", Bytes("x")}}, withText, "text.trn");
    // An archive scrambled with a key text opens only when the same text is given.
    EXPECT_EQ(kit::OpenFolderArchiveFile(archive, textPath), -1);
    EXPECT_EQ(kit::OpenFolderArchiveFile(archive, textPath, "secret"), 0);
    // A second-key archive opens with no key text. The same context is opened again each time.
    EXPECT_EQ(kit::OpenFolderArchiveFile(archive, WriteArchive(temp, {{"m", Bytes("x")}}, second, "second.trn")), 0);
    ArchivedMember m;
    ASSERT_EQ(kit::OpenArchivedMember(m, archive, "M"), 0);
    EXPECT_EQ(ReadWholeMember(m), Bytes("x"));
    kit::CloseFolderArchive(archive);

    // A key text repeats to fill the key; 12 bytes and more take the first 12.
    kit::FolderArchiveKey a, b, c;
    kit::MakeFolderArchiveKey("abc", a);
    kit::MakeFolderArchiveKey("abcabcabcabc", b);
    kit::MakeFolderArchiveKey("abcabcabcabcZZZ", c);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b, c);
}

TEST(FolderArchiveKeys, XorAppliesTheKeyFromAnyPosition) {
    kit::FolderArchiveKey key;
    kit::MakeFolderArchiveKey("", key);
    std::vector<std::uint8_t> data(301);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    for (std::uint64_t q : {0u, 5u, 11u, 1000001u}) {
        std::vector<std::uint8_t> x = data;
        // The result is the key position after the last byte, (q + size) % 12, so a caller can
        // carry on with the next chunk. For q = 5 and 301 bytes: 306 % 12 = 6. q = 1000001 leaves
        // 5 mod 12, so it gives the same bytes as q = 5.
        EXPECT_EQ(kit::XorFolderArchiveData(x.data(), x.size(), q, key), (q + x.size()) % 12);
        for (std::size_t i = 0; i < x.size(); ++i) ASSERT_EQ(x[i], data[i] ^ key[(q + i) % 12]) << q << " " << i;
    }
}

TEST(FolderArchiveCodePages, NamesInEachCodePage) {
    TempFolder temp;
    const std::string japanese = kit::Sj("音声/あ.ogg");
    struct Case {
        std::uint32_t codePage;
        std::string name;
    } cases[] = {{932, japanese},        {65001, japanese},       {1200, japanese},        {1201, japanese},
                 {936, "dir/Plain.ogg"}, {1252, "dir/Plain.ogg"}, {32767, "dir/Plain.ogg"}};
    // Japanese names are written under 932, 65001, 1200 and 1201, and ASCII names under the rest,
    // including 32767.
    for (const Case& c : cases) {
        FolderArchiveWriteOptions options;
        options.codePage = c.codePage;
        FolderArchiveContext archive;
        ASSERT_EQ(kit::OpenFolderArchiveFile(archive, WriteArchive(temp, {{c.name, Bytes("v")}}, options)), 0);
        EXPECT_EQ(archive.codePage, c.codePage);
        std::int64_t position = 0, size = 0;
        // The name is given upper-cased in Shift-JIS, whatever code page the archive records, and
        // the lookup still finds the member.
        EXPECT_EQ(kit::GetFolderArchiveFileInfo(archive, kit::UpperSjis(c.name), position, size), 0) << c.codePage;
        EXPECT_EQ(size, 1);
        kit::CloseFolderArchive(archive);
    }
}

// ---- Damaged archives ----

// Archives written with the second key are unscrambled, so fields can be
// patched in place.
struct PlainArchive {
    // Absolute offsets within image of the block and of the two tables inside it.
    std::vector<std::uint8_t> image;
    std::size_t blockStart = 0, fileTable = 0, dirTable = 0;
};

PlainArchive MakePlainArchive(int version) {
    FolderArchiveWriteOptions options;
    options.version = version;
    options.secondKey = true;
    PlainArchive a;
    EXPECT_TRUE(BuildFolderArchive({{"dir/m.bin", WordData(3000, 5), false, FolderArchiveCompression::Compress},
                                    {"s.bin", Bytes("stored"), false, FolderArchiveCompression::Store}},
                                   options, a.image));
    // The field size is 4 before version 6 and 8 in version 6; get reads one little-endian field
    // of that width.
    std::size_t f = kit::GetFolderArchiveLayout(version)->fieldSize;
    auto get = [&](std::size_t at) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < f; ++i) v |= static_cast<std::uint64_t>(a.image[at + i]) << (8 * i);
        return static_cast<std::size_t>(v);
    };
    // The header holds the block start at 8 + f, and the table offsets, counted from the block, at
    // 8 + 2f and 8 + 3f. The hand-built archive uses 12, 16 and 20 for f = 4.
    a.blockStart = get(8 + f);
    a.fileTable = a.blockStart + get(8 + 2 * f);
    a.dirTable = a.blockStart + get(8 + 3 * f);
    return a;
}

TEST(FolderArchiveDamage, RefusesDamagedArchivesWithAReport) {
    TempFolder temp;
    for (int version : {5, 6}) {
        const kit::FolderArchiveLayout& l = *kit::GetFolderArchiveLayout(version);
        std::size_t f = l.fieldSize, e = l.fileEntrySize;
        // The root holds "dir" then "s.bin"; "dir" holds "m.bin".
        std::size_t sEntry = 0, mEntry = 0;
        {
            PlainArchive a = MakePlainArchive(version);
            // The entries follow the order in the comment above: "dir" first, "s.bin" second, and
            // "m.bin", which "dir" holds, third.
            sEntry = a.fileTable + e;
            mEntry = a.fileTable + 2 * e;
        }
        struct Case {
            const char* what;
            std::function<void(PlainArchive&)> damage;
            bool opens;          // the archive still opens
            const char* member;  // and this member is refused
        };
        // Within an entry, 2f + 24 holds the record or data offset, 3f + 24 the size, and 4f + 24
        // the compressed size. "damaged stream" changes the second byte of m.bin's stream, which
        // begins after s.bin's six stored bytes, so the decoded size the stream gives no longer
        // matches its entry.
        const Case cases[] = {
            {"version 7", [](PlainArchive& a) { a.image[2] = 7; }, false, nullptr},
            {"block past the end", [](PlainArchive& a) { Put(a.image, 4, 0x7FFFFFFF, 4); }, false, nullptr},
            {"directory table outside the block", [&](PlainArchive& a) { Put(a.image, 8 + 3 * f, 0xFFFFFF, f); }, false,
             nullptr},
            {"stored member past the end", [&](PlainArchive& a) { Put(a.image, sEntry + 3 * f + 24, 1u << 30, f); },
             true, "s.bin"},
            {"compressed size past the end", [&](PlainArchive& a) { Put(a.image, mEntry + 4 * f + 24, 1u << 30, f); },
             true, "dir/m.bin"},
            {"decoded size too large",
             [&](PlainArchive& a) { Put(a.image, mEntry + 3 * f + 24, std::uint64_t{1} << 31, f); }, true, "dir/m.bin"},
            {"damaged stream", [&](PlainArchive& a) { a.image[l.headerSize + 6 + 1] ^= 0x55; }, true, "dir/m.bin"},
            {"directory record outside its table",
             [&](PlainArchive& a) { Put(a.image, a.fileTable + 2 * f + 24, 0xFFFF, f); }, true, "dir/m.bin"},
            {"name outside the block", [&](PlainArchive& a) { Put(a.image, sEntry, 0xFFFFF, f); }, true, "s.bin"},
            {"file count past the table", [&](PlainArchive& a) { Put(a.image, a.dirTable + 2 * f, 0xFFFFFFF, f); },
             true, "nothing"},
        };
        // Each case damages a fresh image and clears the reports first. Whether the archive is
        // refused at open or only the named member is, some report must be left.
        for (const Case& c : cases) {
            PlainArchive a = MakePlainArchive(version);
            c.damage(a);
            WriteFile(temp.file("bad.trn"), a.image);
            kit::ClearFolderArchiveReports();
            FolderArchiveContext archive;
            int opened = kit::OpenFolderArchiveFile(archive, temp.file("bad.trn"));
            ASSERT_EQ(opened == 0, c.opens) << version << " " << c.what;
            if (c.opens) {
                ArchivedMember m;
                EXPECT_EQ(kit::OpenArchivedMember(m, archive, c.member), -1) << version << " " << c.what;
            }
            EXPECT_FALSE(kit::RecentFolderArchiveReports().empty()) << version << " " << c.what;
            kit::CloseFolderArchive(archive);
        }
    }
}

TEST(FolderArchiveDamage, DamageDeepInAStreamFailsTheReads) {
    TempFolder temp;
    PlainArchive a = MakePlainArchive(6);
    // The first code after the stream header of "dir/m.bin" (data after the
    // six stored bytes of "s.bin") becomes an escape with low bits 3.
    std::size_t codes = kit::GetFolderArchiveLayout(6)->headerSize + 6 + kit::kFolderArchiveLzHeaderSize;
    std::uint8_t escape = a.image[codes - 1];
    // Makes the escape's code decode to low bits 3. Codes above the escape move down by one, so
    // raw 4 decodes to 3 when the escape is 3 (raw 3 would be the escape as a literal) or below 3.
    // Otherwise raw 3 stays 3. With escape 0x80, 3 stays 3; with escape 1, 4 becomes 3.
    a.image[codes] = escape;
    a.image[codes + 1] = escape == 3 ? 4 : 3;
    if (escape < 3) a.image[codes + 1] = 4;  // above the escape a code moves down by one
    WriteFile(temp.file("bad.trn"), a.image);
    FolderArchiveContext archive;
    ASSERT_EQ(kit::OpenFolderArchiveFile(archive, temp.file("bad.trn")), 0);
    // A small read and one covering the whole member must both fail.
    for (std::int64_t piece : {std::int64_t{100}, std::int64_t{3000}}) {
        ArchivedMember m;
        ASSERT_EQ(kit::OpenArchivedMember(m, archive, "dir/m.bin"), 0);
        kit::ClearFolderArchiveReports();
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(piece));
        EXPECT_EQ(kit::ReadArchivedMember(m, buf.data(), piece), -1) << piece;
        // A second read still fails, and only one report is kept for the member, not one per read.
        EXPECT_EQ(kit::ReadArchivedMember(m, buf.data(), piece), -1) << piece;
        EXPECT_EQ(kit::RecentFolderArchiveReports().size(), 1u) << piece;
    }
    kit::CloseFolderArchive(archive);
}

TEST(FolderArchiveDamage, NotAnArchiveFailsQuietly) {
    TempFolder temp;
    temp.write("x.trn", "not an archive at all, just text");
    temp.write("short.trn", "D");
    FolderArchiveContext archive;
    kit::ClearFolderArchiveReports();
    // Text, a single byte and a missing file are all refused, and none of them leaves a report.
    EXPECT_EQ(kit::OpenFolderArchiveFile(archive, temp.file("x.trn")), -1);
    EXPECT_EQ(kit::OpenFolderArchiveFile(archive, temp.file("short.trn")), -1);
    EXPECT_EQ(kit::OpenFolderArchiveFile(archive, temp.file("missing.trn")), -1);
    EXPECT_TRUE(kit::RecentFolderArchiveReports().empty());
}

// ---- The pack-folder writer ----

TEST(FolderArchiveWriter, PacksAHostFolder) {
    TempFolder temp;
    temp.write("src/a.txt", "alpha");
    temp.write("src/deep/er/b.bin", std::string(5000, 'b'));
    std::filesystem::create_directories(temp.file("src/empty"));
    std::string error;
    // WhenSmaller compresses the 5000 repeated bytes but stores the five bytes of a.txt, as the
    // checks below show.
    ASSERT_TRUE(tsuzuri::writers::PackFolderIntoArchive(temp.file("src"), temp.file("src.trn"), {},
                                                        FolderArchiveCompression::WhenSmaller, &error))
        << error;
    FolderArchiveContext archive;
    ASSERT_EQ(kit::OpenFolderArchiveFile(archive, temp.file("src.trn")), 0);
    ArchivedMember m;
    ASSERT_EQ(kit::OpenArchivedMember(m, archive, "deep/er/b.bin"), 0);
    EXPECT_TRUE(m.entry.compressed);
    EXPECT_EQ(ReadWholeMember(m), std::vector<std::uint8_t>(5000, 'b'));
    ASSERT_EQ(kit::OpenArchivedMember(m, archive, "A.TXT"), 0);
    EXPECT_FALSE(m.entry.compressed);  // five bytes do not get smaller
    EXPECT_EQ(ReadWholeMember(m), Bytes("alpha"));
    // The empty host folder becomes a folder in the archive.
    EXPECT_EQ(kit::ChangeFolderArchiveDirectory(archive, "empty", true), 0);
    kit::CloseFolderArchive(archive);
}

TEST(FolderArchiveWriter, RefusesBadInput) {
    std::vector<std::uint8_t> out;
    std::string error;
    struct Case {
        const char* what;
        std::vector<FolderArchiveItem> items;
        FolderArchiveWriteOptions options;
    };
    FolderArchiveWriteOptions v7;
    v7.version = 7;
    FolderArchiveWriteOptions oldCodePage;
    oldCodePage.version = 3;
    oldCodePage.codePage = 65001;
    const Case cases[] = {
        {"version 7", {{"a", Bytes("x")}}, v7},
        {"code page in an old version", {{"a", Bytes("x")}}, oldCodePage},
        {"name repeats in another case", {{"a.txt", Bytes("x")}, {"A.TXT", Bytes("y")}}, {}},
        {"file used as a folder", {{"a", Bytes("x")}, {"a/b", Bytes("y")}}, {}},
        {"dot component", {{"a/../b", Bytes("x")}}, {}},
        {"empty path", {{"", Bytes("x")}}, {}},
    };
    // Each bad input must fail and leave some error text: a version above 6, a code page set for
    // version 3, two names that differ only in case, a file also used as a folder, a dot part and
    // an empty path.
    for (const Case& c : cases) {
        EXPECT_FALSE(BuildFolderArchive(c.items, c.options, out, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
