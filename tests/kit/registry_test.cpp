/*
 * Tests a settings store that files values under a key, section and name in an INI file.
 * ReadRegistryInt and ReadRegistryText return the caller's default when a value is absent or does
 * not parse, and the Write calls report success as a bool. ReloadRegistry is called after writing
 * so that later reads and paths come from the file and the environment alone, as after a restart.
 * Each test runs in a TempFolder whose config/tsuzuri/registry.ini is the file. Later tests cover
 * the base-folder rules, a file that cannot be read, and a full disk, each failure being reported
 * once.
 */
#include "kit/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/sjis.h"
#include "kit/system.h"
#include "support/refused_files.h"
#include "support/scope_exit.h"
#include "support/temp_folder.h"

using namespace kit;
using testing_support::TempFolder;

TEST(Registry, DefaultsWhenMissingOrMalformed) {
    TempFolder dir;
    // No file has been written yet, so both reads fall back to the defaults passed in.
    EXPECT_EQ(ReadRegistryInt("Software\\Fenwater", "TARN", "dbg_type", 7), 7);
    EXPECT_EQ(ReadRegistryText("Software\\Fenwater", "TARN", "FONT", "x"), "x");
    // The section header joins key and section with a backslash. CFG_SCR holds "abc", which is no
    // number, so its int read gives the default 0, while FS_X parses to 1280.
    dir.write("config/tsuzuri/registry.ini", "[Software\\Fenwater\\TARN]\nCFG_SCR=abc\nFS_X=1280\n");
    ReloadRegistry();
    EXPECT_EQ(ReadRegistryInt("Software\\Fenwater", "TARN", "CFG_SCR", 0), 0);
    EXPECT_EQ(ReadRegistryInt("Software\\Fenwater", "TARN", "FS_X", 0), 1280);
}

TEST(Registry, ValuesSurviveTheFileSeparatelyPerSection) {
    TempFolder dir;
    // The blanks at both ends and the ';' and '#' marks are part of the value; the read after the
    // reload must give them back unchanged.
    std::string name = Sj("  名前; #1 ");
    ASSERT_TRUE(WriteRegistryText("Software\\Game", "SEC", "NAME1", name));
    ASSERT_TRUE(WriteRegistryInt("Software\\Game", "SEC", "CFG_SCR", -2));
    // The same name under another section must keep its own value, 5, apart from SEC's -2.
    ASSERT_TRUE(WriteRegistryInt("Software\\Game", "OTHER", "CFG_SCR", 5));
    ReloadRegistry();
    EXPECT_EQ(ReadRegistryText("Software\\Game", "SEC", "NAME1", ""), name);
    EXPECT_EQ(ReadRegistryInt("Software\\Game", "SEC", "CFG_SCR", 0), -2);
    EXPECT_EQ(ReadRegistryInt("Software\\Game", "OTHER", "CFG_SCR", 0), 5);
    EXPECT_NE(dir.read("config/tsuzuri/registry.ini").find("[Software\\Game\\SEC]"), std::string::npos);
}

TEST(Registry, AnyNameTheConfigurationCanHoldSurvivesARestartByteForByte) {
    // "ゼソゾ" are 83 5B, 83 5C, 83 5D: trail bytes "[", "\" and "]".
    const std::string title = Sj("ゼソゾの長い長いゲームの題名だ");  // 30 bytes
    const std::string caption = Sj("夏の終わりに見上げた空の色を、僕はまだ覚えている");
    struct Case {
        const char* what;
        std::string key, section, name, value;
    } cases[] = {
        {"a long Japanese title and caption", "Software\\" + title, caption, "CFG_SCR", "1"},
        {"the demo's", "Software\\" + Sj("綴りデモ・体験版"), Sj("綴り　～はじまりの物語～　体験版"), "NAME1",
         Sj("名前")},
        {"brackets and the file's own characters", "Software\\[Key]=x", "]sec[;#%41", "[a]=b", "=[v]"},
        {"blanks and comment marks at the edges", "Software\\ k ", " s ", ";name ", " ;v\t"},
        {"control characters", "Software\\a\nb", "c\rd", "e\tf", "g\nh\x01"},
        {"bytes without a character", "Software\\\x85\x40\xFF", "\x80\xA0", "x\x83", "\xFD\x83"},
        {"a code with a twin that converts back to the other", "Software\\\xFA\x54", "\xEE\xF9", "\xFA\x55",
         "\xED\x40"},
        {"half-width katakana", "Software\\\xB1\xB2", "\xDF", "\xB3", "\xB4"},
    };
    // Each case also writes an int beside its text under the same key and section. A key or
    // section that fails to round-trip would then show up as a wrong LATEST_SAVE as well as a
    // wrong text.
    TempFolder dir;
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteRegistryText(c.key, c.section, c.name, c.value)) << c.what;
        ASSERT_TRUE(WriteRegistryInt(c.key, c.section, "LATEST_SAVE", 12)) << c.what;
    }
    ReloadRegistry();  // as after a restart: only the file is left
    for (const Case& c : cases) {
        EXPECT_EQ(ReadRegistryText(c.key, c.section, c.name, "default"), c.value) << c.what;
        EXPECT_EQ(ReadRegistryInt(c.key, c.section, "LATEST_SAVE", 0), 12) << c.what;
    }
    // Still a file a player can read.
    const std::string file = dir.read("config/tsuzuri/registry.ini");
    // Names that convert to UTF-8 are stored as readable UTF-8 text in the file, not as escaped
    // bytes.
    EXPECT_NE(file.find("[Software\\綴りデモ・体験版\\綴り　～はじまりの物語～　体験版]"), std::string::npos) << file;
    EXPECT_NE(file.find("NAME1=名前\n"), std::string::npos);
}

TEST(Registry, AConfigFolderWithoutAShiftJisNameStillStores) {
    TempFolder dir;
    const std::string home = dir.path() + "/José/.config";
    std::string sjis;
    // The folder name holds a character that Utf8ToCp932 cannot convert and reports as false; the
    // store must still write and find its file there.
    ASSERT_FALSE(Utf8ToCp932(home, sjis));
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    ReloadRegistry();
    ASSERT_TRUE(WriteRegistryInt("Software\\Game", "SEC", "CFG_SCR", 2));
    ReloadRegistry();
    EXPECT_EQ(ReadRegistryInt("Software\\Game", "SEC", "CFG_SCR", 0), 2);
    // With an absolute XDG_CONFIG_HOME the file sits at that folder plus /tsuzuri/registry.ini.
    EXPECT_EQ(GetRegistryFilePath(), home + "/tsuzuri/registry.ini");
    EXPECT_NE(dir.read("José/.config/tsuzuri/registry.ini").find("CFG_SCR=2"), std::string::npos);
}

// A relative XDG_CONFIG_HOME is no folder the base-directory rules accept:
// it would put the settings in whatever folder the game starts in. It is
// passed over for ~/.config, as the data and cache folders pass over theirs.
TEST(Registry, ARelativeConfigFolderIsPassedOverForTheHomeFolder) {
    TempFolder dir;
    const char* home = std::getenv("HOME");
    const std::string oldHome = home != nullptr ? home : "";
    // Puts HOME back, or unsets it if it was unset, when the test leaves this scope, even after a
    // failed assertion.
    testing_support::ScopeExit restore([&] {
        if (home != nullptr) ::setenv("HOME", oldHome.c_str(), 1);
        else ::unsetenv("HOME");
    });
    ::setenv("HOME", dir.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", "relative/.config", 1);
    ::setenv("XDG_DATA_HOME", "relative/.local/share", 1);
    ::setenv("XDG_CACHE_HOME", "relative/.cache", 1);
    // After the reload all three folders are worked out again from the changed environment, each
    // relative value giving way to the matching folder under HOME.
    ReloadRegistry();
    EXPECT_EQ(GetRegistryFilePath(), dir.path() + "/.config/tsuzuri/registry.ini");
    EXPECT_EQ(GetUserDataFolder(), dir.path() + "/.local/share/tsuzuri");
    EXPECT_EQ(GetUserCacheFolder(), dir.path() + "/.cache/tsuzuri");
}

namespace {

// The settings file as another game left it, and this game's font values.
constexpr const char* kOtherGame = "[Software\\Other\\GAME]\nCFG_SCR=1\nNAME1=Mio\n\n";
// Four values written together in one WriteRegistryValues call, so a refused batch counts as a
// single failure.
const RegistryValue kFontValues[] = {{"FONT_NAME", "IPAGothic"}, {"FONT_BOLD", "1"}, {"FONT_ADJ", "2"},
                                     {"FONT_Y_ADJ", "-1"}};

// Each search restarts one byte past the last match, so overlapping matches count too. It is used
// to check that a message appears exactly once.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// A settings file that is there but cannot be read holds settings the
// engine cannot see, perhaps another game's: it is said once, the game
// plays on with the defaults, and the file is never written over.
TEST(Registry, AFileThatCannotBeReadIsSaidOnceAndNeverWrittenOver) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        // Each case puts something at the settings path that a plain read cannot get through.
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"the player may not read it (mode 000)",
         [](const std::string& path) {
             std::ofstream(path) << kOtherGame;
             fs::permissions(path, fs::perms::none);
         }},
        {"a folder at its name", [](const std::string& path) { fs::create_directory(path); }},
        {"a link that leads to itself", [](const std::string& path) { fs::create_symlink("registry.ini", path); }},
        // Opened as a file is, it would hold the start until something wrote.
        {"a pipe at its name", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        // The path comes from the store itself, so the obstacle lands exactly where the store will
        // look.
        const std::string path = GetRegistryFilePath();
        fs::create_directories(fs::path(path).parent_path());
        c.make(path);
        // symlink_status describes the link itself rather than its target, so the self-referring
        // link can be compared before and after.
        const fs::file_status before = fs::symlink_status(path);
        testing_support::StderrThroughPipe said;
        {
            testing_support::PermissionBitsApply asAPlayer;
            // The pipe is not opened here, because opening it for reading would block with no
            // writer. For the other cases this first confirms that an ordinary read really fails.
            if (before.type() != fs::file_type::fifo) {
                char first = 0;
                ASSERT_FALSE(std::ifstream(path, std::ios::binary).get(first)) << "the file can be read";
            }
            EXPECT_EQ(ReadRegistryInt("Software\\Game", "SEC", "FONT_BOLD", 0), 0);
            // Writes must be refused, since replacing the file would lose whatever it holds.
            EXPECT_FALSE(WriteRegistryValues("Software\\Game", "SEC", kFontValues));
            EXPECT_FALSE(WriteRegistryInt("Software\\Game", "SEC", "LATEST_SAVE", 3));
            EXPECT_EQ(ReadRegistryText("Software\\Game", "SEC", "FONT_NAME", "none"), "none");
            EXPECT_EQ(ReadRegistryInt("Software\\Game", "SEC", "LATEST_SAVE", 0), 0);
        }
        const std::string text = said.Take();
        // Five calls above met the same unreadable file, yet only one line, and one mention, is
        // expected.
        EXPECT_EQ(Count(text, "cannot be read"), 1) << text;
        EXPECT_EQ(Count(text, "\n"), 1) << text;
        // The file is as it was, and nothing was left beside it.
        const fs::file_status after = fs::symlink_status(path);
        EXPECT_EQ(after.type(), before.type());
        EXPECT_EQ(after.permissions(), before.permissions());
        if (before.type() == fs::file_type::regular) {
            // Read permission is given back only so the test can check that the bytes are still
            // the other game's.
            fs::permissions(path, fs::perms::owner_read);
            EXPECT_EQ(dir.read("config/tsuzuri/registry.ini"), kOtherGame);
        }
        // The folder must hold only the settings path itself, with no temporary or backup file
        // left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()), 1);
    }
}

// A full disk refuses the writes: the values stay as the file holds them,
// and the failure is said once, not at every value; a failure after a
// write that succeeded is said again.
TEST(Registry, AFailedWriteIsSaidOnceUntilAWriteSucceeds) {
    TempFolder dir;
    dir.write("config/tsuzuri/registry.ini", kOtherGame);
    testing_support::StderrThroughPipe said;
    {
        testing_support::NoRoomOnDisk full;
        // Three writes over two keys fail on the full disk. All must leave the file as it was and
        // together produce a single report.
        EXPECT_FALSE(WriteRegistryValues("Software\\Game", "SEC", kFontValues));
        EXPECT_FALSE(WriteRegistryInt("Software\\Game", "SEC", "LATEST_SAVE", 3));
        EXPECT_FALSE(WriteRegistryText("Software\\Other", "GAME", "NAME1", "Ren"));
    }
    std::string text = said.Take();
    EXPECT_EQ(Count(text, "could not be written"), 1) << text;
    EXPECT_EQ(Count(text, "\n"), 1) << text;
    EXPECT_NE(text.find(GetRegistryFilePath()), std::string::npos) << text;
    EXPECT_EQ(dir.read("config/tsuzuri/registry.ini"), kOtherGame);
    // The read still gives the file's value, not the one whose write was refused.
    EXPECT_EQ(ReadRegistryText("Software\\Other", "GAME", "NAME1", ""), "Mio");
    EXPECT_EQ(ReadRegistryInt("Software\\Game", "SEC", "LATEST_SAVE", 0), 0);

    // A fresh capture, so only what follows is counted.
    testing_support::StderrThroughPipe again;
    // This write succeeds, which is what lets the next failure be reported again.
    ASSERT_TRUE(WriteRegistryInt("Software\\Game", "SEC", "LATEST_SAVE", 3));
    {
        testing_support::NoRoomOnDisk full;
        EXPECT_FALSE(WriteRegistryInt("Software\\Game", "SEC", "LATEST_SAVE", 4));
    }
    text = again.Take();
    EXPECT_EQ(Count(text, "could not be written"), 1) << text;
    // The failed write leaves the 3 stored by the write that succeeded.
    EXPECT_EQ(ReadRegistryInt("Software\\Game", "SEC", "LATEST_SAVE", 0), 3);
}
