// The start-up sequence run against small games: its failures, its log, the
// random seed, the system data and font steps, and the set definitions.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "screens/save_files.h"
#include "support/scenario.h"

namespace {

using namespace scenario_testing;

GameSources SmallGame() {
    GameSources game;
    game.scripts["_start"] = {"!V1=1", "@END"};
    game.gameRegistry["INIT_LOG"] = 1;
    return game;
}

std::vector<std::string> FileLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(kit::Cp932ToUtf8Lossy(bytes.substr(start, end - start)));
        start = end + 2;
    }
    return lines;
}

const std::string kLogFile = "起動ログ.txt";  // host names are UTF-8

TEST(StartupSequence, FailuresShowTheirMessageSetTheQuitFlagAndEndTheLogAtTheirStep) {
    struct Case {
        const char* what;
        bool scriptArchive;
        bool startScript;
        int heldKey;
        bool kitFails;
        std::string message;
        std::string lastLogLine;
    };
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
        if (!c.startScript) game.scripts = {{"other", {"@END"}}};
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        if (c.heldKey != 0) s.HoldKeyAtStart(c.heldKey);
        if (c.kitFails) s.beforeStart = [] { kit::HeadlessFailCalls(kit::HeadlessCall::InitializeKit, 1); };
        EXPECT_FALSE(s.Start());
        EXPECT_TRUE(s.Quit());
        EXPECT_EQ(s.StartupMessage(), c.message);
        ASSERT_FALSE(s.StartupLog().empty());
        EXPECT_EQ(s.StartupLog().back(), c.lastLogLine);
        std::vector<std::string> file = FileLines(s.ReadGameFile(kLogFile));
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(file.back(), c.lastLogLine);
        EXPECT_EQ(s.RunFrames(1), 0);  // no frame runs after a failed start
    }
}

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

TEST(StartupSequence, ASafeModeStoreThatFailsIsReported) {
    GameSources game = SmallGame();
    game.gameRegistry["CFG_SCR"] = 2;
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    s.HoldKeyAtStart(kKeyRightShift);
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    // Once the settings are read, the registry's folder cannot be made.
    s.beforeStart = [] { ::setenv("XDG_CONFIG_HOME", "/dev/null/config", 1); };
    EXPECT_FALSE(s.Start());
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_TRUE(s.Reported("CFG_SCR could not be stored in the registry"));
}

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
        const std::string host = s.GameFolder() + "/" + c.folder;
        std::filesystem::create_directories(host);
        ::setenv("TMPDIR", host.c_str(), 1);
        const bool started = s.Start();
        restore.Now();
        ASSERT_TRUE(started);
        const std::string& temp = tsuzuri::GetStartupState().mediaTempDirectory;
        EXPECT_EQ(temp, c.hasShiftJisForm ? kit::Sj(host + "/") : std::string("/tmp/"));
        EXPECT_TRUE(kit::FolderExists(temp));
    }
}

TEST(StartupSequence, TheStoredScreenModeIsSetFromTheWindow) {
    GameSources game = SmallGame();
    game.gameRegistry["CFG_SCR"] = 2;
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(tsuzuri::GetConfigurationState().screenMode, 2);
    EXPECT_FALSE(kit::GetHeadlessWindowState().fullScreen);  // maximised: a borderless window
}

TEST(StartupSequence, ALoggedStartWritesEveryStepInOrder) {
    Scenario s;
    ASSERT_TRUE(s.Build(SmallGame()));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    const std::vector<std::string> expected = {
        "初期化開始", "KIT初期化成功", "共通データ読み込み開始", "スクリーンモード変更", "KITサウンド初期化開始",
        "FAT読み込み開始", "FAT読み込み終了", "バッファ作成開始", "初期スクリプト", "フォント1", "ウィンドウ関係",
        "フォント2", "鑑賞データ", "フォント3", "タイトル初期化", " _SPRSET", " _BGSET", "初期化完了"};
    EXPECT_EQ(s.StartupLog(), expected);
    EXPECT_EQ(FileLines(s.ReadGameFile(kLogFile)), expected);
    EXPECT_TRUE(s.HasGameFile("save"));
}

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

TEST(StartupSequence, TheRegistrysMovieTypeWinsOverTheSystemData) {
    GameSources game = SmallGame();
    game.gameRegistry["MOVIE_TYPE"] = 2;
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    s.beforeStart = [] {
        // The stored settings, in the game's system data file: another movie
        // type and a stored text speed.
        tsuzuri::SetSaveDirectory(tsuzuri::ChooseSaveDirectory(kit::GetCurrentFolderPath()));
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

TEST(StartupSequence, SpeedsTheSystemDataLeavesUnsetTakeTheConfigurationDefaults) {
    GameSources game = SmallGame();
    game.config += "cell 257 = 7\ncell 258 = 2\n";
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(tsuzuri::GetUserConfigurationWord(58), 2);
    EXPECT_EQ(tsuzuri::GetUserConfigurationWord(69), 7);
}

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
    if (auto built = s.Build(game); !built) return built;
    tsuzuri::WriteGameRegistryText("FONT_NAME", "IPAGothic");
    if (!s.Start()) return ::testing::AssertionFailure() << "the start failed";
    return ::testing::AssertionSuccess();
}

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
    ASSERT_TRUE(s.Start());
    EXPECT_TRUE(tsuzuri::GetFontAtlas().cells.IsMapped());
    EXPECT_FALSE(tsuzuri::FontAtlasBuildRunning());
    EXPECT_EQ(s.ReadGameFile("_FONTSET.TRN"), marked);

    struct Case {
        const char* what;
        std::string file;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"another face", marked, [] { tsuzuri::WriteGameRegistryText("FONT_NAME", "IPAMincho"); }},
        {"another size", marked, [] { tsuzuri::WriteGameRegistryInt("FONT_ADJ", 1); }},
        {"bold", marked, [] { tsuzuri::WriteGameRegistryInt("FONT_BOLD", 1); }},
        {"cut short", marked.substr(0, marked.size() - 1), [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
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
        EXPECT_EQ(rebuilt.size(), 128u + 9264u * font.bytesPerGlyph + 9264u * 4u + 4u);
        EXPECT_EQ(rebuilt[0], static_cast<char>(font.cellWidth));
        EXPECT_EQ(rebuilt.substr(2, font.faceName.size()), font.faceName);
    }
}

TEST(StartupSequence, WithoutAFontCacheTheFirstFrameWaitsOnlyForItsOwnCharactersAndTheRestComesAfter) {
    Scenario s;
    ASSERT_TRUE(StartSmallGameWithoutFontCache(s));
    // A character drawn before the first frame; another no frame has drawn.
    const int drawn = 0x82A0, undrawn = 0x9F40;  // あ, a kanji
    const tsuzuri::FontAtlas& atlas = tsuzuri::GetFontAtlas();
    const auto cell = [&](int code) {
        const std::uint8_t* body = atlas.Body(tsuzuri::FontAtlasCellIndex(code));
        return std::vector<std::uint8_t>(body, body + atlas.bytesPerGlyph);
    };
    EXPECT_TRUE(tsuzuri::FontAtlasBuildRunning());
    EXPECT_FALSE(s.HasGameFile("_FONTSET.TRN")) << "written before the first frame";
    EXPECT_NE(cell(drawn), std::vector<std::uint8_t>(atlas.bytesPerGlyph, 0)) << "the hiragana pictures need it";
    EXPECT_EQ(cell(undrawn), std::vector<std::uint8_t>(atlas.bytesPerGlyph, 0)) << "rendered before the first frame";
    s.RunFrames(1);
    tsuzuri::FinishFontAtlasBuild();
    EXPECT_FALSE(tsuzuri::FontAtlasBuildRunning());
    ASSERT_TRUE(s.HasGameFile("_FONTSET.TRN"));
    const std::string background = s.ReadGameFile("_FONTSET.TRN");
    // The same bytes as a whole build on the spot.
    tsuzuri::BuildFontAtlas();
    EXPECT_TRUE(s.ReadGameFile("_FONTSET.TRN") == background);
}

TEST(StartupSequence, TheDefaultFaceFollowsTheConfigurationWhenNoFaceIsChosen) {
    struct Case {
        int cell14;
        std::string face;
    };
    const Case cases[] = {{0, "ＭＳ 明朝"}, {1, "ＭＳ ゴシック"}, {2, ""}};
    for (const Case& c : cases) {
        GameSources game = SmallGame();
        game.config += "cell 14 = " + std::to_string(c.cell14) + "\n";
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start());
        const tsuzuri::FontSettings& font = tsuzuri::GetConfigurationState().fontSettings;
        EXPECT_EQ(kit::Cp932ToUtf8Lossy(font.defaultFace), c.face);
        EXPECT_EQ(font.faceName, font.defaultFace);
        EXPECT_EQ(font.cellWidth, font.size + 12);
        EXPECT_EQ(font.cellHeight, font.size + 22);
    }
}

TEST(StartupSequence, SetDefinitionsAreExpandedAndAMissingOneIsSkippedSilently) {
    GameSources game = SmallGame();
    game.scripts["_bgset"] = {"#RULE_BG", "PREFIX:ROOM,BG_", "{", "BODY:A,ROOM_A", "PARTS:N,_NIGHT", "}"};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start());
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
    s.RunFrames(2);
    EXPECT_EQ(s.V(1), 1);  // the start script runs from its first record
}

// The program catches the signal first thing; the window, once open,
// closes for a request that came while the game was starting.
TEST(StartupSequence, ATerminationSignalBeforeTheWindowOpensClosesItAtTheFirstFrame) {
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
    EXPECT_EQ(FileLines(s.ReadGameFile("_LOG_SEQ.TXT")),
              (std::vector<std::string>{"_START", "NEXT", "NEXT→SUB", "NEXT"}));
    // The error log keeps the script errors standard error showed: the set
    // scripts the small game lacks, and NEXT's end with no call to return to.
    EXPECT_TRUE(s.HasGameFile("_LOG_ERR.TXT"));
    EXPECT_EQ(FileLines(s.ReadGameFile("_LOG_ERR.TXT")),
              (std::vector<std::string>{"スクリプト_sprsetがない", "スクリプト_bgsetがない",
                                        "ネストエラーでリターンできない"}));
}

}  // namespace

namespace {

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
