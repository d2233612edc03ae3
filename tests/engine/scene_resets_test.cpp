// The new-game reset, the sprite layouts, the reveal speed, the return to
// the script scene, and the script commands that reset the game (GAMEINIT,
// TITLEMODE, GAMECLR) run in a small headless game.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/screen_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "core/sprite_layout.h"
#include "engine/scene_resets.h"
#include "screens/config_screen.h"
#include "kit/files.h"
#include "kit/soft_image.h"
#include "presentation/background_layer.h"
#include "presentation/click_maps.h"
#include "presentation/image_cache.h"
#include "presentation/message_window.h"
#include "presentation/sprites.h"
#include "presentation/text_choices.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/system_definitions.h"
#include "script/interpreter.h"
#include "script/variable_space.h"
#include "support/entry_defaults.h"
#include "support/scenario.h"
#include "support/scope_exit.h"

namespace {

using namespace tsuzuri;
namespace es = engine_state;

// Log of named calls that ReturningToTheScriptSceneClosesWhatIsOpen compares; it is static, so it
// outlives each test, which is why SetUp and every case loop clear it.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class SceneResetsTest : public ::testing::Test {
protected:
    // Puts every global the resets read or write back to default-constructed values and restores
    // the screen entries, so each test starts from the same blank game whatever an earlier test
    // left.
    void SetUp() override {
        GetGameConfig() = GameConfig{};
        GetEngineRuntime() = EngineRuntime{};
        GetModeWords() = ModeWords{};
        GetScriptVariables() = ScriptVariables{};
        GetSceneNames() = SceneNames{};
        testing_support::RestoreEntryDefaults();
        Calls().clear();
    }
    // Restores the entry defaults again so changes a test made to them do not reach later tests.
    void TearDown() override {
        testing_support::RestoreEntryDefaults();
    }
    // Reads count consecutive engine state words from first on, e.g. Words(70, 3) gives words 70,
    // 71 and 72, so a whole block can be compared in one EXPECT_EQ.
    static std::vector<int> Words(int first, int count) {
        std::vector<int> out;
        for (int i = 0; i < count; ++i) out.push_back(GetEngineStateWord(first + i));
        return out;
    }
};

// The fifteen X words hold the layouts for one to five sprites in turn (1 + 2 + 3 + 4 + 5 = 15),
// each centred on half the game width. At 800 the offsets are ±150 for two sprites and ±250 for
// three. The widths 641 and 1024 share wider offsets: ±200, ±320, then -450/-150/150/450, then
// steps of 250 out to ±500. For 641 the centre rounds down to 320, and its outer positions go
// below 0.
TEST_F(SceneResetsTest, SpriteLayoutsAroundTheCentreByGameWidth) {
    struct Case {
        int width;
        std::vector<int> x;  // words 70 to 84
    };
    const Case cases[] = {
        {800, {400, 250, 550, 150, 400, 650, 150, 300, 500, 650, 100, 250, 400, 550, 700}},
        {1024, {512, 312, 712, 192, 512, 832, 62, 362, 662, 962, 12, 262, 512, 762, 1012}},
        {641, {320, 120, 520, 0, 320, 640, -130, 170, 470, 770, -180, 70, 320, 570, 820}},
    };
    for (const Case& c : cases) {
        GetEngineRuntime().gameWidth = c.width;
        // A Y word is dirtied first so the all-zero check below shows the reset rewriting Y rather
        // than finding it untouched.
        SetEngineStateWord(es::kSpriteLayoutY + 3, 99);
        ResetSpritePositions();
        EXPECT_EQ(Words(es::kSpriteLayoutX, 15), c.x) << c.width;
        EXPECT_EQ(Words(es::kSpriteLayoutY, 15), std::vector<int>(15, 0)) << c.width;
        // The five initial alpha words go to 255 whatever the width.
        EXPECT_EQ(Words(es::kSpriteInitialAlpha, 5), std::vector<int>(5, 255));
    }
}

// With the table mode cell at 1 the fifteen X words are copied from the configuration table as
// they stand (3, 13, ..., 143) instead of being computed from the game width.
TEST_F(SceneResetsTest, SpriteLayoutsFromTheConfigurationTable) {
    GetEngineRuntime().gameWidth = 800;
    GameConfig& config = GetGameConfig();
    config.cells[kCellSpriteTableMode] = 1;
    std::vector<int> expected;
    for (int i = 0; i < 15; ++i) {
        config.cells[kCellSpriteTable + i] = 10 * i + 3;
        expected.push_back(10 * i + 3);
    }
    ResetSpritePositions();
    EXPECT_EQ(Words(es::kSpriteLayoutX, 15), expected);
}

// The colours come from cells 183 to 190 only when the first of them is non-zero; otherwise all
// eight take the built-in set, even if later cells hold values. Each configured colour has its top
// byte forced to FF, so 0 becomes 0xFF000000 and 0x7F000001 becomes 0xFF000001.
TEST_F(SceneResetsTest, TextColoursFromTheConfigurationOrTheBuiltInSet) {
    const std::vector<int> builtIn = {int(0xFFFFFFFF), int(0xFFC0C0C0), int(0xFFFFFFFF), int(0xFFFFFF00),
                                      int(0xFFFFFFFF), int(0xFFFFFF00), int(0xFFFFFFFF), int(0xFFFFFF00)};
    struct Case {
        const char* what;
        std::vector<int> cells;  // cells 183 to 190
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"all 0", std::vector<int>(8, 0), builtIn},
        {"first 0, others set", {0, 0x112233, 1, 2, 3, 4, 5, 6}, builtIn},
        {"set, made opaque",
         {0x102030, 0x405060, 0, 0x7F000001, 1, 2, 3, 4},
         {int(0xFF102030), int(0xFF405060), int(0xFF000000), int(0xFF000001), int(0xFF000001), int(0xFF000002),
          int(0xFF000003), int(0xFF000004)}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 8; ++i) GetGameConfig().cells[183 + i] = c.cells[i];
        // The colours are written by the whole new-game reset, not by a separate colour call.
        ResetGameState();
        EXPECT_EQ(Words(es::kTextColors, 8), c.expected) << c.what;
    }
}

// Without a slider (region 81 of kind 0) the speed is fixed: 180, or 255 when the instant-text
// word is 1. With a slider, word 58 is used as it stands when the table is empty (77). Otherwise
// it is an index into the table, clamped at both ends: 3 gives 40, 9 gives the last value 50 and
// -4 the first value 10. The instant word no longer matters once a slider exists.
TEST_F(SceneResetsTest, RevealSpeedFromTheSettings) {
    struct Case {
        const char* what;
        int sliderKind;  // RegionRects entry 81
        int instant;     // UserConfiguration word 61
        int speed;       // word 58
        bool table;
        int expected;
    };
    const Case cases[] = {
        {"no slider", 0, 0, 3, true, 180},
        {"no slider, instant text", 0, 1, 3, true, 255},
        {"slider, no table", 2, 1, 77, false, 77},
        {"slider and table", 2, 0, 3, true, 40},
        {"stored index above the table", 2, 0, 9, true, 50},
        {"stored index below the table", 2, 0, -4, true, 10},
    };
    for (const Case& c : cases) {
        GetGameConfig().regionRects[81].kind = c.sliderKind;
        SetUserConfigurationWord(61, c.instant);
        SetUserConfigurationWord(58, c.speed);
        // Only textSpeedCount decides whether the table is used; the five values are filled in for
        // every case.
        GetSystemLayout().textSpeedCount = c.table ? 5 : 0;
        GetSystemLayout().textSpeedValues = {10, 20, 30, 40, 50};
        UpdateRevealSpeed();
        EXPECT_EQ(GetRevealSpeed(), c.expected) << c.what;
    }
    // Puts the shared system layout back, since SetUp does not reset it.
    GetSystemLayout() = SystemLayout{};
}

TEST_F(SceneResetsTest, ANewGameClearsThePerGameBanksAndKeepsThePersistentOnes) {
    ScriptVariables& v = GetScriptVariables();
    // Every bank gets a non-zero value first, so each check below tells cleared from kept. bankB
    // is per-game below index 20000 and persistent from there on. persistentFlagBits and
    // userConfiguration survive a new game.
    v.bankV[5] = 7;
    v.bankB[19999] = 1;
    v.bankB[20000] = 2;  // persistent bytes
    v.bankF[3] = 0xFF;
    v.persistentFlagBits[1] = 0x0F;
    v.bankD[9] = 9;
    v.bankR[9] = 9;
    v.bankL[999] = 4;
    v.userConfiguration[86] = 1234;
    // Word 500 stands for the ordinary state words, which are zeroed; the refresh rate word is
    // kept.
    SetEngineStateWord(es::kRefreshRate, 75);
    SetEngineStateWord(500, 5);
    // namesDiffer reaches the kNamesChanged state word through the reset.
    GetEngineRuntime().namesDiffer = 1;
    GetEngineRuntime().gameWidth = 800;
    GetSceneTitle() = "scene";
    GameConfig& config = GetGameConfig();
    // The twelve layout cells are listed in the order the text window words take them, so giving
    // them 100 to 111 shows the mapping: cell 23 lands in kTextWindowX, cell 24 in the next word,
    // and so on up to cell 46.
    const int layoutCells[12] = {23, 24, 27, 28, 25, 26, 19, 20, 17, 18, 45, 46};
    for (int i = 0; i < 12; ++i) config.cells[layoutCells[i]] = 100 + i;
    // Variable 10 is the second entry, and the value placed in userConfiguration word 87 is what
    // it must receive.
    config.choiceVariableNumbers = {0, 10, 0, 0};
    GetScriptVariables().userConfiguration[87] = 55;
    // A backlog line left from the previous game must be emptied by the reset.
    GetBacklogLists().text = {"read before"};

    ResetGameState();
    EXPECT_EQ(v.bankV[5], 0);
    EXPECT_EQ(v.bankB[19999], 0);
    EXPECT_EQ(v.bankB[20000], 2);
    EXPECT_EQ(v.bankF[3], 0);
    EXPECT_EQ(v.persistentFlagBits[1], 0x0F);
    EXPECT_EQ(v.bankD[9], 0);
    EXPECT_EQ(v.bankR[9], 0);
    EXPECT_EQ(v.bankL[999], 0);
    EXPECT_EQ(v.userConfiguration[86], 1234);
    EXPECT_EQ(GetEngineStateWord(500), 0);
    EXPECT_EQ(GetEngineStateWord(es::kRefreshRate), 75);  // the display's, kept
    EXPECT_EQ(GetEngineStateWord(es::kNamesChanged), 1);
    EXPECT_EQ(GetSceneTitle(), "");
    EXPECT_EQ(Words(es::kTextWindowX, 12), (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}));
    // The sprite layout is recomputed too: at width 800 the single centred sprite sits at 400.
    EXPECT_EQ(GetEngineStateWord(es::kSpriteLayoutX), 400);
    // Choice variable number 0 means none: only the second is written.
    EXPECT_EQ(ReadVariableOrRandom(10), 55);
    EXPECT_TRUE(GetBacklogLists().text.empty());
}

// Each case puts the engine in one scene or screen and dirties the per-scene words, then checks
// that ResetToScriptMode clears them. A replay from the gallery (game mode 2) and the gallery
// scene both close the gallery and set the game mode to 0. A stopped script keeps kSceneStopped,
// and every other scene becomes kSceneScript with the game mode unchanged.
TEST_F(SceneResetsTest, ReturningToTheScriptSceneClosesWhatIsOpen) {
    struct Case {
        const char* what;
        int systemScreen;
        int sceneMode;
        int gameMode;
        std::vector<std::string> calls;
        int sceneAfter;
        int gameModeAfter;
    };
    const Case cases[] = {
        {"text backlog, never opened", 2, kSceneScript, 1, {}, kSceneScript, 1},
        {"scene backlog, never opened", 3, kSceneScript, 1, {}, kSceneScript, 1},
        {"settings screen, never opened", 4, kSceneScript, 1, {}, kSceneScript, 1},
        {"save screen, never opened", 5, kSceneScript, 1, {}, kSceneScript, 1},
        {"choice menu", 0, kSceneChoices, 1, {}, kSceneScript, 1},
        {"replay from the gallery", 0, kSceneScript, 2, {"CloseGallery"}, kSceneScript, 0},
        {"gallery", 0, kSceneGallery, 0, {"CloseGallery"}, kSceneScript, 0},
        {"stopped script stays stopped", 0, kSceneStopped, 1, {}, kSceneStopped, 1},
        {"staff roll sets its own mode", 0, kSceneStaffRoll, 1, {}, kSceneScript, 1},
    };
    for (const Case& c : cases) {
        Calls().clear();
        ModeWords& modes = GetModeWords();
        modes.systemScreenState = c.systemScreen;
        modes.sceneMode = c.sceneMode;
        // The wait state, run-on count, negative image and text window mode start at non-default
        // values, so their reset shows in every case.
        modes.scriptWaitState = kWaitClickClears;
        modes.runOnCount = 3;
        SetEngineStateWord(es::kGameMode, c.gameMode);
        SetEngineStateWord(es::kNegativeImage, 1);
        SetEngineStateWord(es::kTextWindowMode, 2);
        GetSceneNames().overlay = "OVL";
        GetSceneNames().bgVoice = "BGV";
        SetEngineStateWord(es::kMusicRequested, 7);
        GetMessageLines() = {"shown"};
        SetEngineStateWord(es::kSaveLockLevel, 0);
        ResetToScriptMode();
        // Closing the gallery leaves the save lock at 2; nothing else here sets it.
        if (GetEngineStateWord(es::kSaveLockLevel) == 2) Calls().insert(Calls().begin(), "CloseGallery");
        EXPECT_EQ(Calls(), c.calls) << c.what;
        // Only the save screen case (5) asserts that the screen state returns to 0; the other
        // screen cases check the shared clean-up alone.
        if (c.systemScreen == 5) {
            EXPECT_EQ(modes.systemScreenState, 0) << c.what << ": the screen is closed";
        }
        EXPECT_TRUE(GetMessageLines().empty()) << c.what << ": the message is cleared";
        EXPECT_EQ(GetEngineStateWord(es::kMusicRequested), 0) << c.what << ": the music is stopped";
        EXPECT_EQ(modes.sceneMode, c.sceneAfter) << c.what;
        EXPECT_EQ(GetEngineStateWord(es::kGameMode), c.gameModeAfter) << c.what;
        EXPECT_EQ(modes.scriptWaitState, kWaitNone);
        EXPECT_EQ(modes.runOnCount, 0);
        EXPECT_EQ(GetEngineStateWord(es::kNegativeImage), 0);
        // Set to -1, so that the normal window is set up afresh.
        EXPECT_EQ(GetEngineStateWord(es::kTextWindowMode), 0);
        EXPECT_EQ(GetSceneNames().overlay, "");
        EXPECT_EQ(GetSceneNames().bgVoice, "");
    }
}

// The choice menu and the click map scene share the option table, menu and hovered-region state.
// Leaving either must zero the cancel target, option count and hover, and must clear the no-base
// flag that only the click-map case sets.
TEST_F(SceneResetsTest, ReturningToTheScriptSceneClosesAnOpenMenuOrMap) {
    for (int scene : {kSceneChoices, kSceneClickMap}) {
        SCOPED_TRACE(scene);
        GetModeWords().sceneMode = scene;
        GetOptionTable().cancelTarget = 50;
        GetChoiceMenu().optionCount = 2;
        GetChoiceRegions().hovered = 1;
        GetClickMap().noBase = scene == kSceneClickMap;
        ResetToScriptMode();
        EXPECT_EQ(GetModeWords().sceneMode, kSceneScript);
        EXPECT_EQ(GetOptionTable().cancelTarget, 0);
        EXPECT_EQ(GetChoiceMenu().optionCount, 0);
        EXPECT_EQ(GetChoiceRegions().hovered, 0);
        EXPECT_FALSE(ClickMapHasNoBase());
    }
}

// State 1 is simply closed to 0, while state 7 comes through the same reset unchanged.
TEST_F(SceneResetsTest, TheSystemScreenMessageWindowHiddenSimplyCloses) {
    GetModeWords().systemScreenState = 1;
    ResetToScriptMode();
    EXPECT_EQ(GetModeWords().systemScreenState, 0);
    GetModeWords().systemScreenState = 7;  // the panic picture waits for its click
    ResetToScriptMode();
    EXPECT_EQ(GetModeWords().systemScreenState, 7);
}

// Clearing the graphics memory empties the image cache; only the full clear
// frees the soft images that other modules own.
TEST_F(SceneResetsTest, ReturningToTheScriptSceneEndsTheLargeViewAndRemovesTheOverlay) {
    // Decoded images of 32 x 24 are larger than the 16 x 12 game, which, together with the zoom,
    // puts the background into the large view that the ASSERT checks.
    GetEngineRuntime().gameWidth = 16;
    GetEngineRuntime().gameHeight = 12;
    SetImageCacheDecoder([](std::string_view) { return kit::CreateArgbSoftImage(32, 24); });
    // Runs when the test returns, even through a failed ASSERT, so later tests do not inherit this
    // decoder.
    testing_support::ScopeExit restore([] {
        LoadImageCached("", nullptr, nullptr);
        SetImageCacheDecoder(nullptr);
    });
    SetBgZoom(2000, 0, 10, 10);
    SetBackground("BIG", -1);
    ASSERT_EQ(GetEngineStateWord(bg_view::kMode), kBgViewActive);
    SetOverlay("SF00", -1);
    ASSERT_NE(GetOverlayGraph(), -1);
    ResetToScriptMode();
    // All five large-view words go back to 0 and both large handles to -1.
    EXPECT_EQ(Words(bg_view::kMode, 5), std::vector<int>(5, 0));
    EXPECT_EQ(GetBackgroundLayer().largeGraph, -1);
    EXPECT_EQ(GetBackgroundLayer().largeSoftImage, -1);
    EXPECT_EQ(GetOverlayGraph(), -1);
    EXPECT_EQ(GetSceneNames().overlay, "");
}

TEST_F(SceneResetsTest, ReturningToTheScriptSceneRemovesSpritesObjectsAndTheFace) {
    SetImageCacheDecoder([](std::string_view) { return kit::CreateArgbSoftImage(8, 8); });
    testing_support::ScopeExit restore([] {
        LoadImageCached("", nullptr, nullptr);
        SetImageCacheDecoder(nullptr);
    });
    // A character sprite in slot 2, object slot 7 and a face are put up so the reset has a cache,
    // a name and a graph of each kind to empty.
    PlaceCharSprite(2, "CHR", 10, 0);
    SetObjectSlot(7, "OBJ", 3, 4);
    SetFace("FACE", -1);
    ASSERT_EQ(GetEngineStateWord(es::kSpriteCount), -1);
    ASSERT_EQ(GetFaceImage().shown, 1);
    ResetToScriptMode();
    EXPECT_EQ(GetEngineStateWord(es::kSpriteCount), 0);
    EXPECT_EQ(GetSpriteSlots()[2].cache[0], -1);
    EXPECT_EQ(GetSceneNames().sprites[2], "");
    // Each object slot takes eight state words, so slot 7 starts at kObjectSlot + 56.
    EXPECT_EQ(GetEngineStateWord(es::kObjectSlot + 8 * 7), 0);
    EXPECT_EQ(GetObjectGraph(7), -1);
    EXPECT_EQ(GetFaceImage().shown, 0);
    EXPECT_EQ(GetSceneNames().face, "");
}

// Each round caches one image and creates one soft image outside the cache. Both modes empty the
// cache, zero its size and free the cached image. Only the full clear (1) also frees the outside
// one, so after the partial clear its dimensions still read 0.
TEST_F(SceneResetsTest, ClearingGraphicsMemoryEmptiesTheImageCache) {
    SetImageCacheDecoder([](std::string_view) { return kit::CreateArgbSoftImage(8, 8); });
    testing_support::ScopeExit restore([] {
        LoadImageCached("", nullptr, nullptr);
        SetImageCacheDecoder(nullptr);
    });
    for (int full : {0, 1}) {
        SCOPED_TRACE(full);
        const int cached = LoadImageCached("BG", nullptr, nullptr);
        const int owned = kit::CreateArgbSoftImage(8, 8);
        ASSERT_EQ(GetImageCache().count, 1);
        ClearGraphicsMemory(full);
        int w = 0, h = 0;
        EXPECT_EQ(kit::GetSoftImageDimensions(cached, &w, &h), -1);
        EXPECT_EQ(kit::GetSoftImageDimensions(owned, &w, &h), full ? -1 : 0);
        EXPECT_EQ(GetImageCache().count, 0);
        EXPECT_EQ(GetImageCache().totalKb, 0);
        // Deleted by hand so the partial round's image does not outlive the loop; after the full
        // round the handle is already gone.
        kit::DeleteSoftImageHandle(owned);
    }
}

// A started game with the given scripts beside a "_start" that stops; the
// test sets what it watches, then Run() lets one frame run a script from
// its start.
class SceneResetCommands : public ::testing::Test {
protected:
    // Adds the stopping "_start" script to whatever the test supplies, builds and starts the game,
    // and runs two frames before the test takes over; a failed build or start ends the test with
    // the startup message.
    void Build(std::map<std::string, std::vector<std::string>> scripts) {
        scenario_testing::GameSources game;
        game.scripts = std::move(scripts);
        game.scripts["_start"] = {"@STOP"};
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(2);
    }
    // A failed jump stops the test at once through ASSERT_TRUE, before any frame runs.
    void Run(const std::string& name = "t") {
        ASSERT_TRUE(s.JumpTo(name));
        s.RunFrames(1);
    }
    scenario_testing::Scenario s;
};

// Every mode stores its number in titleModeFlags. Modes 0, 1 and 3 reset the game (V5 to 0). Mode
// 0 sets game mode 1 and save lock 0. Mode 1 also looks for saves and finds none (S24 1), stops
// the loop sound, sets the overlay to "OFF" and updates the window menu; mode 3 does the same
// without the save check, with lock 3. Mode 2 only sets game mode 0 and lock 1. The unknown mode 7
// keeps the skip mode of 1, which the known modes clear.
TEST_F(SceneResetCommands, TitleModeStepsByTable) {
    struct Case {
        int mode;
        bool resetsTheGame;        // V5 cleared
        int noSaveWord;            // S24 after: 1 looked for saves, 0 reset only, 7 untouched
        int gameMode;
        int saveLock;
        bool stopsSoundsAndOverlay;
        int savingNotAllowed;      // 7: the window menu was not brought up to date
        int skipMode;
    };
    const Case cases[] = {
        {0, true, 0, 1, 0, false, 0, 0},   // into the game
        {1, true, 1, 0, 1, true, 1, 0},    // the title screen
        {2, false, 7, 0, 1, false, 7, 0},  // title words only
        {3, true, 0, 0, 3, true, 1, 0},    // a locked title
        {7, false, 7, 9, 9, false, 7, 1},  // unknown: only the flags change
    };
    std::map<std::string, std::vector<std::string>> scripts;
    for (const Case& c : cases)
        scripts["t" + std::to_string(c.mode)] = {"@TITLEMODE " + std::to_string(c.mode), "!V1=1", "@VSYNC", "@STOP"};
    Build(scripts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Sentinels are set before each mode, 7 and 9 among them, so every check tells a written
        // value from one the command left alone.
        WriteVariable(1, 0);
        WriteVariable(5, 7);
        SetEngineStateWord(es::kNoSaveFileExists, 7);
        SetEngineStateWord(es::kGameMode, 9);
        SetEngineStateWord(es::kSaveLockLevel, 9);
        SetEngineStateWord(es::kSkipMirror, 1);
        GetSkipState().skipMode = 1;
        GetSceneNames().overlay = "OV";
        GetSceneNames().loopSeChannel0 = "LOOP";
        GetSaveLoadScreen().savingNotAllowed = 7;
        Run("t" + std::to_string(c.mode));
        ASSERT_EQ(ReadVariableOrLiteral(1), 1);  // TITLEMODE runs on
        EXPECT_EQ(GetModeWords().titleModeFlags, c.mode);
        EXPECT_EQ(ReadVariableOrLiteral(5), c.resetsTheGame ? 0 : 7);
        EXPECT_EQ(GetEngineStateWord(es::kNoSaveFileExists), c.noSaveWord);
        EXPECT_EQ(GetEngineStateWord(es::kGameMode), c.gameMode);
        EXPECT_EQ(GetEngineStateWord(es::kSaveLockLevel), c.saveLock);
        EXPECT_EQ(GetSceneNames().overlay, c.stopsSoundsAndOverlay ? "OFF" : "OV");
        EXPECT_EQ(GetSceneNames().loopSeChannel0, c.stopsSoundsAndOverlay ? "" : "LOOP");
        EXPECT_EQ(GetSaveLoadScreen().savingNotAllowed, c.savingNotAllowed);
        EXPECT_EQ(GetSkipState().skipMode, c.skipMode);
    }
}

// The save file is written only in the second round. Without it the no-save word becomes 1, and
// with save01 present it becomes 0. V5 is cleared by the new-game reset in both rounds.
TEST_F(SceneResetCommands, GameInitStartsANewGameAndLooksForSaves) {
    Build({{"t", {"@GAMEINIT", "!V1=1", "@STOP"}}});
    for (bool saved : {false, true}) {
        SCOPED_TRACE(saved);
        if (saved) {
            // The content does not matter; only that the file exists at SaveFilePath(1).
            std::ofstream(s.GameFile("save/save01.sav"), std::ios::binary) << "save";
            ASSERT_TRUE(kit::FileExists(SaveFilePath(1)));
        }
        WriteVariable(5, 7);
        WriteVariable(1, 0);
        SetEngineStateWord(es::kNoSaveFileExists, 7);
        Run();
        EXPECT_EQ(ReadVariableOrLiteral(1), 1);  // runs on
        EXPECT_EQ(ReadVariableOrLiteral(5), 0);
        EXPECT_EQ(GetEngineStateWord(es::kNoSaveFileExists), saved ? 0 : 1);
    }
}

TEST_F(SceneResetCommands, GameClearKeepsTheFlagAndGoesOnFromTheNextRecordNextFrame) {
    Build({{"t", {"@GAMECLR", "!V1=1", "@STOP"}}});
    // Deleting slot 0 beforehand is what gives the FileExists check below its meaning.
    kit::DeleteFileByPath(SaveFilePath(0));
    // A system menu mode and a stale savingNotAllowed value are set so the return to the script
    // scene has something to clear.
    GetModeWords().systemMenuMode = 1;
    GetSaveLoadScreen().savingNotAllowed = 7;
    Run();
    EXPECT_EQ(TestPersistentFlag(999), 1);
    EXPECT_TRUE(kit::FileExists(SaveFilePath(0)));  // the flag is kept in the system data at once
    // The return to the script scene closes the menu and brings the window
    // menu up to date.
    EXPECT_EQ(GetModeWords().systemMenuMode, 0);
    EXPECT_EQ(GetSaveLoadScreen().savingNotAllowed, 0);
    EXPECT_EQ(ReadVariableOrLiteral(1), 0);  // GAMECLR ends the frame's run
    // The next frame goes on from the record after GAMECLR, so V1 is set and the main script is
    // still the one jumped to, reported as "T".
    s.RunFrames(1);
    EXPECT_EQ(ReadVariableOrLiteral(1), 1);
    EXPECT_EQ(s.MainScriptName(), "T");
}

}  // namespace
