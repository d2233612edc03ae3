// The battle mini-game: a real-time duel that MAP starts while the scene is
// paused. The player spends a charge gauge on attacks of levels 1 to 5 or
// holds a guard; the enemy runs a timed attack sequence from the "mapctrl"
// definition; every effect is a manga-symbol animation that pauses the duel.
// V100 receives the result: 1 win, 2 loss. The layout is fixed for a
// 1024 x 768 game screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/interpreter_step.h"

namespace tsuzuri {

inline constexpr int kBattleAttackCount = 5;    // enemy attacks and player levels
inline constexpr int kBattleAttackTableCount = 10;  // ATK_MULTI and ATK_SP entries
inline constexpr int kBattlePortraitMax = 10;
inline constexpr int kBattleSequenceMax = 100;
inline constexpr int kBattleComboMax = 100;
inline constexpr int kBattleStepMs = 33;
inline constexpr int kBattleButtonCount = 6;
inline constexpr int kBattleGuardButton = 6;

struct BattlePortrait {
    std::string name;
    std::int32_t percent = 0;
};

// One battle's data: the common section, then the battle's own section.
// Each battle starts from these defaults, so nothing leaks between battles.
struct BattleDefinition {
    // Common section.
    std::int32_t playerHp = 0;
    std::int32_t guardTime = 100;
    std::int32_t chargeMax = 0;
    std::int32_t chargeGain = 0;
    std::int32_t chargeGuardLoss = 0;
    std::array<std::int32_t, kBattleAttackCount> attackPower{};
    std::array<std::string, kBattleAttackCount> enemyDamagePictures;  // ATK_DAMAGE, ATK_DAMAGE_R
    std::array<std::int32_t, kBattleAttackCount> enemyDamageTime{};   // common ATK_DAM_TIME
    std::int32_t comboX = 0;
    std::int32_t comboY = 0;
    std::vector<std::int32_t> combo{10};
    // Battle section.
    std::string background = "brt_bg2";
    std::vector<BattlePortrait> playerPortraits;  // CHR_L
    std::vector<BattlePortrait> enemyPortraits;   // CHR_R
    std::int32_t enemyHp = 0;
    std::int32_t power = 0;
    std::int32_t powerMax = 0;
    std::string enemyName;
    std::string playerName;  // "ヴォルダン"
    std::array<std::int32_t, 3> portraitOffsets{};
    std::int32_t finish = 0;
    std::array<std::int32_t, kBattleAttackTableCount> attackMulti{};
    std::array<std::int32_t, kBattleAttackCount> attackReduce{};
    std::array<std::int32_t, kBattleAttackCount> attackDelay{};
    std::array<std::int32_t, kBattleAttackTableCount> propertyKind{};
    std::array<std::int32_t, kBattleAttackTableCount> propertyValue{};
    std::array<std::uint32_t, kBattleAttackCount> attackColour{};
    std::array<std::string, kBattleAttackCount> attackAnimation;
    std::array<std::string, kBattleAttackCount> playerDamagePictures;  // battle ATK_DAMAGE
    std::array<std::int32_t, kBattleAttackCount> playerDamageTime{};   // battle ATK_DAM_TIME
    std::array<std::string, kBattleAttackCount> playerHitSounds;       // DAM_L_SE
    std::array<std::string, kBattleAttackCount> enemyHitSounds;        // DAM_R_SE
    std::vector<std::int32_t> sequence;                                // SEQ, attack numbers 1-5
};

// A soft image and the graph made from it.
struct BattlePicture {
    int image = -1;
    int graph = -1;
};

struct BattleGame {
    bool open = false;
    BattleDefinition definition;
    std::int32_t playerHp = 0;
    std::int32_t playerHpMax = 0;
    std::int32_t enemyHp = 0;
    std::int32_t enemyHpMax = 0;
    std::int32_t power = 0;
    std::int32_t powerMax = 0;
    std::int32_t charge = 0;
    int chargeLevel = 0;
    bool guarding = false;
    bool guarded = false;
    int sequencePosition = 0;
    int attack = 0;             // current enemy attack, 1-5
    std::int32_t delay = 0;     // ms before it hits
    int enemyPhase = 0;         // 0 counting down, 1 attacking
    int attackState = 0;        // 0 start, 1 animation playing, 2 resolve
    int requestedLevel = 0;
    bool over = false;
    int comboCount = 0;
    std::int32_t lastMultiplier = 0;
    int poisonTicks = 0;
    std::int32_t poisonTimer = 0;
    std::int32_t poisonDamage = 0;
    int playerFlash = 0;
    int enemyFlash = 0;
    int playerPortrait = 0;
    int enemyPortrait = 0;
    std::string playerPortraitName;  // shown now (a damage picture or the CHR entry)
    std::string enemyPortraitName;
    std::int32_t playerDamageTimer = 0;
    std::int32_t enemyDamageTimer = 0;
    int stepAccumulator = 0;
    int hover = 0;
    BattlePicture background;
    BattlePicture frame;
    BattlePicture maskLeft;
    BattlePicture maskRight;
    std::array<std::array<BattlePicture, 4>, 3> buttons;  // attack, level 5, guard; states 0-3
    BattlePicture hpLeft;
    BattlePicture hpRight;
    BattlePicture chargeGauge;
    BattlePicture digits;
    BattlePicture flashLeft;
    BattlePicture flashRight;
    BattlePicture playerPlate;
    BattlePicture enemyPlate;
    BattlePicture portraits;
};

BattleGame& GetBattleGame();

// Reads the common section and the named battle's section of "mapctrl"
// lines. False, with a report, when the battle's section is missing or
// damaged (no attack sequence, or an attack number outside 1-5).
bool ReadBattleDefinition(const std::vector<std::string>& lines, std::string_view name, BattleDefinition& out);

// MAP: nothing without "mapctrl"; a refused definition leaves the game going.
void OpenBattleGame(std::string_view name);
// OpenBattleGame's work once "mapctrl" is read.
void OpenBattleGameFromLines(const std::vector<std::string>& lines, std::string_view name);
// The duel's state from a definition ReadBattleDefinition accepted, before
// any picture: the screen's pictures come after it, and a duel started
// alone steps and closes without them.
void StartBattleDuel(BattleDefinition definition);
// Composer step in scene mode 4: draws the duel and advances it.
void DrawBattleGame();
// One 33 ms step of the enemy and the timers.
void StepEnemyAttack();
void UpdateBattleGameHover();
// Any mouse button.
void HandleBattleGameClick(int flags);
void ReleaseBattleGameButton();
void CloseBattleGame();
void CreateBattleGameGraphs();
void BuildBattlePortraits(bool makeGraph);

CommandExit HandleMap(CommandStep& step);

// Start-up registration: the screen steps and the MAP command.
void RegisterBattleGame();

}  // namespace tsuzuri
