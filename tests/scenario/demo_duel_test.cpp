// The demo's duel asks for the whole of it: a player who idles or only
// brushes loses, one who guards Sumimaru's strikes, brushes his HP down and
// saves a full gauge for 一閃 wins; no single click decides it.
#include <gtest/gtest.h>

#include "core/mode_words.h"
#include "screens/battle_game.h"
#include "support/demo_checkpoints.h"
#include "support/demo_game.h"
#include "support/scenario.h"

namespace {

using testing_support::DuelPlayer;
using Guard = DuelPlayer::Guard;

// 60 frames a second.
constexpr int kSecond = 60;

TEST(DemoDuel, OnlyAPlayerWhoGuardsAndBrushesWins) {
    struct Case {
        const char* what;
        DuelPlayer player;
        int result;
        int atLeastFrames;  // the duel lasts at least this long
        int atLeastHits;
        int atLeastGuarded;
    };
    const Case cases[] = {
        {"idling loses, though not at once", {Guard::kNever, 0, false}, 2, 10 * kSecond, 0, 0},
        {"brushing without guarding loses", {Guard::kNever, 1, true}, 2, 10 * kSecond, 5, 0},
        {"guarding every strike, brushing and 一閃 win", {Guard::kEveryStrike, 1, true}, 1, 15 * kSecond, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario_testing::Scenario s;
        ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, {"duel", demo_checkpoints::StoryTo(20)}));
        ASSERT_EQ(s.SceneMode(), tsuzuri::kSceneBattle);
        // 一閃 stays dark however full the gauge, while Sumimaru's HP is
        // above its power.
        const tsuzuri::BattleGame& b = tsuzuri::GetBattleGame();
        EXPECT_GT(b.enemyHp, b.definition.attackPower[tsuzuri::kBattleAttackCount - 1]);
        const testing_support::DuelOutcome outcome = testing_support::PlayDemoDuel(s, c.player);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_GE(outcome.frames, c.atLeastFrames);
        EXPECT_GE(outcome.hits, c.atLeastHits);
        EXPECT_GE(outcome.guarded, c.atLeastGuarded);
    }
}

}  // namespace
