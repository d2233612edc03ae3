// The archive file layer: folders served from archives beside them, the plain
// fallback, handles, limits, listings and the wildcard matcher.
#include "kit/archive_file_layer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "kit/file_layer.h"
#include "kit/folder_archive.h"
#include "kit/sjis.h"
#include "support/temp_folder.h"
#include "writers/folder_archive_writer.h"

namespace {

using testing_support::TempFolder;
using tsuzuri::writers::FolderArchiveCompression;
using tsuzuri::writers::FolderArchiveItem;

// Copies the characters byte for byte, so archive items and expected contents can be written as
// plain text.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Reads the whole file through the file layer and turns a failed read into the marker "<missing>",
// so a missing file and a present one can be checked by the same EXPECT_EQ.
std::string ReadAll(std::string_view path) {
    std::vector<std::uint8_t> bytes;
    if (!kit::FileLayerReadAll(path, bytes)) return "<missing>";
    return std::string(bytes.begin(), bytes.end());
}

// Each test runs with a game folder as the current (data) folder, the
// extension "TRN" and the layer started.
class ArchiveFileLayer : public ::testing::Test {
protected:
    // The current folder is saved before it is changed so TearDown can return to it. The extension
    // is set before the layer starts, and reports are cleared so a test that reads reports sees
    // only its own.
    void SetUp() override {
        char buf[4096];
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        oldCwd_ = buf;
        std::filesystem::create_directories(temp_.file("game"));
        ASSERT_EQ(::chdir(temp_.file("game").c_str()), 0);
        kit::SetFolderArchiveExtension("TRN");
        ASSERT_EQ(kit::InitFolderArchives(), 0);
        kit::ClearFolderArchiveReports();
    }
    // Limits go back to 0, which leaves a limit at its usual value:
    // FullArchiveTableFallsBackToThePlainFile sets an open-file limit of 0 and its opens still
    // succeed. Without this, a lowered limit would carry over into the next test.
    void TearDown() override {
        kit::EndFolderArchives();
        kit::SetFolderArchiveLimitsForTest(0, 0);
        kit::SetFolderArchiveExtension("");
        ::chdir(oldCwd_.c_str());
    }
    // Writes an archive at a path below the game folder.
    void Archive(const std::string& name, const std::vector<FolderArchiveItem>& items, int version = 6) {
        tsuzuri::writers::FolderArchiveWriteOptions options;
        options.version = version;
        std::vector<std::uint8_t> image;
        ASSERT_TRUE(tsuzuri::writers::BuildFolderArchive(items, options, image));
        Write(name, std::string(image.begin(), image.end()));
    }
    // Paths are relative to the game folder, which SetUp made the current folder.
    void Write(const std::string& name, const std::string& bytes) { temp_.write("game/" + name, bytes); }

    TempFolder temp_;
    std::string oldCwd_;
};

// "tn_anim.TRN" shows that the archive's file name matches the extension in any case. The last
// three cases show that only files are served: the archive's folder and its subfolder read as
// missing.
TEST_F(ArchiveFileLayer, ServesFoldersFromArchivesInAnyLetterCase) {
    Archive("tn_cv.trn",
            {{"a.ogg", Bytes("voice a")}, {"sub/b.ogg", Bytes("voice b"), false, FolderArchiveCompression::Compress}});
    Archive("tn_anim.TRN", {{"op.mpg", Bytes("movie")}}, 5);
    // An absolute path into the game folder must reach the same archive as a relative one.
    std::string full = temp_.file("game");
    struct Case {
        std::string path;
        const char* expected;
    } cases[] = {
        {"tn_cv\\a.ogg", "voice a"},    {"TN_CV/A.OGG", "voice a"},       {"./tn_cv/sub/../a.ogg", "voice a"},
        {"tn_cv/sub/b.ogg", "voice b"}, {"tn_cv\\SUB\\B.OGG", "voice b"}, {full + "/tn_cv/a.ogg", "voice a"},
        {"tn_anim\\op.mpg", "movie"},   {"tn_cv/c.ogg", "<missing>"},     {"tn_cv/sub", "<missing>"},
        {"tn_cv", "<missing>"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadAll(c.path), c.expected) << c.path;
}

// A name found in the archive wins over a file in the folder beside it. A name the archive lacks
// falls through to that folder, and files outside any archive folder are read as usual. The open
// count of 0 at the end shows that ReadAll closed its handle.
TEST_F(ArchiveFileLayer, ArchiveIsPreferredAndThePlainFolderStillServes) {
    Archive("tn_pg.trn", {{"a.png", Bytes("from archive")}});
    Write("tn_pg/a.png", "from folder");
    Write("tn_pg/b.png", "only in folder");
    Write("plain.txt", "top level");
    EXPECT_EQ(ReadAll("tn_pg\\a.png"), "from archive");
    EXPECT_EQ(ReadAll("tn_pg\\B.PNG"), "only in folder");
    EXPECT_EQ(ReadAll("plain.txt"), "top level");
    EXPECT_EQ(kit::CountOpenArchivedFiles(), 0);
}

// After a lookup, the layer keeps the folder's full path and its archive. A second lookup in
// another letter case gets the same archive object, and no second archive is opened.
TEST_F(ArchiveFileLayer, RemembersTheLastArchiveFolder) {
    Archive("tn_se.trn", {{"a.wav", Bytes("a")}, {"b.wav", Bytes("b")}});
    EXPECT_EQ(ReadAll("tn_se/a.wav"), "a");
    kit::LastArchiveFolder last = kit::GetLastArchiveFolder();
    EXPECT_EQ(last.prefix, kit::BuildFullArchivePath("tn_se"));
    EXPECT_EQ(ReadAll("TN_SE/b.wav"), "b");
    EXPECT_EQ(kit::GetLastArchiveFolder().archive, last.archive);
    EXPECT_EQ(kit::CountOpenFolderArchives(), 1);  // kept open for the next lookup
}

TEST_F(ArchiveFileLayer, ArchivesAreLookedForOnlyBelowTheDataFolder) {
    // An archive named like the data folder, beside it, never serves it.
    tsuzuri::writers::FolderArchiveWriteOptions options;
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(tsuzuri::writers::BuildFolderArchive({{"x.png", Bytes("outside")}}, options, image));
    // This archive sits in the temporary root, beside "game", not inside it, so a lookup of
    // "x.png" in the data folder must not open it.
    temp_.write("game.TRN", std::string(image.begin(), image.end()));
    EXPECT_EQ(ReadAll("x.png"), "<missing>");
    EXPECT_EQ(kit::CountOpenFolderArchives(), 0);
}

// Relative paths are joined to the current folder. Backslashes become '/', "." and ".." segments
// are folded, doubled and trailing slashes are dropped, and ".." above the root stays at "/".
TEST_F(ArchiveFileLayer, BuildsFullPaths) {
    std::string cwd = kit::BuildFullArchivePath(".");
    EXPECT_EQ(cwd, temp_.file("game"));
    struct Case {
        const char* path;
        std::string expected;
    } cases[] = {
        {"a\\b.png", cwd + "/a/b.png"},
        {"./a/./b/../c", cwd + "/a/c"},
        {"/x//y/", "/x/y"},
        {"/../..", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(kit::BuildFullArchivePath(c.path), c.expected) << c.path;
    // A double-byte character whose second byte is '\' stays whole.
    std::string hyo = kit::Sj("表");
    EXPECT_EQ(kit::BuildFullArchivePath("/" + hyo + "/a"), "/" + hyo + "/a");
}

// Two handles on one archived file must keep separate positions.
TEST_F(ArchiveFileLayer, HandlesReadIndependently) {
    std::string data(10000, '\0');
    // Byte i holds the low 8 bits of i*31. Since 31 is odd and 5000 is not a multiple of 256, the
    // 100 bytes read from 5000 differ from those read from 0, so a read at the wrong offset is
    // caught.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
    Archive("tn_jpg.trn", {{"s.jpg", Bytes(data)}});
    std::int64_t a = kit::FileLayerOpen("tn_jpg/s.jpg");
    std::int64_t b = kit::FileLayerOpen("tn_jpg/s.jpg");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    char x[100], y[100];
    // An origin of 0 seeks from the start: reading 100 bytes from 5000 leaves handle a at 5100,
    // while handle b, read only from 0, is at 100.
    ASSERT_EQ(kit::FileLayerSeek(a, 5000, 0), 0);
    ASSERT_EQ(kit::FileLayerRead(a, x, 100), 100);
    ASSERT_EQ(kit::FileLayerRead(b, y, 100), 100);
    EXPECT_EQ(std::string(x, 100), data.substr(5000, 100));
    EXPECT_EQ(std::string(y, 100), data.substr(0, 100));
    EXPECT_EQ(kit::FileLayerTell(a), 5100);
    EXPECT_EQ(kit::FileLayerTell(b), 100);
    EXPECT_EQ(kit::FileLayerSize(a), 10000);
    // Closing one leaves the other readable; the closed handle is dead.
    EXPECT_EQ(kit::FileLayerClose(a), 0);
    EXPECT_EQ(kit::FileLayerRead(b, y, 100), 100);
    EXPECT_EQ(std::string(y, 100), data.substr(100, 100));
    EXPECT_EQ(kit::FileLayerClose(a), -1);
    EXPECT_EQ(kit::FileLayerTell(a), -1);
    // A new file in the freed slot does not answer to the old handle.
    std::int64_t c = kit::FileLayerOpen("tn_jpg/s.jpg");
    EXPECT_NE(c, a);
    // The new handle reuses the freed slot: its low 32 bits equal the old ones. Its high bits
    // differ, so the stale handle a is refused with -1.
    EXPECT_EQ(c & 0xFFFFFFFF, a & 0xFFFFFFFF);
    EXPECT_EQ(kit::FileLayerRead(a, y, 1), -1);
    kit::FileLayerClose(b);
    kit::FileLayerClose(c);
}

// The raw read hook counts whole elements of the given size. For 10 bytes with an element size of
// 4 and a count of 2, the first call returns 2 (8 bytes) and the second returns 0, because only 2
// bytes remain. An element size of 0 is an error. Both paths must behave alike: "d/m" comes from
// the archive and "d/p" from the plain folder.
TEST_F(ArchiveFileLayer, ReadsCountWholeElementsAndReportTheEnd) {
    Archive("d.trn", {{"m", Bytes("0123456789")}});
    Write("d/p", "0123456789");
    for (const char* path : {"d/m", "d/p"}) {
        std::int64_t h = kit::FileLayerOpen(path);
        ASSERT_NE(h, 0) << path;
        const kit::FileLayerHooks& hooks = kit::GetFileLayerHooks();
        char buf[16];
        EXPECT_EQ(hooks.read(buf, 4, 2, h), 2) << path;
        EXPECT_EQ(hooks.read(buf, 4, 2, h), 0) << path;  // two bytes left: no whole element
        EXPECT_EQ(hooks.read(buf, 0, 2, h), -1) << path;
        EXPECT_EQ(hooks.poll(h), 1);
        // An origin of 2 seeks from the end, so the next read gets 0 bytes and end-of-file is set.
        // After closing, the eof and poll hooks both give -1 for the dead handle.
        kit::FileLayerSeek(h, 0, 2);
        EXPECT_EQ(kit::FileLayerRead(h, buf, 4), 0);
        EXPECT_TRUE(kit::FileLayerEof(h)) << path;
        kit::FileLayerClose(h);
        EXPECT_EQ(hooks.eof(h), -1);
        EXPECT_EQ(hooks.poll(h), -1);
    }
}

// With the limit lowered to 3 open archived files, a fourth open returns 0 and adds the Shift-JIS
// message to the reports. Closing one handle frees room for a new one.
TEST_F(ArchiveFileLayer, OpenFileLimit) {
    Archive("tn_cv.trn", {{"a.ogg", Bytes("a")}});
    kit::SetFolderArchiveLimitsForTest(3, 0);
    std::vector<std::int64_t> handles;
    for (int i = 0; i < 3; ++i) handles.push_back(kit::FileLayerOpen("tn_cv/a.ogg"));
    for (std::int64_t h : handles) EXPECT_NE(h, 0);
    EXPECT_EQ(kit::FileLayerOpen("tn_cv/a.ogg"), 0);
    std::vector<std::string> reports = kit::RecentFolderArchiveReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), kit::Sj("同時に開けるファイルの数が限界を超えました\n"));
    kit::FileLayerClose(handles[1]);
    std::int64_t again = kit::FileLayerOpen("tn_cv/a.ogg");
    EXPECT_NE(again, 0);
    EXPECT_EQ(kit::CountOpenArchivedFiles(), 3);
    for (std::int64_t h : {handles[0], handles[2], again}) kit::FileLayerClose(h);
}

// One archive slot is allowed. While a handle keeps "one" open, "two/b" cannot get its archive and
// the plain file is read instead. After the close, "one" is unused and gives up its slot.
TEST_F(ArchiveFileLayer, FullArchiveTableFallsBackToThePlainFile) {
    Archive("one.trn", {{"a", Bytes("archive one")}});
    Archive("two.trn", {{"b", Bytes("archive two")}});
    Write("two/b", "plain two");
    kit::SetFolderArchiveLimitsForTest(0, 1);
    std::int64_t h = kit::FileLayerOpen("one/a");
    ASSERT_NE(h, 0);
    EXPECT_EQ(ReadAll("two/b"), "plain two");  // the one archive slot is in use
    kit::FileLayerClose(h);
    EXPECT_EQ(ReadAll("two/b"), "archive two");  // the unused archive made room
    EXPECT_EQ(kit::CountOpenFolderArchives(), 1);
}

// Bytes that do not read as an archive leave the folder to serve its files.
TEST_F(ArchiveFileLayer, DamagedOrForeignArchiveFallsBackToTheFolder) {
    Write("tn_pg.trn", "this is not an archive");
    Write("tn_pg/a.png", "plain");
    EXPECT_EQ(ReadAll("tn_pg/a.png"), "plain");
}

// With "TRN" set, the .TRN archive is used and the .KTA one beside it is ignored. Clearing the
// extension brings back "KTA", which the getter then reports. 63 characters are accepted, but 64
// are rejected and the setting reverts to "KTA".
TEST_F(ArchiveFileLayer, ExtensionRules) {
    Archive("tn_se.KTA", {{"a.wav", Bytes("kta")}});
    Archive("tn_se.TRN", {{"a.wav", Bytes("trn")}});
    EXPECT_EQ(ReadAll("tn_se/a.wav"), "trn");
    kit::SetFolderArchiveExtension("");
    EXPECT_EQ(kit::GetFolderArchiveExtension(), "KTA");
    EXPECT_EQ(ReadAll("tn_se/a.wav"), "kta");
    kit::SetFolderArchiveExtension(std::string(64, 'X'));  // too long: cleared
    EXPECT_EQ(kit::GetFolderArchiveExtension(), "KTA");
    kit::SetFolderArchiveExtension(std::string(63, 'X'));
    EXPECT_EQ(kit::GetFolderArchiveExtension(), std::string(63, 'X'));
}

// SetUp already started the layer, so a second Init returns -1. Likewise the second End returns
// -1. Once the layer has ended, the archive is no longer consulted, and since there is no plain
// "tn_cv" folder the read fails.
TEST_F(ArchiveFileLayer, EndPutsThePlainHooksBack) {
    Archive("tn_cv.trn", {{"a.ogg", Bytes("a")}});
    EXPECT_EQ(kit::InitFolderArchives(), -1);
    EXPECT_EQ(ReadAll("tn_cv/a.ogg"), "a");
    EXPECT_EQ(kit::EndFolderArchives(), 0);
    EXPECT_EQ(kit::EndFolderArchives(), -1);
    EXPECT_EQ(kit::CountOpenFolderArchives(), 0);
    EXPECT_EQ(ReadAll("tn_cv/a.ogg"), "<missing>");
    // The open hook starts the layer when it is called directly.
    std::int64_t h = kit::OpenArchivedFile("tn_cv/a.ogg");
    EXPECT_NE(h, 0);
    EXPECT_TRUE(kit::FolderArchivesStarted());
    kit::CloseArchivedFile(h);
}

// Patterns match names in any letter case, and names come back in the case stored in the archive,
// in the order the items were written. A "*" listing holds subfolders and "./", and a subfolder's
// listing adds "../" as well. A folder that does not exist lists nothing, and an exact name gives
// its one entry with its size.
TEST_F(ArchiveFileLayer, ListsFoldersInsideArchives) {
    Archive(
        "tn_jpg.trn",
        {{"op001.jpg", Bytes("1")}, {"op002.jpg", Bytes("22")}, {"ed.001.jpg", Bytes("3")}, {"sub/x.jpg", Bytes("4")}});
    // A trailing '/' marks a folder entry, so the expected lists can show files and folders
    // together.
    auto names = [](const std::vector<kit::FileLayerEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.name + (e.isFolder ? "/" : ""));
        return out;
    };
    EXPECT_EQ(names(kit::FileLayerList("tn_jpg/OP*.JPG")), (std::vector<std::string>{"op001.jpg", "op002.jpg"}));
    EXPECT_EQ(names(kit::FileLayerList("tn_jpg\\*.jpg")),
              (std::vector<std::string>{"op001.jpg", "op002.jpg", "ed.001.jpg"}));
    EXPECT_EQ(names(kit::FileLayerList("tn_jpg/*")),
              (std::vector<std::string>{"op001.jpg", "op002.jpg", "ed.001.jpg", "sub/", "./"}));
    EXPECT_EQ(names(kit::FileLayerList("tn_jpg/sub/*")), (std::vector<std::string>{"x.jpg", "./", "../"}));
    EXPECT_TRUE(kit::FileLayerList("tn_jpg/none/*").empty());
    std::vector<kit::FileLayerEntry> one = kit::FileLayerList("tn_jpg/op002.jpg");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size, 2);
    // Listings hold no archive reference once closed.
    std::int64_t h = kit::FileLayerOpen("tn_jpg/op001.jpg");
    kit::FileLayerClose(h);
    kit::CloseUnusedFolderArchives();
    EXPECT_EQ(kit::CountOpenFolderArchives(), 0);
}

// '?' matches one character, where a Shift-JIS double-byte pair counts as one. '*' backtracks: for
// "A.B.PNG" it first takes "A" and must grow to "A.B" to match.
TEST(ArchiveWildcard, MatchesByCharacterWithBacktracking) {
    std::string hyo = kit::Sj("表");
    std::string ji = kit::Sj("示");
    struct Case {
        std::string name, pattern;
        bool match;
    } cases[] = {
        {"ABC.PNG", "*.PNG", true},
        {"A.B.PNG", "*.PNG", true},  // the star must give back the first '.'
        {"ABC", "A?C", true},
        {"ABC", "A*", true},
        {"ABC", "*D", false},
        {"ABC", "AB", false},
        {"AB", "ABC", false},
        {"AB", "AB*", true},
        {"", "*", true},
        {"A", "", false},
        {"OP001.JPG", "OP*1.JPG", true},
        {hyo + ji + ".PNG", "??.PNG", true},  // a double-byte character is one
        {hyo + ".PNG", "??.PNG", false},
        {hyo + ji, hyo + "*", true},
        {hyo + ji, "*" + ji, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::MatchArchiveWildcard(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

// Four threads read eight archived files at once, alternately stored and compressed (odd numbers
// are compressed), each 3000 bytes of its own number. Every wrong or failed read adds to "bad". No
// archived file may stay open after the joins.
TEST_F(ArchiveFileLayer, ThreadsOpenAndReadAtOnce) {
    std::vector<FolderArchiveItem> items;
    for (int i = 0; i < 8; ++i)
        items.push_back({"m" + std::to_string(i), std::vector<std::uint8_t>(3000, static_cast<std::uint8_t>(i)), false,
                         i % 2 ? FolderArchiveCompression::Compress : FolderArchiveCompression::Store});
    Archive("tn_cv.trn", items);
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                // The threads start at different files but overlap: thread 0 in round 0 and thread
                // 1 in round 7 both read m0.
                int i = (t + round) % 8;
                std::vector<std::uint8_t> bytes;
                if (!kit::FileLayerReadAll("tn_cv/m" + std::to_string(i), bytes) ||
                    bytes != std::vector<std::uint8_t>(3000, static_cast<std::uint8_t>(i)))
                    ++bad;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(kit::CountOpenArchivedFiles(), 0);
}

}  // namespace

// Each game folder holds an archive for "tn_cv", an archive for a folder named "亜" and a plain
// file, each with that folder's own text.
TEST_F(ArchiveFileLayer, ServesArchivesWhenTheHostPathHasNoShiftJisForm) {
    // A player's folder may hold letters that Shift-JIS lacks; the archives
    // beside the data folder must still serve their folders, and moving to
    // another such folder must not serve the old folder's archives.
    struct Game {
        std::string folder;
        const char* voice;
    } games[] = {{"café/オストルDL", "voice of the café"}, {"naïve/オストルDL", "voice of the naïve"}};
    for (const Game& game : games) {
        std::filesystem::create_directories(temp_.file(game.folder));
        tsuzuri::writers::FolderArchiveWriteOptions options;
        std::vector<std::uint8_t> image;
        ASSERT_TRUE(tsuzuri::writers::BuildFolderArchive({{"a.ogg", Bytes(game.voice)}}, options, image));
        temp_.write(game.folder + "/tn_cv.trn", std::string(image.begin(), image.end()));
        // "亜" is 88 9F: its second byte could also start a character.
        temp_.write(game.folder + "/亜.trn", std::string(image.begin(), image.end()));
        temp_.write(game.folder + "/plain.txt", game.voice);
    }
    // The folders are visited in turn. The second must serve its own archives, not the last
    // archive remembered from the first.
    for (const Game& game : games) {
        ASSERT_EQ(::chdir(temp_.file(game.folder).c_str()), 0);
        EXPECT_EQ(ReadAll("tn_cv\\a.ogg"), game.voice) << game.folder;
        EXPECT_EQ(ReadAll(kit::Sj("亜\\a.ogg")), game.voice) << game.folder;
        EXPECT_EQ(ReadAll("TN_CV/A.OGG"), game.voice) << game.folder;
        EXPECT_EQ(ReadAll("./x/../tn_cv/a.ogg"), game.voice) << game.folder;
        EXPECT_EQ(ReadAll("plain.txt"), game.voice) << game.folder;
    }
    // These results show that, in such a folder, paths are folded but not joined to the current
    // folder: a relative path stays relative, with a leading ".." kept ("a/../../b" gives "../b").
    // An absolute path is still folded.
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {{"a\\b.png", "a/b.png"}, {"../x/./y", "../x/y"}, {"a/../../b", "../b"}, {".", "."}, {"/x/../y", "/y"}};
    for (const Case& c : cases) EXPECT_EQ(kit::BuildFullArchivePath(c.path), c.expected) << c.path;
}
