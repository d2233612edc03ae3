#include "kit/files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "kit/file_layer.h"
#include "kit/sjis.h"
#include "support/scope_exit.h"
#include "support/temp_folder.h"

using namespace kit;
using testing_support::TempFolder;

TEST(Files, ResolvesOtherLetterCaseThroughBackslashes) {
    TempFolder dir;
    dir.write("Data/Tn_Pg/Face01.png", "png");
    std::string engine;
    ASSERT_TRUE(Utf8ToCp932(dir.path() + "\\DATA\\tn_pg\\FACE01.PNG", engine));
    EXPECT_EQ(ToHostPath(engine), dir.path() + "/Data/Tn_Pg/Face01.png");
    EXPECT_TRUE(FileExists(engine));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(engine, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "png");
}

TEST(Files, ExactMatchWinsAndJapaneseNamesResolve) {
    TempFolder dir;
    dir.write("a.txt", "lower");
    dir.write("A.txt", "upper");
    dir.write("セーブ/x", "1");
    EXPECT_EQ(ToHostPath(dir.path() + "/A.txt"), dir.path() + "/A.txt");
    std::string engine;
    ASSERT_TRUE(Utf8ToCp932(dir.path() + "\\セーブ\\X", engine));
    EXPECT_EQ(ToHostPath(engine), dir.path() + "/セーブ/x");
    EXPECT_EQ(ToHostPath("\x81"), "");  // invalid Shift-JIS is refused
}

TEST(Files, InterruptedAtomicWriteLeavesOldFile) {
    TempFolder dir;
    dir.write("save00.sav", "old contents");
    std::string path = dir.file("save00.sav");
    SetAtomicWriteFailureForTest(4);
    testing_support::ScopeExit restore([] { SetAtomicWriteFailureForTest(-1); });
    std::string fresh = "new contents, longer";
    EXPECT_FALSE(WriteFileAtomic(path, fresh.data(), fresh.size()));
    EXPECT_EQ(dir.read("save00.sav"), "old contents");
    // No temporary file is left behind.
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) count += e.is_regular_file();
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(WriteFileAtomic(path, fresh.data(), fresh.size()));
    EXPECT_EQ(dir.read("save00.sav"), fresh);
}

// What a kill leaves in the middle of a write is removed by the clean-up a
// start runs (a lock that a running write holds is shown elsewhere).
TEST(Files, TheTemporaryFileOfAKilledWriteIsRemovedByTheCleanUp) {
    TempFolder dir;
    dir.write("cache.bin", "old");
    const std::string path = dir.file("cache.bin");
    const std::string half(4096, 'x');
    const pid_t child = ::fork();
    if (child == 0) {
        SetKillAtFileStepForTest(2);  // after the first part
        WriteHostFileAtomic(path, {FilePart{half.data(), half.size()}, FilePart{half.data(), half.size()}});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.is_regular_file()) names.push_back(e.path().filename());
    ASSERT_EQ(names.size(), 2u);

    EXPECT_EQ(RemoveHostAtomicWriteLeftovers(dir.path(), {"other"}), 0);
    EXPECT_EQ(RemoveHostAtomicWriteLeftovers(dir.path(), {"cache.bin"}), 1);
    names.clear();
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.is_regular_file()) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"cache.bin"});
    EXPECT_EQ(dir.read("cache.bin"), "old");
}

// A clean-up that another start runs while a write is under way (here the
// write's process is stopped half-way) leaves the write's temporary file to
// it: the write goes on and finishes whole.
TEST(Files, ACleanUpBesideAWriteUnderWayLetsTheWriteFinishWhole) {
    TempFolder dir;
    dir.write("cache.bin", "old");
    const std::string path = dir.file("cache.bin");
    const std::string first(4096, 'x'), second(4096, 'y');
    const pid_t child = ::fork();
    if (child == 0) {
        SetPauseAtFileStepForTest(2);  // after the first part
        const bool written =
            WriteHostFileAtomic(path, {FilePart{first.data(), first.size()}, FilePart{second.data(), second.size()}});
        ::_exit(written ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    testing_support::ScopeExit reap([child] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the write did not stop half-way";
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.is_regular_file()) names.push_back(e.path().filename());
    ASSERT_EQ(names.size(), 2u);  // the file and the write's temporary file

    EXPECT_EQ(RemoveHostAtomicWriteLeftovers(dir.path(), {"cache.bin"}), 0);
    ASSERT_EQ(::kill(child, SIGCONT), 0);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write failed";
    EXPECT_TRUE(dir.read("cache.bin") == first + second);
    names.clear();
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.is_regular_file()) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"cache.bin"});
}

// Only the exact temporary names of the files given go: a file that begins
// or ends like one is another program's or the player's. An engine path
// resolves ASCII letters in either case, so a write through one may have
// left its file's name in other case; a host path is opened as spelt, so
// there the other case is another file.
TEST(Files, TheCleanUpRemovesOnlyTheExactTemporaryNamesOfTheFilesGiven) {
    TempFolder dir;
    struct Case {
        const char* name;
        bool removedInEngineFolder;
        bool removedInHostFolder;
    };
    const Case cases[] = {
        {"cache.bin.tmp-a1B2c3", true, true},
        {"CACHE.BIN.tmp-Q9w8E7", true, false},  // a write that kept an existing file's spelling
        {"Cache.bin.tmp-Q9w8E8", true, false},
        {"ログ.txt.tmp-k3J4h5", true, true},
        {"ログ.TXT.tmp-k3J4h6", true, false},
        {"cache.bin.bak.tmp-abc123", false, false},
        {"cache.binx.tmp-abc123", false, false},
        {"old.cache.bin.tmp-abc123", false, false},
        {"cache.bin.tmp-abc12", false, false},  // not mkstemp's six
        {"cache.bin.tmp-abc1234", false, false},
        {"cache.bin.tmp-ab-123", false, false},
        {"cache.bin.tmp-abc123.tmp-def456", false, false},
        {"cache.bin.TMP-abc123", false, false},
        {"cache.bin", false, false},
        {"表示.txt.tmp-abc123", false, false},
    };
    for (const Case& c : cases) {
        dir.write(std::string("engine/") + c.name, "half");
        dir.write(std::string("host/") + c.name, "half");
    }
    int removedInEngineFolder = 0, removedInHostFolder = 0;
    for (const Case& c : cases) {
        removedInEngineFolder += c.removedInEngineFolder;
        removedInHostFolder += c.removedInHostFolder;
    }
    EXPECT_EQ(RemoveAtomicWriteLeftovers(Sj(dir.file("engine")), {"cache.bin", Sj("ログ.txt")}),
              removedInEngineFolder);
    EXPECT_EQ(RemoveHostAtomicWriteLeftovers(dir.file("host"), {"cache.bin", "ログ.txt"}), removedInHostFolder);
    for (const Case& c : cases) {
        EXPECT_EQ(!std::filesystem::exists(dir.file(std::string("engine/") + c.name)), c.removedInEngineFolder)
            << c.name;
        EXPECT_EQ(!std::filesystem::exists(dir.file(std::string("host/") + c.name)), c.removedInHostFolder) << c.name;
    }
}

// A file whose name no start knows (a tool's output, a compiled script)
// would keep what a killed write of it left for good: the next write of the
// file removes it, with the same names as the clean-up, and only those of
// its own file. Here the first write is killed half-way, for real.
TEST(Files, AWriteRemovesWhatAKilledWriteOfItsFileLeft) {
    struct Case {
        const char* name;
        bool removedByEnginePathWrite;
        bool removedByHostPathWrite;
    };
    const Case planted[] = {
        {"cache.bin.tmp-Ab12Cd", true, true},
        {"CACHE.BIN.tmp-Ab12Ce", true, false},  // the spelling of a file this path resolved to
        {"cache.bin.TMP-Ab12Cd", false, false},
        {"cache.bin.tmp-Ab12C", false, false},
        {"cache.bin.tmp-Ab12Cde", false, false},
        {"cache.bin.tmp-Ab_2Cd", false, false},
        {"old.cache.bin.tmp-Ab12Cd", false, false},
        {"cache.bin.bak.tmp-Ab12Cd", false, false},
        {"save01.sav.tmp-Ab12Cd", false, false},  // another file's: its own write removes it
    };
    for (const bool enginePath : {true, false}) {
        SCOPED_TRACE(enginePath ? "an engine path" : "a host path");
        TempFolder dir;
        dir.write("cache.bin", "old");
        const std::string half(4096, 'x');
        const pid_t child = ::fork();
        if (child == 0) {
            SetKillAtFileStepForTest(2);  // after the first part
            WriteHostFileAtomic(dir.file("cache.bin"),
                                {FilePart{half.data(), half.size()}, FilePart{half.data(), half.size()}});
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        std::vector<std::string> killed;
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().filename() != "cache.bin") killed.push_back(e.path().filename());
        ASSERT_EQ(killed.size(), 1u);
        ASSERT_TRUE(killed[0].starts_with("cache.bin.tmp-")) << killed[0];
        for (const Case& c : planted) dir.write(c.name, "half");

        const std::string fresh = "new";
        ASSERT_TRUE(enginePath ? WriteFileAtomic(Sj(dir.file("cache.bin")), fresh.data(), fresh.size())
                               : WriteHostFileAtomic(dir.file("cache.bin"), fresh.data(), fresh.size()));
        EXPECT_EQ(dir.read("cache.bin"), fresh);
        EXPECT_FALSE(std::filesystem::exists(dir.file(killed[0]))) << killed[0];
        for (const Case& c : planted)
            EXPECT_EQ(!std::filesystem::exists(dir.file(c.name)),
                      enginePath ? c.removedByEnginePathWrite : c.removedByHostPathWrite)
                << c.name;
    }
}

// The save folder's write test makes a file and removes it; a kill in
// between leaves ".write-test-" and mkstemp's six letters or digits. The
// next test removes those, and only those.
TEST(Files, TheWriteTestRemovesOnlyWhatAnEarlierTestLeft) {
    TempFolder dir;
    struct Case {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        {".write-test-Ab12Cd", true},
        {".write-test-000000", true},
        {".WRITE-TEST-Ab12Cd", false},  // other case: not a name the test makes
        {".Write-test-Ab12Cd", false},
        {".write-test-Ab12C", false},  // not mkstemp's six
        {".write-test-Ab12Cde", false},
        {".write-test-Ab_2Cd", false},
        {"x.write-test-Ab12Cd", false},  // other beginnings
        {"write-test-Ab12Cd", false},
        {"..write-test-Ab12Cd", false},
        {".write-test.tmp-Ab12Cd", false},
        {".write-test-Ab12Cd.bak", false},
        {"save01.sav", false},
    };
    for (const Case& c : cases) dir.write(std::string("save/") + c.name, "x");
    EXPECT_TRUE(FolderWritable(Sj(dir.file("save"))));
    std::size_t left = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(!std::filesystem::exists(dir.file(std::string("save/") + c.name)), c.removed) << c.name;
        left += !c.removed;
    }
    // The test's own file went too.
    EXPECT_EQ(static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.file("save")),
                                                      std::filesystem::directory_iterator())),
              left);
}

// A file whose name its writer chose: only its own leftovers go, found in
// its folder by character ("表" ends in the byte of "\\").
TEST(Files, TheLeftoversOfOneFileAreFoundInItsOwnFolder) {
    TempFolder dir;
    for (const char* name :
         {"bmp/表.bmp.tmp-abc123", "bmp/表.bmp.bak.tmp-abc123", "bmp/他.bmp.tmp-abc123", "表.bmp.tmp-abc123"})
        dir.write(name, "half");
    EXPECT_EQ(RemoveAtomicWriteLeftoversOf(Sj(dir.path() + "\\BMP\\表.BMP")), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("bmp/表.bmp.tmp-abc123")));
    for (const char* kept : {"bmp/表.bmp.bak.tmp-abc123", "bmp/他.bmp.tmp-abc123", "表.bmp.tmp-abc123"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(kept))) << kept;
}

// The exit abandons a long write instead of waiting for it.
TEST(Files, AStoppedWriteLeavesTheOldFileAndNoTemporaryFile) {
    TempFolder dir;
    dir.write("cache.bin", "old");
    const std::string big(3u << 20, 'x');  // three slices
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(WriteHostFileAtomic(dir.file("cache.bin"), {FilePart{big.data(), big.size()}}, stop.get_token()));
    EXPECT_EQ(dir.read("cache.bin"), "old");
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) count += e.is_regular_file();
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(WriteHostFileAtomic(dir.file("cache.bin"), {FilePart{big.data(), big.size()}}, std::stop_token{}));
    EXPECT_EQ(dir.read("cache.bin"), big);
}

TEST(Files, RawFileHandlesReadSeekAndGoStale) {
    TempFolder dir;
    dir.write("f.bin", "0123456789");
    int h = OpenRawFile(dir.file("F.BIN"));
    ASSERT_GE(h, 0);
    EXPECT_EQ(GetRawFileSize(h), 10);
    char buf[4] = {};
    EXPECT_EQ(ReadRawFileAt(h, 6, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(TellRawFile(h), 0);  // positioned reads leave the position alone
    EXPECT_EQ(SeekRawFile(h, -3, 2), 0);
    EXPECT_EQ(ReadRawFile(h, buf, 4), 3);
    EXPECT_TRUE(IsRawFileEof(h));
    EXPECT_EQ(CloseRawFile(h), 0);
    EXPECT_EQ(ReadRawFile(h, buf, 1), -1);  // stale
    int h2 = OpenRawFile(dir.file("f.bin"));
    EXPECT_NE(h2, h);  // never reused
    CloseRawFile(h2);
    EXPECT_EQ(OpenRawFile(dir.file("missing")), -1);
}

TEST(Files, FoldersTimesCopyDelete) {
    TempFolder dir;
    EXPECT_TRUE(CreateFolder(dir.file("save")));
    EXPECT_TRUE(CreateFolder(dir.file("save")));
    EXPECT_TRUE(FolderExists(dir.file("SAVE")));
    dir.write("save/a", "abc");
    EXPECT_EQ(GetFileSizeByPath(dir.file("save/A")), 3);
    EXPECT_GT(GetFileTime(dir.file("save/a")), 0);
    EXPECT_TRUE(CopyFileByPath(dir.file("save/a"), dir.file("save/b")));
    EXPECT_EQ(dir.read("save/b"), "abc");
    EXPECT_TRUE(DeleteFileByPath(dir.file("save/b")));
    EXPECT_FALSE(FileExists(dir.file("save/b")));
    EXPECT_EQ(GetFileSizeByPath(dir.file("save")), -1);
}

TEST(FileLayer, PlainHooksReadAndList) {
    TempFolder dir;
    dir.write("pics/A.png", "aa");
    dir.write("pics/b.PNG", "bbb");
    dir.write("pics/c.jpg", "c");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(FileLayerReadAll(dir.path() + "\\PICS\\b.png", bytes));
    EXPECT_EQ(bytes.size(), 3u);
    EXPECT_FALSE(FileLayerExists(dir.file("pics/none.png")));
    auto list = FileLayerList(dir.path() + "/pics/*.png");
    EXPECT_EQ(list.size(), 2u);
    std::int64_t h = FileLayerOpen(dir.file("pics/A.png"));
    ASSERT_NE(h, 0);
    EXPECT_EQ(FileLayerSize(h), 2);
    char c;
    EXPECT_EQ(FileLayerRead(h, &c, 1), 1);
    EXPECT_EQ(FileLayerTell(h), 1);
    FileLayerClose(h);
}

TEST(FileLayer, PlainListingsMatchByShiftJisCharacter) {
    TempFolder dir;
    // "ヂ" is 83 61: upper-casing its second byte byte by byte makes it "ア".
    for (const char* name : {"ア.png", "ヂ.png", "ab.png", "表示.png"}) dir.write(std::string("pics/") + name, "x");
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"?.png", {"ア.png", "ヂ.png"}},
        {"ア*", {"ア.png"}},
        {"ヂ.PNG", {"ヂ.png"}},
        {"A?.PNG", {"ab.png"}},
        {"??.png", {"ab.png", "表示.png"}},
        {"*示.png", {"表示.png"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (const FileLayerEntry& e : FileLayerList(Sj(dir.path() + "/pics/" + c.pattern)))
            names.push_back(Cp932ToUtf8Lossy(e.name));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.pattern;
    }
}

TEST(Files, ZeroedMemoryIsBlankWritableAndGivenBack) {
    kit::FileMapping block;
    ASSERT_TRUE(kit::MapZeroedMemory(3 * 4096 + 5, block));
    ASSERT_NE(block.base, nullptr);
    EXPECT_EQ(block.size, 3u * 4096 + 5);
    auto* bytes = static_cast<unsigned char*>(block.base);
    EXPECT_TRUE(std::all_of(bytes, bytes + block.size, [](unsigned char b) { return b == 0; }));
    bytes[block.size - 1] = 7;
    EXPECT_EQ(bytes[block.size - 1], 7);
    kit::UnmapFile(block);
    EXPECT_EQ(block.base, nullptr);
    EXPECT_FALSE(kit::MapZeroedMemory(0, block));
    EXPECT_EQ(block.base, nullptr);
}
