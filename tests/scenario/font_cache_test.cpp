// The font cache at the edges of a run: a background build that the exit
// or an error cuts short, a cache file damaged after its header, and the
// temporary files a stopped write leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/configuration.h"
#include "engine/startup.h"
#include "kit/files.h"
#include "kit/registry.h"
#include "presentation/font_atlas.h"
#include "support/child_processes.h"
#include "support/scenario.h"
#include "support/temp_folder.h"

namespace {

using namespace scenario_testing;
namespace fs = std::filesystem;

constexpr int kHiraganaA = 0x82A0;  // あ, drawn at every start
constexpr int kLastKanji = 0xEAA4;  // in the atlas's last used row

// A small game in IPA Gothic at 8 points.
GameSources SmallGame() {
    GameSources game;
    game.scripts["_start"] = {"!V1=1", "@END"};
    game.config += "font_size = 8\n";
    return game;
}

// The game started with no font cache.
::testing::AssertionResult StartWithoutFontCache(Scenario& s, const GameSources& game = SmallGame()) {
    if (auto built = s.Build(game); !built) return built;
    tsuzuri::WriteGameRegistryText("FONT_NAME", "IPAGothic");
    if (!s.Start()) return ::testing::AssertionFailure() << "the start failed";
    return ::testing::AssertionSuccess();
}

bool CellHasInk(int code) {
    const tsuzuri::FontAtlas& atlas = tsuzuri::GetFontAtlas();
    const std::uint8_t* body = atlas.Body(tsuzuri::FontAtlasCellIndex(code));
    for (int i = 0; i < atlas.bytesPerGlyph; ++i)
        if (body[i] != 0) return true;
    return false;
}

// A child that does not end in time fails instead of holding the test.
void EndAfter(std::chrono::seconds limit, int status) {
    std::thread([limit, status] {
        std::this_thread::sleep_for(limit);
        std::_Exit(status);
    }).detach();
}

// An exit() from inside a library while the build thread renders: the
// program's statics go, and the thread must be stopped before they do.
void ExitWhileTheFontIsBuilt(const std::string& root) {
    EndAfter(std::chrono::seconds(120), 99);
    Scenario s(root);
    if (!StartWithoutFontCache(s)) std::_Exit(98);
    s.RunFrames(1);  // the build thread starts once a frame has been shown
    if (!tsuzuri::FontAtlasBuildRunning()) std::_Exit(97);
    std::exit(0);
}

TEST(FontCache, AnExitDuringTheBackgroundBuildStopsItFirst) {
    testing_support::TempFolder root;
    EXPECT_EXIT(ExitWhileTheFontIsBuilt(root.path()), testing::ExitedWithCode(0), "");
}

// A render that throws on the main thread while the build thread runs:
// neither the rest of the build nor the stop at the exit waits for that
// cell for ever.
void FailOneRenderThenEnd(const std::string& root, bool finish) {
    EndAfter(std::chrono::seconds(120), 99);
    Scenario s(root);
    if (!StartWithoutFontCache(s)) std::_Exit(98);
    s.RunFrames(1);
    tsuzuri::SetGlyphRenderFailureForTest(kLastKanji);
    try {
        tsuzuri::EnsureFontAtlasCell(kLastKanji);
        std::_Exit(97);  // the render did not fail
    } catch (const std::runtime_error&) {
    }
    if (finish) {
        tsuzuri::FinishFontAtlasBuild();
        std::_Exit(CellHasInk(kLastKanji) && s.HasGameFile("_FONTSET.TRN") ? 0 : 96);
    }
    // As the program entry's error path does, once the thread had time to
    // reach its last wait.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    tsuzuri::StopFontAtlasBuild();
    std::_Exit(0);
}

TEST(FontCache, ACellWhoseRenderFailedHoldsNeitherTheBuildNorTheStop) {
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finished" : "stopped");
        testing_support::TempFolder root;
        EXPECT_EXIT(FailOneRenderThenEnd(root.path(), finish), testing::ExitedWithCode(0), "");
    }
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// A render that throws on the build thread: said once, on standard error
// and in the error log; the build ends there without a cache file, the
// cells it left are rendered when first drawn, and the game goes on to its
// exit steps.
TEST(FontCache, ARenderThatFailsOnTheBuildThreadEndsTheBuildAndTheRestIsDrawnWhenNeeded) {
    GameSources game = SmallGame();
    game.engineRegistry["TN_LOG_ERR"] = 1;
    Scenario s;
    ASSERT_TRUE(StartWithoutFontCache(s, game));
    tsuzuri::SetGlyphRenderFailureForTest(kLastKanji, /*onBuildThread=*/true);
    testing::internal::CaptureStderr();
    s.RunFrames(1);  // the build thread starts
    tsuzuri::FinishFontAtlasBuild();
    const int frames = s.RunFrames(3);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string report = "The font could not be built in the background";
    EXPECT_EQ(Occurrences(said, report), 1u) << said;
    EXPECT_FALSE(tsuzuri::FontAtlasBuildRunning());
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(s.HasGameFile("_FONTSET.TRN"));
    EXPECT_FALSE(CellHasInk(kLastKanji));
    tsuzuri::EnsureFontAtlasCell(kLastKanji);
    EXPECT_TRUE(CellHasInk(kLastKanji));
    s.Stop();
    EXPECT_EQ(Occurrences(s.ReadGameFile("_LOG_ERR.TXT"), report), 1u);
}

// A quit, a new font or a new game while the build thread renders waits for
// the cell in hand, not for the thousands still to come.
TEST(FontCache, AStopWhileTheBuildThreadRendersEndsItAtTheNextCell) {
    Scenario s;
    ASSERT_TRUE(StartWithoutFontCache(s));
    constexpr int kHeldAt = 100;  // the thread waits there for the stop
    tsuzuri::HoldFontAtlasBuildForTest(kHeldAt);
    s.RunFrames(1);
    ASSERT_TRUE(child_processes::WaitUntil([] { return tsuzuri::FontAtlasBuildThreadRenders() >= kHeldAt; },
                                           std::chrono::seconds(120)));
    tsuzuri::StopFontAtlasBuild();
    EXPECT_LE(tsuzuri::FontAtlasBuildThreadRenders(), kHeldAt + 1);
    EXPECT_FALSE(s.HasGameFile("_FONTSET.TRN"));
}

TEST(FontCache, ACacheWhoseCellsWereZeroedIsBuiltAgain) {
    Scenario s;
    ASSERT_TRUE(StartWithoutFontCache(s));
    s.RunFrames(1);
    tsuzuri::FinishFontAtlasBuild();
    const std::string built = s.ReadGameFile("_FONTSET.TRN");
    const tsuzuri::FontSettings& font = tsuzuri::GetConfigurationState().fontSettings;
    const std::size_t cells = 9264u * font.bytesPerGlyph;
    ASSERT_EQ(built.size(), 128u + cells + 9264u * 4u + 4u);

    struct Case {
        const char* what;
        std::size_t from;
        std::size_t count;
    };
    const std::size_t hiragana = 128u + static_cast<std::size_t>(tsuzuri::FontAtlasCellIndex(kHiraganaA)) * font.bytesPerGlyph;
    const Case cases[] = {
        {"every cell", 128, cells},
        {"one glyph's cell", hiragana, static_cast<std::size_t>(font.bytesPerGlyph)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = built;
        std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(c.from), c.count, '\0');
        {
            std::ofstream out(s.GameFile("_FONTSET.TRN"), std::ios::binary | std::ios::trunc);
            out << damaged;
        }
        ASSERT_TRUE(s.Start());
        // The hiragana pictures were made at the start: from rendered cells.
        EXPECT_TRUE(CellHasInk(kHiraganaA));
        EXPECT_TRUE(tsuzuri::FontAtlasBuildRunning());
        s.RunFrames(1);
        tsuzuri::FinishFontAtlasBuild();
        EXPECT_TRUE(s.ReadGameFile("_FONTSET.TRN") == built);
    }
}

// Leftovers of writes stopped half-way, beside the files the engine writes
// whole, and of the save folder's write test: removed at the start, unless
// a write still holds them or they are not the engine's. A name is the
// engine's only when what comes before ".tmp-" is the whole name of a file
// it writes there: a player's file that merely begins with one stays. Other
// letter case counts only where the engine finds its files so (the game
// folder), not in the settings folder.
TEST(FontCache, TemporaryFilesOfStoppedWritesAreRemovedAtTheStart) {
    Scenario s;
    ASSERT_TRUE(StartWithoutFontCache(s));
    s.RunFrames(1);
    tsuzuri::FinishFontAtlasBuild();
    const std::string game = s.GameFolder();
    const std::string fallback = tsuzuri::FallbackFontCachePath();  // ASCII here, so a host path too
    ASSERT_FALSE(fallback.empty());
    fs::create_directories(fs::path(fallback).parent_path());
    const std::string config = fs::path(kit::GetRegistryFilePath()).parent_path();
    const std::string saves = game + "/save";
    fs::create_directories(saves);
    s.Stop();

    struct Case {
        std::string path;
        bool removed;
    };
    const Case cases[] = {
        {game + "/_FONTSET.TRN.tmp-a1B2c3", true},
        {game + "/_fontset.trn.tmp-Q9w8E7", true},
        {fallback + ".tmp-Zz9Yy8", true},
        {config + "/registry.ini.tmp-k3J4h5", true},
        {saves + "/save001.sav.tmp-x0X0x0", true},
        {saves + "/SAVE02.SAV.tmp-x0X0x1", true},
        {saves + "/save21.sav.new.tmp-x0X0x2", true},     // a rotating page's staged save
        {saves + "/copied-from-game.tmp-x0X0x3", true},   // the marker of a folder that took the saves
        {game + "/_LOG_ERR.TXT.tmp-Lg0001", true},         // the logs written at the exit
        {game + "/_log_seq.txt.tmp-Lg0002", true},
        {game + "/起動ログ.txt.tmp-Lg0003", true},         // the start-up log
        {game + "/_FONTSET.TRN.bak.tmp-abc123", false},  // the player's or another tool's
        {game + "/_FONTSET.TRNX.tmp-abc123", false},
        {game + "/_LOG_ERR.TXT.old.tmp-abc123", false},
        {game + "/起動ログ.txt.bak.tmp-abc123", false},
        {fallback + ".bak.tmp-abc123", false},
        {config + "/registry.ini.old.tmp-abc123", false},
        {config + "/Registry.ini.tmp-abc123", false},  // the registry file is opened as spelt
        {config + "/REGISTRY.INI.tmp-abc124", false},
        {saves + "/.write-test-Wt0001", true},  // the save folder's write test, killed
        {saves + "/.WRITE-TEST-Wt0002", false},
        {saves + "/.write-test-Wt003", false},
        {saves + "/x.write-test-Wt0004", false},
        {game + "/.write-test-Wt0005", false},  // the game folder itself is not tested
        {saves + "/savenotes.txt.tmp-abc123", false},
        {saves + "/save_backup.zip.tmp-abc123", false},
        {saves + "/save1.sav.tmp-abc123", false},
        {saves + "/save02.sav.bak.tmp-abc123", false},
        {saves + "/swap.sav.tmp-abc123", false},
        {game + "/_FONTSET.TRN.tmp-a1B2c", false},   // not mkstemp's six
        {game + "/_FONTSET.TRN.tmp-a1B2c3d", false},
        {game + "/_FONTSET.TRN.tmp-a1-2c3", false},
        {game + "/notes.txt.tmp-abcdef", false},     // not a file the engine writes
        {config + "/other.ini.tmp-abcdef", false},
        {game + "/_FONTSET.TRN.tmp-HeLd00", false},  // a write still holds it
    };
    for (const Case& c : cases) std::ofstream(c.path) << "half";
    const int held = ::open(cases[std::size(cases) - 1].path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    kit::ReloadRegistry();  // a new run reads the registry afresh
    ASSERT_TRUE(s.Start());
    for (const Case& c : cases) EXPECT_EQ(!fs::exists(c.path), c.removed) << c.path;
    ::close(held);
    // The files themselves are untouched.
    EXPECT_TRUE(tsuzuri::GetFontAtlas().cells.IsMapped());
    EXPECT_FALSE(tsuzuri::FontAtlasBuildRunning());
    EXPECT_EQ(tsuzuri::ReadGameRegistryText("FONT_NAME", ""), "IPAGothic");
}

}  // namespace
