// The start-up sequence run against small games: its failures, its log, the
// random seed, the system data and font steps, and the set definitions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/crt_random.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "data/set_definitions.h"
#include "engine/startup.h"
#include "presentation/font_atlas.h"
#include "kit/clock.h"
#include "kit/files.h"
#include "kit/headless.h"
#include "kit/registry.h"
#include "kit/sjis.h"
#include "kit/system.h"
#include "kit/default_font.h"
#include "screens/message_box.h"
#include "screens/save_files.h"
#include "support/demo_game.h"
#include "support/scenario.h"

namespace {

using namespace scenario_testing;

// A start with nothing to load beyond _start: the script sets V1 to 1 and ends, and the game-level
// INIT_LOG switch is on, so every start writes its step log to kLogFile. Tests take a copy and add
// config lines, scripts or pictures, or clear gameRegistry to turn that switch off.
GameSources SmallGame() {
    GameSources game;
    game.scripts["_start"] = {"!V1=1", "@END"};
    game.gameRegistry["INIT_LOG"] = 1;
    return game;
}


// The start-up log's file in the game folder, read back with ReadGameFileLines and compared with
// the same step texts that StartupLog holds in memory.
const std::string kLogFile = "起動ログ.txt";  // host names are UTF-8

// Each case breaks the start at a different step. The last log line, both in memory and in the
// file, is the step reached when the start gave up, so the file must hold every line up to that
// point even on a failed start.
TEST(StartupSequence, FailuresShowTheirMessageSetTheQuitFlagAndEndTheLogAtTheirStep) {
    // scriptArchive false builds the game without its script archive. startScript false replaces
    // every script with one named "other", so _start is missing. A nonzero heldKey is held from
    // the start. kitFails makes the headless kit's initialisation call fail.
    struct Case {
        const char* what;
        bool scriptArchive;
        bool startScript;
        int heldKey;
        bool kitFails;
        std::string message;
        std::string lastLogLine;
    };
    // Either Shift key gives this same message about leaving full screen. Its log stops at
    // 共通データ読み込み開始, ahead of スクリーンモード変更 in the full sequence that
    // ALoggedStartWritesEveryStepInOrder checks.
    const std::string safeMode = "全画面モードを解除しました。\n全画面で問題が生じる環境では最大化をご利用ください。";
    const Case cases[] = {
        {"no script archive", false, true, 0, false, "カスタムインストール時はディスクレスでの起動はできません。", "FAT読み込み開始"},
        {"no _start", true, false, 0, false, "起動に必要なファイルがみつかりません。", "初期スクリプト"},
        {"left Shift held", true, true, kKeyLeftShift, false, safeMode, "共通データ読み込み開始"},
        {"right Shift held", true, true, kKeyRightShift, false, safeMode, "共通データ読み込み開始"},
        {"the kit cannot start", true, true, 0, true, "", "初期化開始"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSources game = SmallGame();
        game.scriptArchive = c.scriptArchive;
        // Assigning a whole new map drops _start along with every other script.
        if (!c.startScript) game.scripts = {{"other", {"@END"}}};
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        if (c.heldKey != 0) s.HoldKeyAtStart(c.heldKey);
        // The kit failure is armed through this Scenario's beforeStart hook, so it applies only to
        // this case's start.
        if (c.kitFails) s.beforeStart = [] { kit::HeadlessFailCalls(kit::HeadlessCall::InitializeKit, 1); };
        // A failed start returns false and still sets the quit flag, which the next line checks.
        EXPECT_FALSE(s.Start());
        EXPECT_TRUE(s.Quit());
        EXPECT_EQ(s.StartupMessage(), c.message);
        ASSERT_FALSE(s.StartupLog().empty());
        EXPECT_EQ(s.StartupLog().back(), c.lastLogLine);
        std::vector<std::string> file = s.ReadGameFileLines(kLogFile);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(file.back(), c.lastLogLine);
        // RunFrames gives the number of frames it actually ran, so 0 means the frame loop refuses
        // to run after any of these failures.
        EXPECT_EQ(s.RunFrames(1), 0);  // no frame runs after a failed start
    }
}

// CFG_SCR 2 is stored before a right-Shift start. The start fails, yet the configuration's screen
// mode and the stored CFG_SCR both become 0, so the next start opens in a window.
TEST(StartupSequence, SafeModeStoresWindowModeForTheNextStart) {
    GameSources game = SmallGame();
    game.gameRegistry["CFG_SCR"] = 2;
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    s.HoldKeyAtStart(kKeyRightShift);
    EXPECT_FALSE(s.Start());
    EXPECT_EQ(tsuzuri::GetConfigurationState().screenMode, 0);
    EXPECT_EQ(tsuzuri::ReadGameRegistryInt("CFG_SCR", -1), 0);
}

// The same safe-mode start, but with the registry's folder placed under /dev/null, where no folder
// can be made. Storing CFG_SCR then fails, and the failure is reported in English rather than
// dropped.
TEST(StartupSequence, ASafeModeStoreThatFailsIsReported) {
    GameSources game = SmallGame();
    game.gameRegistry["CFG_SCR"] = 2;
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    s.HoldKeyAtStart(kKeyRightShift);
    // The old value is kept so it can be put back right after Start, because later tests in this
    // process share the environment.
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    // Once the settings are read, the registry's folder cannot be made.
    s.beforeStart = [] { ::setenv("XDG_CONFIG_HOME", "/dev/null/config", 1); };
    EXPECT_FALSE(s.Start());
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_TRUE(s.Reported("CFG_SCR could not be stored in the registry"));
}

// RestoreTmpdir reads TMPDIR when it is made. Now() puts that value back, or unsets TMPDIR if it
// was unset, and the destructor calls Now() again, so a failed ASSERT still leaves TMPDIR as it
// was.
TEST(StartupSequence, TheMediaTemporaryFolderIsAnEnginePath) {
    // The scenarios' own folders are made in the temporary folder too.
    struct RestoreTmpdir {
        const char* old = std::getenv("TMPDIR");
        std::string value = old ? old : "";
        void Now() const { old ? ::setenv("TMPDIR", value.c_str(), 1) : ::unsetenv("TMPDIR"); }
        ~RestoreTmpdir() { Now(); }
    } restore;
    struct Case {
        const char* folder;
        bool hasShiftJisForm;  // else the system's folder stands in
    } cases[] = {{"一時/テンプ", true}, {"José", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Scenario s;
        ASSERT_TRUE(s.Build(SmallGame()));
        // The temporary folder under test is made inside this scenario's own game folder, with the
        // case's non-ASCII name as its last part.
        const std::string host = s.GameFolder() + "/" + c.folder;
        std::filesystem::create_directories(host);
        ::setenv("TMPDIR", host.c_str(), 1);
        const bool started = s.Start();
        // TMPDIR is restored before the assertion and before the next case's Build, since Build
        // makes the scenario's folder under TMPDIR as well.
        restore.Now();
        ASSERT_TRUE(started);
        const std::string& temp = tsuzuri::GetStartupState().mediaTempDirectory;
        // "一時/テンプ" has a form in the engine's encoding, so the engine uses the host folder plus a
        // slash. "José" has none, so /tmp/ is used instead. Either way the folder must exist.
        EXPECT_EQ(temp, c.hasShiftJisForm ? kit::Sj(host + "/") : std::string("/tmp/"));
        EXPECT_TRUE(kit::FolderExists(temp));
    }
}

// At a normal start the stored CFG_SCR 2 is kept unchanged, unlike the safe-mode start above,
// which resets it to 0.
TEST(StartupSequence, TheStoredScreenModeIsSetFromTheWindow) {
    GameSources game = SmallGame();
    game.gameRegistry["CFG_SCR"] = 2;
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(tsuzuri::GetConfigurationState().screenMode, 2);
    EXPECT_FALSE(kit::GetHeadlessWindowState().fullScreen);  // maximised: a borderless window
}

// The same 18 steps, in order, must appear both in memory and in the log file. The two set steps
// carry a leading blank. The save folder is made during the start.
TEST(StartupSequence, ALoggedStartWritesEveryStepInOrder) {
    Scenario s;
    ASSERT_TRUE(s.Build(SmallGame()));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    const std::vector<std::string> expected = {
        "初期化開始", "KIT初期化成功", "共通データ読み込み開始", "スクリーンモード変更", "KITサウンド初期化開始",
        "FAT読み込み開始", "FAT読み込み終了", "バッファ作成開始", "初期スクリプト", "フォント1", "ウィンドウ関係",
        "フォント2", "鑑賞データ", "フォント3", "タイトル初期化", " _SPRSET", " _BGSET", "初期化完了"};
    EXPECT_EQ(s.StartupLog(), expected);
    EXPECT_EQ(s.ReadGameFileLines(kLogFile), expected);
    EXPECT_TRUE(s.HasGameFile("save"));
}

// Clearing gameRegistry removes INIT_LOG, so neither switch is on. The same game is then built
// again with only the engine-wide TN_LOG_INIT set.
TEST(StartupSequence, WithBothLogSwitchesOffNoLogFileIsWritten) {
    GameSources game = SmallGame();
    game.gameRegistry.clear();
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start());
    EXPECT_FALSE(s.HasGameFile(kLogFile));
    // The engine-wide switch alone turns it on.
    game.engineRegistry["TN_LOG_INIT"] = 1;
    Scenario t;
    ASSERT_TRUE(t.Build(game));
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.HasGameFile(kLogFile));
}

// firstValues pins the local clock, starts a game, takes the first four CrtRandom values, then
// clears the override so later starts read the real clock.
TEST(StartupSequence, TheSameSecondOfTheSameDayGivesTheSameRandomValues) {
    auto firstValues = [](const kit::LocalDateTime& when) {
        kit::SetLocalDateTimeForTest(&when);
        Scenario s;
        EXPECT_TRUE(s.Build(SmallGame()));
        EXPECT_TRUE(s.Start());
        std::vector<int> values;
        for (int i = 0; i < 4; ++i) values.push_back(tsuzuri::CrtRandom());
        kit::SetLocalDateTimeForTest(nullptr);
        return values;
    };
    // nextMonth differs only in month and milliseconds, so it gives the same seed. nextSecond adds
    // one second, which changes the seed.
    const kit::LocalDateTime monday{2024, 4, 15, 10, 20, 30, 0, 1};
    kit::LocalDateTime nextMonth = monday;
    nextMonth.month = 5;
    nextMonth.milliseconds = 999;
    kit::LocalDateTime nextSecond = monday;
    nextSecond.second = 31;
    std::vector<int> first = firstValues(monday);
    EXPECT_EQ(firstValues(nextMonth), first);  // only the day of the month counts
    EXPECT_NE(firstValues(nextSecond), first);
    // Seeded with day x 86400 + hour x 3600 + minute x 60 + second.
    tsuzuri::SeedCrtRandom(15 * 86400 + 10 * 3600 + 20 * 60 + 30);
    std::vector<int> expected;
    for (int i = 0; i < 4; ++i) expected.push_back(tsuzuri::CrtRandom());
    EXPECT_EQ(first, expected);
}

// beforeStart writes a system data file holding word 52 = 1 and word 58 = 3, then puts both words
// back in memory. After the start, word 52 comes from the registry's MOVIE_TYPE (2) and word 58
// from the file (3).
TEST(StartupSequence, TheRegistrysMovieTypeWinsOverTheSystemData) {
    GameSources game = SmallGame();
    game.gameRegistry["MOVIE_TYPE"] = 2;
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    s.beforeStart = [] {
        // The stored settings, in the game's system data file: another movie
        // type and a stored text speed.
        tsuzuri::SetSaveDirectory(tsuzuri::ChooseSaveDirectory(kit::GetCurrentFolderPath()));
        // The in-memory word is kept so it can be restored after the write. That way the start can
        // only get 1 or 3 by reading the file.
        const std::int32_t movieType = tsuzuri::GetUserConfigurationWord(52);
        tsuzuri::SetUserConfigurationWord(52, 1);
        tsuzuri::SetUserConfigurationWord(58, 3);
        tsuzuri::WriteSystemData();
        tsuzuri::SetUserConfigurationWord(52, movieType);
        tsuzuri::SetUserConfigurationWord(58, 0);
    };
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(tsuzuri::GetUserConfigurationWord(52), 2);
    EXPECT_EQ(tsuzuri::GetUserConfigurationWord(58), 3);  // read from the system data
}

// With no system data to set them, configuration cell 258 (value 2) becomes word 58 and cell 257
// (value 7) becomes word 69.
TEST(StartupSequence, SpeedsTheSystemDataLeavesUnsetTakeTheConfigurationDefaults) {
    GameSources game = SmallGame();
    game.config += "cell 257 = 7\ncell 258 = 2\n";
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(tsuzuri::GetUserConfigurationWord(58), 2);
    EXPECT_EQ(tsuzuri::GetUserConfigurationWord(69), 7);
}

// Writes raw bytes over a game file, used to plant a font cache of chosen content before a start.
void WriteHostBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A small game in IPA Gothic at 8 points, started with no font cache.
::testing::AssertionResult StartSmallGameWithoutFontCache(Scenario& s) {
    GameSources game = SmallGame();
    game.config += "font_size = 8\n";
    // A failed Build's AssertionResult is returned as it is, so its message reaches the caller.
    if (auto built = s.Build(game); !built) return built;
    // The registry is written after Build and before Start reads it. The game folder is new, so no
    // _FONTSET.TRN exists yet.
    tsuzuri::WriteGameRegistryText("FONT_NAME", "IPAGothic");
    if (!s.Start()) return ::testing::AssertionFailure() << "the start failed";
    return ::testing::AssertionSuccess();
}

// The first start builds the atlas and writes the cache. A second start on the same scenario maps
// that file. Each case then plants a cache that no longer fits the settings, and the start must
// rebuild it.
TEST(StartupSequence, AFontCacheForThisFontIsReadElseTheAtlasIsBuiltAndTheFileReplaced) {
    Scenario s;
    ASSERT_TRUE(StartSmallGameWithoutFontCache(s));
    // The rest of the atlas is rendered once a frame has been shown.
    s.RunFrames(1);
    tsuzuri::FinishFontAtlasBuild();
    const std::string built = s.ReadGameFile("_FONTSET.TRN");
    // The header, the cells, a sum of each cell and one of the sums.
    ASSERT_EQ(built.size(), 128u + 9264u * 2u * (8 + 12) * (8 + 22) + 9264u * 4u + 4u);
    // A file read is mapped, and nothing is built.
    const std::string marked = built;
    // The second start on the same Scenario meets the cache it wrote. It maps the file, starts no
    // build, and leaves the file byte for byte the same.
    ASSERT_TRUE(s.Start());
    EXPECT_TRUE(tsuzuri::GetFontAtlas().cells.IsMapped());
    EXPECT_FALSE(tsuzuri::FontAtlasBuildRunning());
    EXPECT_EQ(s.ReadGameFile("_FONTSET.TRN"), marked);

    struct Case {
        const char* what;
        std::string file;
        std::function<void()> change;
    };
    // Each case changes one thing: the face, the size through FONT_ADJ, bold, or a file one byte
    // short. Any one of these must start a rebuild.
    const Case cases[] = {
        {"another face", marked, [] { tsuzuri::WriteGameRegistryText("FONT_NAME", "IPAMincho"); }},
        {"another size", marked, [] { tsuzuri::WriteGameRegistryInt("FONT_ADJ", 1); }},
        {"bold", marked, [] { tsuzuri::WriteGameRegistryInt("FONT_BOLD", 1); }},
        {"cut short", marked.substr(0, marked.size() - 1), [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The registry is first set back to the settings the marked file was built for, so only
        // the case's change differs from it.
        tsuzuri::WriteGameRegistryText("FONT_NAME", "IPAGothic");
        tsuzuri::WriteGameRegistryInt("FONT_ADJ", 0);
        tsuzuri::WriteGameRegistryInt("FONT_BOLD", 0);
        WriteHostBytes(s.GameFile("_FONTSET.TRN"), c.file);
        c.change();
        ASSERT_TRUE(s.Start());
        EXPECT_TRUE(tsuzuri::FontAtlasBuildRunning());
        s.RunFrames(1);
        tsuzuri::FinishFontAtlasBuild();
        const tsuzuri::FontSettings& font = tsuzuri::GetConfigurationState().fontSettings;
        const std::string rebuilt = s.ReadGameFile("_FONTSET.TRN");
        // The rebuilt file is sized by the new bytesPerGlyph. Byte 0 holds the cell width, and the
        // face name starts at offset 2.
        EXPECT_EQ(rebuilt.size(), 128u + 9264u * font.bytesPerGlyph + 9264u * 4u + 4u);
        EXPECT_EQ(rebuilt[0], static_cast<char>(font.cellWidth));
        EXPECT_EQ(rebuilt.substr(2, font.faceName.size()), font.faceName);
    }
}

// Before the first frame, only the characters that frame draws are rendered. The rest are filled
// in afterwards, and the finished file must equal a full build done at once.
TEST(StartupSequence, WithoutAFontCacheTheFirstFrameWaitsOnlyForItsOwnCharactersAndTheRestComesAfter) {
    Scenario s;
    ASSERT_TRUE(StartSmallGameWithoutFontCache(s));
    // A character drawn before the first frame; another no frame has drawn.
    const int drawn = 0x82A0, undrawn = 0x9F40;  // あ, a kanji
    const tsuzuri::FontAtlas& atlas = tsuzuri::GetFontAtlas();
    // Copies one character's cell, bytesPerGlyph bytes, out of the atlas body, so it can be
    // compared with an all-zero cell.
    const auto cell = [&](int code) {
        const std::uint8_t* body = atlas.Body(tsuzuri::FontAtlasCellIndex(code));
        return std::vector<std::uint8_t>(body, body + atlas.bytesPerGlyph);
    };
    EXPECT_TRUE(tsuzuri::FontAtlasBuildRunning());
    EXPECT_FALSE(s.HasGameFile("_FONTSET.TRN")) << "written before the first frame";
    // A cell that is not all zero has been rendered; an all-zero cell has not.
    EXPECT_NE(cell(drawn), std::vector<std::uint8_t>(atlas.bytesPerGlyph, 0)) << "the hiragana pictures need it";
    EXPECT_EQ(cell(undrawn), std::vector<std::uint8_t>(atlas.bytesPerGlyph, 0)) << "rendered before the first frame";
    s.RunFrames(1);
    tsuzuri::FinishFontAtlasBuild();
    EXPECT_FALSE(tsuzuri::FontAtlasBuildRunning());
    ASSERT_TRUE(s.HasGameFile("_FONTSET.TRN"));
    const std::string background = s.ReadGameFile("_FONTSET.TRN");
    // The same bytes as a whole build on the spot.
    tsuzuri::BuildFontAtlas();
    // Compared with == rather than EXPECT_EQ, so a failure does not print two files of millions of
    // bytes.
    EXPECT_TRUE(s.ReadGameFile("_FONTSET.TRN") == background);
}

TEST(StartupSequence, TheDefaultFaceFollowsTheConfigurationWhenNoFaceIsChosen) {
    struct Case {
        int cell14;
        std::string face;
    };
    // Cell 14 values 0 and 1 pick the two faces shown, and 2 leaves the default face empty.
    const Case cases[] = {{0, "ＭＳ 明朝"}, {1, "ＭＳ ゴシック"}, {2, ""}};
    for (const Case& c : cases) {
        GameSources game = SmallGame();
        game.config += "cell 14 = " + std::to_string(c.cell14) + "\n";
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start());
        const tsuzuri::FontSettings& font = tsuzuri::GetConfigurationState().fontSettings;
        EXPECT_EQ(kit::Cp932ToUtf8Lossy(font.defaultFace), c.face);
        // With no face chosen in the registry, the face used is the default one. The cell is
        // always size+12 wide and size+22 high, which is 20×30 at font_size 8.
        EXPECT_EQ(font.faceName, font.defaultFace);
        EXPECT_EQ(font.cellWidth, font.size + 12);
        EXPECT_EQ(font.cellHeight, font.size + 22);
    }
}

// _bgset maps prefix ROOM to BG_. Body A becomes layer BG_ROOM_A, and part N becomes BG__NIGHT,
// with two underscores because the part name starts with one. The composite name is #ROOM + A + N.
TEST(StartupSequence, SetDefinitionsAreExpandedAndAMissingOneIsSkippedSilently) {
    GameSources game = SmallGame();
    game.scripts["_bgset"] = {"#RULE_BG", "PREFIX:ROOM,BG_", "{", "BODY:A,ROOM_A", "PARTS:N,_NIGHT", "}"};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start());
    // _sprset is absent, so the sprite set list stays empty, no start-up message is set, and the
    // start goes on.
    EXPECT_TRUE(tsuzuri::SpriteSetList.empty());
    EXPECT_EQ(tsuzuri::BgSetList, (std::vector<std::string>{"#ROOMAN", "BG_ROOM_A", "BG__NIGHT"}));
    ASSERT_EQ(tsuzuri::NameReplaceKeys.size(), 1u);
    EXPECT_EQ(tsuzuri::NameReplaceKeys[0].prefix, "ROOM");
    EXPECT_EQ(tsuzuri::NameReplaceKeys[0].bodies, (std::vector<std::string>{"A"}));
    EXPECT_EQ(s.StartupMessage(), "");
    // An author is told in English what was looked for and why.
    EXPECT_TRUE(s.Reported("The script _sprset is not in the game's script archive (tn_scr.trn)"));
    EXPECT_TRUE(s.Reported("reads the sprite sets"));
    EXPECT_TRUE(s.Reported("Add _sprset.S to the game's scripts"));
    EXPECT_FALSE(s.Reported("The script _bgset"));
    // Two frames let _start run, and V1 = 1 shows it began at its first line.
    s.RunFrames(2);
    EXPECT_EQ(s.V(1), 1);  // the start script runs from its first record
}

// The program catches the signal first thing; the window, once open,
// closes for a request that came while the game was starting.
TEST(StartupSequence, ATerminationSignalBeforeTheWindowOpensClosesItAtTheFirstFrame) {
    // A SIGTERM raised once the handler is in place, before Start, does not stop the start. The
    // request waits, and the first frame pass ends the loop.
    Scenario s;
    ASSERT_TRUE(s.Build(SmallGame()));
    kit::CatchTerminationSignals();
    std::raise(SIGTERM);
    ASSERT_TRUE(s.Start());
    // The frame loop's first pass finds the window closed and ends the loop,
    // which leads to the exit steps.
    EXPECT_EQ(s.RunFrames(5), 0);
    // Once the window is closed the default action is back.
    struct sigaction now {};
    s.Stop();
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// With both engine-wide log switches on, the logs appear at exit, so they are read after Stop.
TEST(StartupSequence, TheLogsAreWrittenAtExitWhenSwitchedOn) {
    GameSources game = SmallGame();
    game.scripts["_start"] = {"@JMP NEXT"};
    game.scripts["next"] = {"@CALL SUB", "@END"};
    game.scripts["sub"] = {"@RETURN"};
    game.engineRegistry["TN_LOG_SEQ"] = 1;
    game.engineRegistry["TN_LOG_ERR"] = 1;
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start());
    s.RunFrames(5);
    s.Stop();
    // The sequence log lists each script entered, a call as caller→callee, and the caller again
    // when the call returns.
    EXPECT_EQ(s.ReadGameFileLines("_LOG_SEQ.TXT"),
              (std::vector<std::string>{"_START", "NEXT", "NEXT→SUB", "NEXT"}));
    // The error log keeps the script errors standard error showed: the set
    // scripts the small game lacks, and NEXT's end with no call to return to.
    EXPECT_TRUE(s.HasGameFile("_LOG_ERR.TXT"));
    EXPECT_EQ(s.ReadGameFileLines("_LOG_ERR.TXT"),
              (std::vector<std::string>{"スクリプト_sprsetがない", "スクリプト_bgsetがない",
                                        "ネストエラーでリターンできない"}));
}

}  // namespace

namespace {

// With the kit failing, the start never read the system data, so Stop writes no save00.sav. A good
// start does get one written at exit.
TEST(StartupSequence, TheSystemDataIsWrittenAtExitOnlyWhenStartUpReadIt) {
    struct Case {
        bool kitFails;
        bool written;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        Scenario s;
        ASSERT_TRUE(s.Build(SmallGame()));
        const bool kitFails = c.kitFails;
        s.beforeStart = [kitFails] {
            if (kitFails) kit::HeadlessFailCalls(kit::HeadlessCall::InitializeKit, 1);
        };
        EXPECT_EQ(s.Start(), !c.kitFails);
        // Whatever the start wrote goes: only the exit's write can bring it back.
        std::filesystem::remove(s.GameFile("save/save00.sav"));
        s.Stop();
        EXPECT_EQ(s.HasGameFile("save/save00.sav"), c.written) << "kit fails: " << c.kitFails;
    }
}

}  // namespace

namespace {

// Standard error sent to a file of the test's own folder while it lives.
class StandardErrorToFile {
public:
    // stderr is flushed first so earlier text stays out of the file. The original descriptor is
    // kept with dup. If the file cannot be opened, standard error is left where it was.
    explicit StandardErrorToFile(std::string path) : path_(std::move(path)) {
        std::fflush(stderr);
        kept_ = ::dup(STDERR_FILENO);
        const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file >= 0) {
            ::dup2(file, STDERR_FILENO);
            ::close(file);
        }
    }
    // The destructor puts standard error back even when an ASSERT leaves the test early. Stop may
    // run twice, because it clears kept_ after restoring.
    ~StandardErrorToFile() { Stop(); }
    // Puts standard error back and gives what was written to it.
    std::string Stop() {
        // Flushing before switching back makes buffered text land in the file. The whole file is
        // then read, whether or not anything was restored.
        if (kept_ >= 0) {
            std::fflush(stderr);
            ::dup2(kept_, STDERR_FILENO);
            ::close(kept_);
            kept_ = -1;
        }
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
    // -1 means no saved descriptor, so there is nothing to put back.
    int kept_ = -1;
};

// The English line printed after the Japanese message, joined to it by a newline.
const std::string kNoScriptArchiveEnglish =
    "The game cannot start: its script archive (tn_scr.trn) is missing or damaged.";

// The message box of a failed start lies inside the game area, wraps its
// long English line instead of cutting it at the edges, and is told on
// standard error too.
TEST(StartupSequence, AFailedStartsMessageFitsTheGameAreaAndReachesStandardError) {
    GameSources game = SmallGame();
    game.scriptArchive = false;
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    // Standard error is captured only around Start, then read back by Stop before the checks.
    StandardErrorToFile capture(s.GameFolder() + "/stderr.txt");
    EXPECT_FALSE(s.Start());
    const std::string written = capture.Stop();
    const std::string japanese = "カスタムインストール時はディスクレスでの起動はできません。";
    EXPECT_NE(written.find(japanese + "\n" + kNoScriptArchiveEnglish), std::string::npos) << written;

    int width = 0, height = 0;
    const std::vector<std::uint32_t> frame = s.Frame(&width, &height);
    // Laying out the same text again must give the box that was drawn, so this check depends on
    // the layout being the same every time.
    const tsuzuri::MessageBoxLayout box = tsuzuri::LayOutMessageBox(kit::Sj(japanese) + "\n" + kNoScriptArchiveEnglish);
    // The box drawn is the one laid out, and it lies inside the game area.
    ASSERT_GT(box.left, 0);
    ASSERT_LT(box.right, width);
    ASSERT_GT(box.top, 0);
    ASSERT_LT(box.bottom, height);
    const int middle = (box.top + box.bottom) / 2;
    // At the box's middle row, its first and last columns are grey and the columns just outside
    // are black. The alpha byte is masked off.
    EXPECT_EQ(frame[static_cast<std::size_t>(middle * width + box.left)] & 0xFFFFFFu, 0x808080u);
    EXPECT_EQ(frame[static_cast<std::size_t>(middle * width + box.left - 1)] & 0xFFFFFFu, 0u);
    EXPECT_EQ(frame[static_cast<std::size_t>(middle * width + box.right - 1)] & 0xFFFFFFu, 0x808080u);
    EXPECT_EQ(frame[static_cast<std::size_t>(middle * width + box.right)] & 0xFFFFFFu, 0u);
    // Both lines are wider than the game: the Japanese one is cut between
    // characters, the English one at blanks. Every character is on a line,
    // in order, and each line is inside the box.
    std::size_t line = 0;
    // Lines are joined until the Japanese text is whole again. `line` then counts them, and there
    // must be at least two, since the text is cut between characters.
    std::string joined;
    while (line < box.lines.size() && joined != kit::Sj(japanese)) joined += box.lines[line++];
    EXPECT_EQ(kit::Cp932ToUtf8Lossy(joined), japanese);
    EXPECT_GE(line, 2u);
    std::string english;
    // The English lines are rejoined with one blank each, because that line is cut only at blanks.
    for (const std::size_t first = line; line < box.lines.size(); ++line)
        english += (line > first ? " " : "") + box.lines[line];
    EXPECT_EQ(english, kNoScriptArchiveEnglish);
    EXPECT_GE(box.lines.size(), 4u);
    // Each line must fit the box across, using the default font's measured width, and down, using
    // the font size.
    for (std::size_t i = 0; i < box.lines.size(); ++i) {
        EXPECT_GE(box.lineX[i], box.left) << box.lines[i];
        EXPECT_LE(box.lineX[i] + kit::MeasureDefaultFontString(box.lines[i]), box.right) << box.lines[i];
        EXPECT_GE(box.lineY[i], box.top);
        EXPECT_LE(box.lineY[i] + box.fontSize, box.bottom);
    }
}

// Small pictures under the names the screens look for.
std::vector<ScenarioPicture> Pictures(std::initializer_list<const char*> names) {
    std::vector<ScenarioPicture> pictures;
    for (const char* name : names) pictures.push_back({name, 1, 1, {0xFF204060u}});
    return pictures;
}

// The pictures for settings and backlog, then those for save, load and the panel. The first
// notices test supplies only the first group.
const std::initializer_list<const char*> kSettingsAndBacklogPictures = {"SYS_CFG1", "SYS_CFG2", "SYS_CFG4",
                                                                       "SYS_BL_BASE"};
const std::initializer_list<const char*> kSaveAndPanelPictures = {
    "SYS_SV1",      "SYS_SV2",      "SYS_SV3",      "SYS_SV4",      "SYS_LD1", "SYS_LD2",
    "SYS_PANEL",    "SYS_PANEL_Y1", "SYS_PANEL_Y2", "SYS_PANEL_N1", "SYS_PANEL_N2"};

// A copy of the start's notices, taken after Start.
std::vector<std::string> Notices() { return tsuzuri::GetStartupState().notices; }

// With only the first group supplied, three notices appear: the PNG archive, then the save and
// load screen and the confirmation panel, each naming all its missing pictures. Each must be
// written to standard error exactly once.
TEST(StartupSequence, ScreensWhosePicturesAreMissingAreToldOnceByNameAndScreen) {
    GameSources game = SmallGame();
    game.pictures = Pictures(kSettingsAndBacklogPictures);
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    StandardErrorToFile capture(s.GameFolder() + "/stderr.txt");
    ASSERT_TRUE(s.Start());
    const std::string written = capture.Stop();
    const std::vector<std::string> expected = {
        // The sheets are in tn_gra.trn; the PNG pictures might have held the rest.
        "This game has no tn_pg.trn (its PNG pictures); pictures from it will be missing.",
        "The save and load screen needs the pictures SYS_SV1, SYS_SV2, SYS_SV3, SYS_SV4, SYS_LD1 and SYS_LD2, "
        "which the game lacks.",
        "The confirmation panel needs the pictures SYS_PANEL, SYS_PANEL_Y1, SYS_PANEL_Y2, SYS_PANEL_N1 and "
        "SYS_PANEL_N2, which the game lacks.",
    };
    EXPECT_EQ(Notices(), expected);
    for (const std::string& line : expected) {
        const std::size_t at = written.find(line + "\n");
        EXPECT_NE(at, std::string::npos) << line;
        EXPECT_EQ(written.find(line, at + 1), std::string::npos) << "told twice: " << line;
    }
}

// Every picture the screens need, each under its name.
std::vector<ScenarioPicture> AllScreenPicturesBut(const std::set<std::string>& leftOut) {
    // Both groups go in, except the names in leftOut.
    std::vector<ScenarioPicture> pictures;
    for (const auto& names : {kSettingsAndBacklogPictures, kSaveAndPanelPictures})
        for (ScenarioPicture& p : Pictures(names))
            if (leftOut.count(p.name) == 0) pictures.push_back(std::move(p));
    return pictures;
}

const std::string kNoPngArchive = "This game has no tn_pg.trn (its PNG pictures); pictures from it will be missing.";

// Settings decide what a screen needs. quick_save_page adds SYS_PANEL_O1 and O2, and FILTER_PAGE
// adds the voice page's pictures. BLOG_DARK drops SYS_BL_BASE, and save_page_count 30 leaves the
// save screen needing nothing. One missing name takes the wording "the picture".
TEST(StartupSequence, WhatAScreenOffersDecidesWhichOfItsPicturesAreNeeded) {
    struct Case {
        const char* what;
        std::string config;
        std::vector<std::string> system;  // "_system" lines
        std::set<std::string> leftOut;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {"every screen has its pictures", "", {}, {}, {}},
        {"one sheet missing", "", {}, {"SYS_LD2"},
         {kNoPngArchive, "The save and load screen needs the picture SYS_LD2, which the game lacks."}},
        {"a quick-save page: the cannot-save notice's OK button", "quick_save_page = 2\n", {}, {},
         {kNoPngArchive, "The confirmation panel needs the pictures SYS_PANEL_O1 and SYS_PANEL_O2, which the game "
                         "lacks."}},
        {"a voice page in the settings", "", {"FILTER_PAGE,10,10,50,30"}, {},
         {kNoPngArchive, "The settings screen's voice page needs the pictures SYS_PV1, SYS_PV2 and SYS_PV4, which "
                         "the game lacks."}},
        {"a backlog darkened instead of a base picture", "", {"BLOG_DARK,0,0,0,128"}, {"SYS_BL_BASE"}, {}},
        {"a save screen that cannot open", "save_page_count = 30\n", {},
         {"SYS_SV1", "SYS_SV2", "SYS_SV3", "SYS_SV4", "SYS_LD1", "SYS_LD2"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSources game = SmallGame();
        game.config += c.config;
        // _system is added only when a case gives lines for it.
        if (!c.system.empty()) game.scripts["_system"] = c.system;
        game.pictures = AllScreenPicturesBut(c.leftOut);
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start());
        EXPECT_EQ(Notices(), c.notices);
    }
}

// A game is told of an absent sound, music or movie archive only when its
// scripts play from it, and not when a numbered archive, a plain folder or
// the Ogg music files stand in.
TEST(StartupSequence, AnAbsentArchiveIsToldOnlyWhenTheScriptsUseWhatItHolds) {
    // A sound, voice, music or movie notice appears only when _start plays from that archive. It
    // is silenced by a numbered archive, a plain folder, or tn_ogmBGM01.OGG for music 1. @ANIM
    // needs both tn_anim and tn_jpg.
    struct Case {
        const char* what;
        std::vector<std::string> start;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::vector<std::string> notices;
    };
    const std::string noSounds = "This game has no tn_se.trn (its sound effects); they will be silent.";
    const Case cases[] = {
        {"nothing played", {"@END"}, {}, {}, {}},
        {"sound effects", {"@SE SE_A", "@END"}, {}, {}, {noSounds}},
        {"looping sound effects", {"@SELOOP LP_A,1", "@END"}, {}, {}, {noSounds}},
        {"sound effects from the third archive", {"@SE SE_A", "@END"}, {"tn_se3.trn"}, {}, {}},
        {"sound effects from a plain folder", {"@SE SE_A", "@END"}, {}, {"tn_se"}, {}},
        {"voices", {"@CV V001", "@END"}, {}, {}, {"This game has no tn_cv.trn (its voices); they will be silent."}},
        {"voices from the second archive", {"@CV V001", "@END"}, {"tn_cv2.trn"}, {}, {}},
        {"music", {"@MUSIC 1", "@END"}, {}, {}, {"This game has no tn_bgm.trn (its music); it will be silent."}},
        {"music as Ogg files", {"@MUSIC 1", "@END"}, {"tn_ogmBGM01.OGG"}, {}, {}},
        {"a movie or picture sequence",
         {"@ANIM INTRO", "@END"},
         {},
         {},
         {"This game has no tn_anim.trn (its movies); they will not play.",
          "This game has no tn_jpg.trn (its picture sequences); they will not play."}},
        {"movies from their archive, sequences from a folder", {"@ANIM INTRO", "@END"}, {"tn_anim.trn"}, {"tn_jpg"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSources game = SmallGame();
        game.scripts["_start"] = c.start;
        game.pictures = AllScreenPicturesBut({});
        // Only the presence of these files counts here, so each holds one byte.
        for (const std::string& name : c.files) game.files[name] = "x";
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        // The folders are made in the built game folder before Start.
        for (const std::string& folder : c.folders) std::filesystem::create_directories(s.GameFile(folder));
        ASSERT_TRUE(s.Start());
        EXPECT_EQ(Notices(), c.notices);
    }
}

// The two picture archives stand in for each other: one that is absent is
// told of only when a picture the game needs is in neither.
TEST(StartupSequence, AnAbsentPictureArchiveIsToldOnlyWhenAPictureTheGameNeedsIsInNone) {
    // Its layers are BG_ROOM_A and BG__NIGHT.
    const std::vector<std::string> backgroundSet = {"#RULE_BG", "PREFIX:ROOM,BG_", "{", "BODY:A,ROOM_A",
                                                    "PARTS:N,_NIGHT", "}"};
    // Its layers are SY_BODY and SY_SMILE, the face moved to 90, 40.
    const std::vector<std::string> spriteSet = {"#RULE_SPR", "PREFIX:SAYO,SY_", "{", "BODY:A,BODY",
                                                "FACE:1,SMILE,90,40", "}"};
    struct Case {
        const char* what;
        std::vector<std::string> start;
        const char* setScript;  // "" none
        std::vector<const char*> pictures;  // besides the screens'
        std::vector<std::string> notices;
    };
    // Plain colours such as S246 and composite names such as #ROOMAN are not looked up in any
    // archive. Named pictures, kept backgrounds and set layers, including a face layer placed at
    // an offset, are.
    const Case cases[] = {
        {"a background the archive holds", {"@BG ROOM,0", "@BGKEEP ROOM,0", "@END"}, "", {"ROOM"}, {}},
        {"a background no archive holds", {"@BG HALL,0", "@END"}, "", {"ROOM"}, {kNoPngArchive}},
        {"one kept", {"@BGKEEP HALL,0", "@END"}, "", {"ROOM"}, {kNoPngArchive}},
        {"plain colours and composites are no archive's", {"@BG S246,0", "@BG #ROOMAN,0", "@END"}, "_bgset",
         {"BG_ROOM_A", "BG__NIGHT"}, {}},
        {"a set layer no archive holds", {"@END"}, "_bgset", {"BG_ROOM_A"}, {kNoPngArchive}},
        {"a moved set layer the archive holds", {"@END"}, "_sprset", {"SY_BODY", "SY_SMILE"}, {}},
        {"a moved set layer no archive holds", {"@END"}, "_sprset", {"SY_BODY"}, {kNoPngArchive}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSources game = SmallGame();
        game.scripts["_start"] = c.start;
        // An empty setScript means no set script. Otherwise the script's name chooses the
        // background or the sprite set.
        if (*c.setScript != '\0')
            game.scripts[c.setScript] = std::string(c.setScript) == "_bgset" ? backgroundSet : spriteSet;
        game.pictures = AllScreenPicturesBut({});
        // The case's extra pictures are 1×1 black, added beside the screens' pictures.
        for (const char* name : c.pictures) game.pictures.push_back({name, 1, 1, {0xFF000000u}});
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start());
        EXPECT_EQ(Notices(), c.notices);
    }
}

// The demo, copied whole, must start with no notice at all.
TEST(StartupSequence, TheDemoStartsWithNothingToTell) {
    Scenario s;
    ASSERT_TRUE(s.CopyGame(testing_support::DemoGameFolder()));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    EXPECT_EQ(Notices(), std::vector<std::string>{});
}

// The demo uses every archive it has: without one, the start names that one
// and no other.
TEST(StartupSequence, TheDemoIsToldOfAnArchiveOnlyWhenOneIsTakenAway) {
    struct Case {
        const char* removed;
        std::vector<std::string> archiveLines;
    };
    const Case cases[] = {
        {"tn_pg.trn", {kNoPngArchive}},
        {"tn_gra.trn", {"This game has no tn_gra.trn (its compressed pictures); pictures from it will be missing."}},
        {"tn_cv.trn", {"This game has no tn_cv.trn (its voices); they will be silent."}},
        {"tn_se.trn", {"This game has no tn_se.trn (its sound effects); they will be silent."}},
        {"tn_jpg.trn", {"This game has no tn_jpg.trn (its picture sequences); they will not play."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        Scenario s;
        ASSERT_TRUE(s.CopyGame(testing_support::DemoGameFolder()));
        // remove returns false for a file that does not exist, so this assertion also proves the
        // demo ships that archive.
        ASSERT_TRUE(std::filesystem::remove(s.GameFile(c.removed)));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        std::vector<std::string> archiveLines;
        // Only the archive notices are compared. Removing one archive must name that archive and
        // no other.
        for (const std::string& line : Notices())
            if (line.starts_with("This game has no ")) archiveLines.push_back(line);
        EXPECT_EQ(archiveLines, c.archiveLines);
    }
}

}  // namespace
