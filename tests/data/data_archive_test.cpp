/*
 * Tests for the data archive format. They check the writer's byte layout against hand-built bytes,
 * check that damaged indexes are refused, check lookup by name, and check how LoadArchiveIndexes
 * fills the global archive tables from a temporary data folder. Files are built with DataFolder
 * and writers::BuildDataArchive, then read back through ParseDataArchiveHeader and
 * BuildDataArchiveIndex, so writer and reader are checked against each other. The
 * LoadArchiveIndexes tests read shared globals that each call fills again, and they call
 * ClearRecentScriptMessages before any load whose messages they inspect.
 */
#include "data/data_archive.h"

#include <gtest/gtest.h>

#include "core/script_message.h"
#include "data/script_scrambling.h"
#include "support/data_folder.h"

using namespace tsuzuri;
using archive_testing::Bytes;
using archive_testing::DataFolder;
using archive_testing::Member;
using writers::DataArchiveWriteKind;

namespace {

// Appends the low `bytes` bytes of v, least significant first; for example v = 48 with bytes = 4
// appends 0x30, 0, 0, 0.
void PutLe(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

// A script archive whose longest name has 3 bytes has 16-byte entries: name
// and NUL in bytes 0-3, line base, size and offset after them, and the first
// member right after the index.
TEST(DataArchive, ScriptArchiveLayoutMatchesHandBuiltBytes) {
    // The 16-byte header is magic, entry size, entry count and eight zero bytes, so the index
    // starts at offset 16.
    std::vector<std::uint8_t> expected = Bytes("TNN0");
    PutLe(expected, 16, 2);  // entry size
    PutLe(expected, 2, 2);   // entry count
    PutLe(expected, 0, 8);
    expected.insert(expected.end(), {'A', 'B', 'C', 0});
    PutLe(expected, 0, 4);   // line base
    PutLe(expected, 3, 4);   // size
    PutLe(expected, 48, 4);  // offset: 16 + 2 x 16
    // The second entry pads "D" with NULs to the same 4 name bytes; its offset 51 is 48 + 3
    // because each member follows the one before it.
    expected.insert(expected.end(), {'D', 0, 0, 0});
    PutLe(expected, 7, 4);
    PutLe(expected, 2, 4);
    PutLe(expected, 51, 4);
    // Member data comes after the index, in entry order and with no padding.
    expected.insert(expected.end(), {'x', 'y', 'z', 'p', 'q'});

    std::string error;
    // The writer derives the entry size from the longest name, so "ABC" gives 4 name bytes plus 12
    // bytes of numbers.
    auto built = writers::BuildDataArchive(DataArchiveWriteKind::ScriptPlain,
                                           {Member("ABC", "xyz", 0), Member("D", "pq", 7)}, error);
    EXPECT_EQ(built, expected);

    DataArchiveHeader header;
    ASSERT_TRUE(ParseDataArchiveHeader(expected.data(), expected.size(), header));
    EXPECT_EQ(header.entrySize, 16);
    EXPECT_EQ(header.entryCount, 2);
    DataArchiveIndex index;
    // The table is the 32 bytes after the header (2 entries x 16); the file size lets the builder
    // check each member's end.
    ASSERT_TRUE(BuildDataArchiveIndex(header, expected.data() + 16, 32, static_cast<std::int64_t>(expected.size()),
                                      DataArchiveLayout::Script, index, error))
        << error;
    EXPECT_EQ(index.names, (std::vector<std::string>{"ABC", "D"}));
    EXPECT_EQ(index.lineBases, (std::vector<std::int32_t>{0, 7}));
    EXPECT_EQ(index.sizes, (std::vector<std::int32_t>{3, 2}));
    EXPECT_EQ(index.offsets, (std::vector<std::int32_t>{48, 51}));
}

// Every way an index can disagree with its file is refused, never read past.
TEST(DataArchive, DamagedIndexesAreRefused) {
    // entrySize and count go straight into a header; fileSize is the bound that every member must
    // end within.
    struct Case {
        const char* what;
        int entrySize;
        int count;
        std::vector<std::uint8_t> entry;  // one entry, repeated count times
        std::int64_t fileSize;
        DataArchiveLayout layout;
    };
    // Builds one entry with the name at its start, size at es - 8 and offset at es - 4, both
    // little-endian; every other byte stays 0.
    auto entry = [](const std::string& name, int es, std::int32_t size, std::int32_t offset) {
        std::vector<std::uint8_t> e(es, 0);
        std::copy(name.begin(), name.end(), e.begin());
        for (int i = 0; i < 4; ++i) {
            e[es - 8 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(size) >> (8 * i));
            e[es - 4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(offset) >> (8 * i));
        }
        return e;
    };
    // Size 12 leaves a script entry no name byte. Append entries need 14 bytes beyond the name, as
    // the 3 + 14 below shows. With 16-byte script entries the name field is 4 bytes, so "ABCD"
    // leaves no NUL. Offset 40 plus size 1, or 32 + 9, ends past the 40-byte file. The last case
    // uses a valid picture entry size, so only the offset is at fault.
    const std::vector<Case> cases = {
        {"entry too small for a script archive", 12, 1, std::vector<std::uint8_t>(12, 0), 100,
         DataArchiveLayout::Script},
        {"entry too small for an append archive", 13, 1, std::vector<std::uint8_t>(13, 0), 100,
         DataArchiveLayout::Append},
        {"table past the end of the file", 16, 3, entry("A", 16, 0, 16), 40, DataArchiveLayout::Script},
        {"name without a NUL before the numbers", 16, 1, entry("ABCD", 16, 1, 32), 40, DataArchiveLayout::Script},
        {"offset past the end", 16, 1, entry("A", 16, 1, 40), 40, DataArchiveLayout::Script},
        {"member running past the end", 16, 1, entry("A", 16, 9, 32), 40, DataArchiveLayout::Script},
        {"negative size", 16, 1, entry("A", 16, -1, 32), 40, DataArchiveLayout::Script},
        {"negative offset", 12, 1, entry("A", 12, 1, -5), 40, DataArchiveLayout::Picture},
    };
    // Each refusal must also set an error and leave the index empty, so no caller sees half an
    // index.
    for (const Case& c : cases) {
        DataArchiveHeader header;
        header.entrySize = static_cast<std::uint16_t>(c.entrySize);
        header.entryCount = static_cast<std::uint16_t>(c.count);
        std::vector<std::uint8_t> table;
        for (int i = 0; i < c.count; ++i) table.insert(table.end(), c.entry.begin(), c.entry.end());
        DataArchiveIndex index;
        std::string error;
        EXPECT_FALSE(BuildDataArchiveIndex(header, table.data(), table.size(), c.fileSize, c.layout, index, error))
            << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(index.count, 0) << c.what;
        EXPECT_TRUE(index.names.empty()) << c.what;
    }
}

TEST(DataArchive, LookupIgnoresCaseAndTakesTheFirstOfEqualNames) {
    std::string error;
    auto bytes = writers::BuildDataArchive(
        DataArchiveWriteKind::Picture,
        {Member("bg01", "a"), Member("BG01", "b"), Member("Ev_02", "c"), Member("\x83\x61x", "d")}, error);
    DataArchiveHeader header;
    ASSERT_TRUE(ParseDataArchiveHeader(bytes.data(), bytes.size(), header));
    DataArchiveIndex index;
    ASSERT_TRUE(BuildDataArchiveIndex(header, bytes.data() + 16, bytes.size() - 16,
                                      static_cast<std::int64_t>(bytes.size()), DataArchiveLayout::Picture, index,
                                      error));
    // Both spellings give 0: of the two names that match, the first wins and entry 1 is never
    // returned.
    EXPECT_EQ(FindArchiveEntry(index, "BG01"), 0);
    EXPECT_EQ(FindArchiveEntry(index, "bg01"), 0);
    EXPECT_EQ(FindArchiveEntry(index, "ev_02"), 2);
    // A double-byte character whose trail byte is 'a' is not upper-cased.
    EXPECT_EQ(index.names[3], "\x83\x61X");
    // The query is upper-cased the same way as the stored names, so the unchanged trail byte still
    // matches.
    EXPECT_EQ(FindArchiveEntry(index, "\x83\x61x"), 3);
    EXPECT_EQ(FindArchiveEntry(index, "\x83\x41x"), -1);
    // A prefix of a name is not a match.
    EXPECT_EQ(FindArchiveEntry(index, "BG0"), -1);
}

TEST(DataArchive, AppendArchiveEntriesCarryTypeAndExtra) {
    std::string error;
    auto bytes = writers::BuildDataArchive(
        DataArchiveWriteKind::Append,
        {Member("S1", "cmp", 120, kAppendCompiledScript), Member("PIC", "img", 0, kAppendCompressedImage),
         Member("ODD", "?", 0, -3)},
        error);
    // Append archives carry their own magic.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "TNN2");
    DataArchiveHeader header;
    ASSERT_TRUE(ParseDataArchiveHeader(bytes.data(), bytes.size(), header));
    EXPECT_EQ(header.entrySize, 3 + 14);
    DataArchiveIndex index;
    ASSERT_TRUE(BuildDataArchiveIndex(header, bytes.data() + 16, bytes.size() - 16,
                                      static_cast<std::int64_t>(bytes.size()), DataArchiveLayout::Append, index,
                                      error));
    // Types are read back as stored, and a negative type is kept rather than refused.
    EXPECT_EQ(index.types, (std::vector<std::int32_t>{0, 1, -3}));
    EXPECT_EQ(index.lineBases[0], 120);
}

TEST(LoadArchiveIndexes, RequiresTheFirstScriptArchive) {
    DataFolder data;
    data.writeArchive("tn_scr2.trn", DataArchiveWriteKind::ScriptPlain, {Member("A", "x")});
    data.writeArchive("tn_gra.trn", DataArchiveWriteKind::Picture, {Member("BG", "x")});
    // Without tn_scr.trn the load returns 1 and stops before the picture archives.
    EXPECT_EQ(LoadArchiveIndexes(), 1);
    // Nothing after the script archives was indexed.
    EXPECT_EQ(PictureArchives[0].present, 0);
    EXPECT_EQ(PictureArchives[0].count, 0);
}

TEST(LoadArchiveIndexes, ScriptArchivesByVariant) {
    DataFolder data;
    data.writeArchive("tn_scr.trn", DataArchiveWriteKind::ScriptScrambled, {Member("START", "0123456789abcdef")});
    data.writeArchive("tn_scr2.trn", DataArchiveWriteKind::ScriptPlain, {Member("MAIN", "x")});
    std::string error;
    auto odd = writers::BuildDataArchive(DataArchiveWriteKind::ScriptPlain, {Member("OTHER", "x")}, error);
    // Byte 2 of the magic is altered; the archive then loads with no entries and posts a message,
    // but the whole load still returns 0.
    odd[2] = 'X';
    data.writeBytes("tn_scr3.trn", odd);
    ClearRecentScriptMessages();
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    // The scrambled and plain variants are told apart by the scrambled flag.
    EXPECT_EQ(ScriptArchives[0].scrambled, 1);
    EXPECT_EQ(ScriptArchives[0].count, 1);
    EXPECT_EQ(ScriptArchives[1].scrambled, 0);
    EXPECT_EQ(ScriptArchives[1].names, (std::vector<std::string>{"MAIN"}));
    EXPECT_EQ(ScriptArchives[2].count, 0);
    EXPECT_EQ(FindArchiveEntry(ScriptArchives[2], "OTHER"), -1);
    EXPECT_FALSE(GetRecentScriptMessages().empty());
}

TEST(LoadArchiveIndexes, PictureArchiveOfAnotherKindIsPresentButEmpty) {
    DataFolder data;
    data.writeArchive("tn_scr.trn", DataArchiveWriteKind::ScriptPlain, {Member("A", "x")});
    data.writeArchive("tn_gra.trn", DataArchiveWriteKind::ScriptPlain, {Member("BG", "x")});
    data.writeArchive("tn_gra10.trn", DataArchiveWriteKind::Picture, {Member("BG", "x")});
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    EXPECT_EQ(PictureArchives[0].present, 1);
    EXPECT_EQ(FindArchiveEntry(PictureArchives[0], "BG"), -1);
    EXPECT_EQ(PictureArchives[9].present, 1);
    EXPECT_EQ(FindArchiveEntry(PictureArchives[9], "bg"), 0);
    EXPECT_EQ(PictureArchives[4].present, 0);
}

TEST(LoadArchiveIndexes, DamagedPictureIndexIsReportedAndEmpty) {
    DataFolder data;
    data.writeArchive("tn_scr.trn", DataArchiveWriteKind::ScriptPlain, {Member("A", "x")});
    std::string error;
    auto bytes = writers::BuildDataArchive(DataArchiveWriteKind::Picture, {Member("BG", "12345")}, error);
    bytes.erase(bytes.end() - 2, bytes.end());  // the member now runs past the end
    data.writeBytes("tn_gra.trn", bytes);
    ClearRecentScriptMessages();
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    EXPECT_EQ(PictureArchives[0].present, 1);
    EXPECT_EQ(PictureArchives[0].count, 0);
    // A damaged index gives exactly one message, and that message names the file.
    ASSERT_EQ(GetRecentScriptMessages().size(), 1u);
    EXPECT_NE(GetRecentScriptMessages()[0].text.find("tn_gra.trn"), std::string::npos);
}

TEST(LoadArchiveIndexes, MusicSourceFollowsWhichMusicArchivesExist) {
    struct Case {
        bool bgm, ogm;
        int source;
    };
    // BgmSource is 1 only when tn_bgm.trn exists and tn_ogm.trn does not; the Ogg index is never
    // filled.
    for (const Case& c : {Case{true, false, 1}, Case{true, true, 0}, Case{false, false, 0}, Case{false, true, 0}}) {
        DataFolder data;
        data.writeArchive("tn_scr.trn", DataArchiveWriteKind::ScriptPlain, {Member("A", "x")});
        if (c.bgm) data.writeArchive("tn_bgm.trn", DataArchiveWriteKind::Music, {Member("M01", "wady")});
        // The Ogg archive is a kit archive in practice: only its presence counts.
        if (c.ogm) data.dir().write("tn_ogm.trn", "not an own archive");
        ASSERT_EQ(LoadArchiveIndexes(), 0);
        EXPECT_EQ(BgmSource, c.source) << c.bgm << c.ogm;
        EXPECT_EQ(FindArchiveEntry(BgmArchiveIndex, "m01"), c.bgm ? 0 : -1);
        EXPECT_EQ(OggBgmArchiveIndex.count, 0);
    }
}

// Folder names are set for every slot even without a file. A present flag needs the .trn file, so
// a plain tn_pg2 folder leaves slot 1 unset.
TEST(LoadArchiveIndexes, KitArchiveFoldersAndTheirFlags) {
    DataFolder data;
    data.writeArchive("tn_scr.trn", DataArchiveWriteKind::ScriptPlain, {Member("A", "x")});
    data.dir().write("tn_cv3.trn", "kit archive");
    data.dir().write("tn_pg.trn", "kit archive");
    data.dir().write("tn_pg2/plain.png", "a plain folder is no archive");
    data.dir().write("tn_anim.trn", "kit archive");
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    EXPECT_EQ(VoiceArchivePresent[2], 1);
    EXPECT_EQ(VoiceFolders[2], "tn_cv3\\");
    EXPECT_EQ(VoiceArchivePresent[0], 0);
    EXPECT_EQ(VoiceFolders[0], "tn_cv\\");
    EXPECT_EQ(SeFolders[9], "tn_se10\\");
    EXPECT_EQ(PngArchivePresent[0], 1);
    EXPECT_EQ(PngArchivePresent[1], 0);
    EXPECT_EQ(PngFolders[1], "tn_pg2\\");
    EXPECT_EQ(MovieArchivePath, "tn_anim.trn");
    EXPECT_EQ(MovieArchiveIndex.count, 0);
}

TEST(LoadArchiveIndexes, AppendArchivesStayUnreadUnlessSwitchedOn) {
    DataFolder data;
    data.writeArchive("tn_scr.trn", DataArchiveWriteKind::ScriptPlain, {Member("A", "x")});
    data.writeArchive("tn_apnd3.trn", DataArchiveWriteKind::Append, {Member("EV", "x", 0, kAppendCompressedImage)});
    data.writeArchive("tn_apnd4.trn", DataArchiveWriteKind::Picture, {Member("EV", "x")});
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    // Under default options append archives are not indexed, even when their files exist.
    EXPECT_EQ(AppendArchives[3].present, 0);
    EXPECT_EQ(AppendArchivePresent[3], 0);

    ASSERT_EQ(LoadArchiveIndexes(ArchiveLoadOptions{.loadAppendArchives = true}), 0);
    EXPECT_EQ(AppendArchivePresent[3], 1);
    EXPECT_EQ(FindArchiveEntry(AppendArchives[3], "ev"), 0);
    // tn_apnd4.trn is a picture-kind archive. Its slot is read and present, but
    // AppendArchivePresent stays 0, so the flag also depends on the kind.
    EXPECT_EQ(AppendArchives[4].present, 1);
    EXPECT_EQ(AppendArchivePresent[4], 0);
}

TEST(DataArchive, ScrambledMembersReadBackThroughTheKey) {
    DataFolder data;
    const std::string plain = "HEADER-16-BYTES!payload after the header";
    data.writeArchive("tn_scr.trn", DataArchiveWriteKind::ScriptScrambled, {Member("S", plain)});
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    std::vector<std::uint8_t> member;
    // ReadArchiveMember returns the stored bytes; only the first 16 are stored as they were
    // written.
    ASSERT_TRUE(ReadArchiveMember(ScriptArchives[0], 0, member));
    EXPECT_EQ(std::string(member.begin(), member.begin() + 16), plain.substr(0, 16));
    EXPECT_NE(std::string(member.begin(), member.end()), plain);
    // Byte 16 was stored minus the key's third character.
    EXPECT_EQ(static_cast<std::uint8_t>(member[16] + kScriptKey[2]), static_cast<std::uint8_t>(plain[16]));
    // DescrambleScriptMember undoes the scrambling in place, restoring the rest of the member.
    DescrambleScriptMember(member.data(), member.size());
    EXPECT_EQ(std::string(member.begin(), member.end()), plain);
}
