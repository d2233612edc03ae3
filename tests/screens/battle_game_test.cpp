#include "screens/battle_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/data_archive.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/sjis.h"
#include "script/interpreter_commands.h"
#include "script/source_compiler.h"
#include "support/headless_kit.h"
#include "support/messages.h"
#include "support/temp_folder.h"

namespace {

using namespace tsuzuri;
namespace es = engine_state;
using Lines = std::vector<std::string>;

// Two 33 ms steps need four frames; attack 1 comes after 330 ms, attack 2
// after 660 ms, and the enemy's delay runs down by 66 ms a step.
const Lines kMapctrl = {
    ":VORDAN",
    "HP,100",
    "GUARD_TIME,200",
    "CHG_MAX,100",
    "CHG,10,5",
    "ATK_POW,10,20,30,40,100",
    "COMBO,10,15,20,0",
    ":BOSS",
    "HP,200",
    "POW,10,50",
    "NAME,boss",
    "ATK_MULTI,10,20,10,10,10",
    "ATK_REDUCE,7,7,7,7,7",
    "ATK_DELAY,330,660,330,330,330",
    "SEQ,1,2,0",
    "ATK_COL,$FF0000,$00FF00,0,0,0",
    ":WEAK",
    "HP,5",
    "POW,10,10",
    "FINISH,1",
    "ATK_DELAY,3300,3300,3300,3300,3300",
    "SEQ,1,0",
    ":STRONG",
    "HP,500",
    "POW,100,100",
    "ATK_MULTI,10,10,10,10,10",
    "ATK_DELAY,330,330,330,330,330",
    "SEQ,1,0",
    ":BROKEN",
    "HP,10",
    "SEQ,1,7,0",
    ":EMPTY",
    "HP,10",
};

class BattleGameTest : public testing_support::HeadlessKitTest<1024, 768> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        testing_support::ResetScriptMessages();
        SetScriptMessagesQuiet(true);
        GetBattleGame() = BattleGame{};
        GetModeWords() = ModeWords{};
        GetModeWords().sceneMode = kSceneScript;
        GetEngineRuntime() = EngineRuntime{};
        GetScriptVariables().bankV[100] = 0;
        SetEngineStateWord(es::kSaveLockLevel, 0);
    }
    void TearDown() override {
        if (GetBattleGame().open) CloseBattleGame();
        SetScriptMessagesQuiet(false);
        HeadlessKitTest::TearDown();
    }

    static void Frames(int n) {
        for (int i = 0; i < n && GetBattleGame().open; ++i) {
            DrawBattleGame();
            ++GetEngineRuntime().frameCounter;
        }
    }
    // A click on the button, with the mouse moved onto it first.
    static void Click(int x, int y) {
        GetEngineRuntime().mouseX = x;
        GetEngineRuntime().mouseY = y;
        UpdateBattleGameHover();
        HandleBattleGameClick(1);
    }
    static bool Reported(std::string_view part) {
        for (const ScriptMessage& m : GetRecentScriptMessages())
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
};

constexpr int kGuardX = 400, kGuardY = 700;
constexpr int kLevel1X = 500, kLevel1Y = 600;
constexpr int kLevel5X = 500, kLevel5Y = 100;

TEST_F(BattleGameTest, EnemyAttacksRunInSequenceOrderAndTiming) {
    OpenBattleGameFromLines(kMapctrl, "boss");
    ASSERT_TRUE(GetBattleGame().open);
    EXPECT_EQ(GetModeWords().sceneMode, kSceneBattle);
    EXPECT_EQ(GetEngineStateWord(es::kSaveLockLevel), 3);

    // Each resolved attack: the frame it landed on, the next attack, the HP.
    struct Hit {
        int frame;
        int hp;
    };
    std::vector<Hit> hits;
    std::vector<int> attacks = {GetBattleGame().attack};
    int hp = GetBattleGame().playerHp;
    for (int frame = 1; frame <= 120; ++frame) {
        Frames(1);
        const BattleGame& b = GetBattleGame();
        if (b.playerHp != hp) {
            hits.push_back({frame, b.playerHp});
            attacks.push_back(b.attack);
            hp = b.playerHp;
        }
    }
    // Attack 1: 5 steps of countdown, then start, animation, resolve (step 8,
    // frame 16); attack 2: 10 steps and 3 (step 21); attack 1 again: step 29.
    ASSERT_GE(hits.size(), 3u);
    EXPECT_EQ(hits[0].frame, 16);
    EXPECT_EQ(hits[0].hp, 90);   // ATK_MULTI 10 x power 10 / 10
    EXPECT_EQ(hits[1].frame, 42);
    EXPECT_EQ(hits[1].hp, 70);   // ATK_MULTI 20
    EXPECT_EQ(hits[2].frame, 58);
    EXPECT_EQ((std::vector<int>{attacks[0], attacks[1], attacks[2], attacks[3]}), (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(BattleGameTest, TheTimerBarShrinksWithTheEnemysDelayInTheAttacksColour) {
    OpenBattleGameFromLines(kMapctrl, "boss");
    auto pixel = [](int x, int y) {
        const kit::BackBufferView bb = kit::GetBackBuffer();
        return bb.pixels[y * bb.pitch + x] & 0xFFFFFFu;
    };
    Frames(1);  // full delay: the whole 411 rows up to y 626
    EXPECT_EQ(pixel(608, 216), 0xFF0000u);
    EXPECT_EQ(pixel(608, 625), 0xFF0000u);
    Frames(4);  // two steps: 198 of 330 ms left, 246 rows, from y 380
    kit::ClearDrawTarget();
    Frames(1);
    EXPECT_NE(pixel(608, 379), 0xFF0000u);
    EXPECT_EQ(pixel(608, 380), 0xFF0000u);
}

TEST_F(BattleGameTest, CatchUpStepsAndBlockingAnimationsPaceTheDuel) {
    OpenBattleGameFromLines(kMapctrl, "boss");
    GetEngineRuntime().catchUpSteps = 3;  // two steps a frame
    Frames(1);
    EXPECT_EQ(GetBattleGame().delay, 330 - 2 * 66);
    GetModeWords().manpuWaitMode = 1;  // an effect plays: the duel waits
    Frames(5);
    EXPECT_EQ(GetBattleGame().delay, 330 - 2 * 66);
    EXPECT_EQ(GetBattleGame().charge, 20);
}

TEST_F(BattleGameTest, GuardFiresANearAttackAtOnceAndTakesChargeInsteadOfHp) {
    struct Case {
        bool guard;
        int resolveFrame;
        int hp;
    };
    // Guarding, the delay 198 is within GUARD_TIME 200 at step 3: the attack
    // fires then and is guarded.
    for (const Case& c : {Case{false, 16, 90}, Case{true, 12, 100}}) {
        SCOPED_TRACE(c.guard);
        SetUp();
        OpenBattleGameFromLines(kMapctrl, "boss");
        if (c.guard) Click(kGuardX, kGuardY);
        int frame = 0;
        while (GetBattleGame().attack == 1 && frame < 100) {
            Frames(1);
            ++frame;
        }
        EXPECT_EQ(frame, c.resolveFrame);
        EXPECT_EQ(GetBattleGame().playerHp, c.hp);
        if (c.guard) {
            EXPECT_EQ(GetBattleGame().charge, 0);  // drained below 0, then ATK_REDUCE, held at 0
            ReleaseBattleGameButton();
            EXPECT_FALSE(GetBattleGame().guarding);
        }
        TearDown();
    }
}

TEST_F(BattleGameTest, FinishLeavesOneHpUntilTheLevelFiveAttackWins) {
    OpenBattleGameFromLines(kMapctrl, "weak");
    Frames(6);  // the level follows the charge a step late: 20 at step 3, level 1
    Click(kLevel1X, kLevel1Y);
    EXPECT_EQ(GetBattleGame().requestedLevel, 1);
    Frames(1);
    EXPECT_EQ(GetBattleGame().enemyHp, 1);  // 10 damage, FINISH keeps 1
    EXPECT_FALSE(GetBattleGame().over);

    Frames(24);  // full charge; HP 1 is within the level-5 power
    EXPECT_EQ(GetBattleGame().chargeLevel, 5);
    Click(kLevel5X, kLevel5Y);
    Frames(1);
    EXPECT_TRUE(GetBattleGame().over);
    EXPECT_EQ(GetScriptVariables().bankV[100], 1);
    Frames(1);
    EXPECT_FALSE(GetBattleGame().open);
    EXPECT_EQ(GetModeWords().sceneMode, kSceneScript);
    EXPECT_EQ(GetEngineStateWord(es::kSaveLockLevel), 0);
}

TEST_F(BattleGameTest, LevelFiveButtonStaysShutWhileTheEnemyIsTooStrong) {
    OpenBattleGameFromLines(kMapctrl, "boss");  // HP 200 over the level-5 power 100
    Frames(24);
    EXPECT_EQ(GetBattleGame().chargeLevel, 4);
    Click(kLevel5X, kLevel5Y);
    EXPECT_EQ(GetBattleGame().requestedLevel, 0);
}

TEST_F(BattleGameTest, ThePlayerLosesWhenHpRunsOut) {
    OpenBattleGameFromLines(kMapctrl, "strong");  // one hit of 100
    Frames(40);
    EXPECT_EQ(GetScriptVariables().bankV[100], 2);
    EXPECT_FALSE(GetBattleGame().open);
    EXPECT_EQ(GetModeWords().sceneMode, kSceneScript);
}

TEST_F(BattleGameTest, DamagedOrMissingSectionsAreRefusedAndTheGameGoesOn) {
    struct Case {
        const char* name;
        std::string report;
    };
    for (const Case& c : {Case{"broken", "SEQ"}, Case{"empty", "no attack"}, Case{"nowhere", "nowhere" + kit::Sj("がない")}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        OpenBattleGameFromLines(kMapctrl, c.name);
        EXPECT_FALSE(GetBattleGame().open);
        EXPECT_EQ(GetModeWords().sceneMode, kSceneScript);
        EXPECT_EQ(GetEngineStateWord(es::kSaveLockLevel), 0);
        EXPECT_TRUE(Reported(c.report));
        TearDown();
    }
    SetUp();
    OpenBattleGameFromLines(kMapctrl, "boss");
    EXPECT_TRUE(GetBattleGame().open);
}

TEST_F(BattleGameTest, NothingCarriesOverFromTheLastBattle) {
    BattleDefinition first;
    ASSERT_TRUE(ReadBattleDefinition(kMapctrl, "weak", first));
    EXPECT_EQ(first.finish, 1);
    BattleDefinition second;
    ASSERT_TRUE(ReadBattleDefinition(kMapctrl, "boss", second));
    EXPECT_EQ(second.finish, 0);
    EXPECT_EQ(second.enemyHp, 200);
}

TEST_F(BattleGameTest, ADefinitionOfZerosRunsWithoutDividing) {
    // No common section, no CHG_MAX, no delays, no HP: every share drawn and
    // every level computed stays 0, and the player, with no HP, loses at the
    // first step (two frames make one).
    OpenBattleGameFromLines({":ZERO", "SEQ,1,0", "ATK_COL,$FF0000,0,0,0,0"}, "zero");
    ASSERT_TRUE(GetBattleGame().open);
    // Nothing clears the back buffer between tests: an earlier duel's bar
    // would show through.
    const kit::BackBufferView before = kit::GetBackBuffer();
    std::fill(before.pixels, before.pixels + static_cast<std::ptrdiff_t>(before.pitch) * before.height, 0u);
    GetEngineRuntime().mouseButtons = 1;
    Click(kGuardX, kGuardY);
    Click(kLevel1X, kLevel1Y);  // nothing charged: no attack
    Frames(1);
    const BattleGame& b = GetBattleGame();
    EXPECT_LE(b.charge, 0);
    EXPECT_EQ(b.chargeLevel, 0);
    EXPECT_EQ(b.requestedLevel, 0);
    // A delay of 0 out of 0 leaves the attack's timer bar empty.
    const kit::BackBufferView bb = kit::GetBackBuffer();
    for (int y = 200; y < bb.height; ++y) ASSERT_NE(bb.pixels[y * bb.pitch + 608] & 0xFFFFFFu, 0xFF0000u) << "row " << y;
    Frames(1);  // the first step
    EXPECT_TRUE(b.over);
    EXPECT_EQ(GetScriptVariables().bankV[100], 2);  // lost
    Frames(30);
    EXPECT_FALSE(b.open);
    EXPECT_EQ(GetModeWords().sceneMode, kSceneScript);
    EXPECT_EQ(GetEngineStateWord(es::kSaveLockLevel), 0);
}

TEST_F(BattleGameTest, PositionsAtTheEndsOf32BitsAreHeldToTheScreen) {
    // The enemy's portrait drops 80 below its offset and the combo digits
    // draw up to 70 right of their position: neither sum may overflow.
    Lines lines = kMapctrl;
    lines.insert(lines.begin() + 1, "COMBO_POS,2147483647,-2147483648");
    lines.insert(std::find(lines.begin(), lines.end(), ":WEAK") + 1, "CHR_OFS,-2147483648,2147483647,2147483647");
    OpenBattleGameFromLines(lines, "weak");
    ASSERT_TRUE(GetBattleGame().open);
    const BattleDefinition& d = GetBattleGame().definition;
    EXPECT_EQ(d.portraitOffsets, (std::array<std::int32_t, 3>{-1024, 1024, 768}));
    EXPECT_EQ(d.comboX, 1024);
    EXPECT_EQ(d.comboY, -768);
    // Two hits: the second's multiplier (15) draws the combo digits.
    for (int hit = 0; hit < 2; ++hit) {
        Frames(6);
        Click(kLevel1X, kLevel1Y);
        Frames(2);
    }
    EXPECT_EQ(GetBattleGame().lastMultiplier, 15);
    EXPECT_EQ(GetBattleGame().comboCount, 2);
}

TEST_F(BattleGameTest, MapReadsTheDefinitionFromTheGamesScripts) {
    const testing_support::TempFolder folder;
    std::string text;
    for (const std::string& line : kMapctrl) text += line + "\n";
    folder.write("mapctrl.txt", text);
    ScriptNameList = {"mapctrl"};
    ScriptPathList = {folder.file("mapctrl.txt")};
    OpenBattleGame("Boss");
    EXPECT_TRUE(GetBattleGame().open);
    EXPECT_EQ(GetBattleGame().enemyHp, 200);
    ScriptNameList.clear();
    ScriptPathList.clear();
    CloseBattleGame();
    OpenBattleGame("boss");  // no "mapctrl": nothing happens
    EXPECT_FALSE(GetBattleGame().open);
}

}  // namespace
