/*
 * Runs the script-driven duel screen: a battle script's text lines are read into a
 * BattleDefinition (a common ":VORDAN" section, then the section named by the MAP command), and
 * all live state sits in the single g_battle. OpenBattleGameFromLines resets that state, loads and
 * renders pictures, and then DrawBattleGame, called each frame, draws the duel and advances it.
 * Advancing means resolving the player's requested attack, running timed steps that move the
 * charge gauge and the enemy's attack cycle, and closing once a result is set. Variable V 100
 * receives 1 for a win and 2 for a loss. While a manga-symbol wait is active, drawing continues
 * but the battle itself is paused.
 */
#include "screens/battle_game.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "data/picture_lookup.h"
#include "data/set_definitions.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/font_atlas.h"
#include "presentation/manpu.h"
#include "presentation/screen_steps.h"
#include "presentation/soft_image_helpers.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "presentation/transitions.h"
#include "screens/system_menu.h"
#include "script/command_arguments.h"
#include "script/compiled_script_loader.h"
#include "script/fixed_scripts.h"
#include "script/interpreter_commands.h"
#include "script/source_compiler.h"
#include "screens/save_load_screen.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// The one duel in play. StartBattleDuel overwrites it wholesale, so its picture handles must be
// freed by CloseBattleGame before then.
BattleGame g_battle;

// Index in bank V where the outcome is written, for the calling script to read.
constexpr int kResultVariable = 100;
constexpr int kResultWin = 1;
constexpr int kResultLoss = 2;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kPlateWidth = 234;
constexpr int kPlateHeight = 60;
constexpr int kGaugeHeight = 411;
constexpr int kGaugeBottom = 626;
constexpr int kHpBarWidth = 357;
constexpr int kHitFlash = 8;
constexpr int kGuardedHitFlash = 4;
constexpr int kPoisonTickMs = 1000;
constexpr int kEnemyPortraitDrop = 80;
constexpr std::uint32_t kPlateTextColour = 0xFFFFFFFF;

// A clickable area with exclusive right and bottom edges; `pictures` picks the row of buttons.
struct ButtonRect {
    int x1, y1, x2, y2;
    int pictures;  // 0 attack, 1 level 5, 2 guard
};
// Entry i is button i + 1: hover and ButtonState count from 1, and 0 means no button.
constexpr std::array<ButtonRect, kBattleButtonCount> kButtons = {{
    {462, 527, 561, 626, 0},
    {462, 423, 561, 522, 0},
    {462, 318, 561, 417, 0},
    {462, 214, 561, 313, 0},
    {395, 32, 626, 211, 1},
    {389, 649, 634, 764, 2},
}};
// Each prefix gets state digits 0-3 appended, so "bt_atbt_" loads bt_atbt_0 to bt_atbt_3, in the
// order ButtonState indexes them.
constexpr std::array<std::string_view, 3> kButtonPictures = {"bt_atbt_", "bt_spbt_", "bt_Gbt_"};

// Products of definition values, held to 32 bits; a divisor a definition
// left at 0 gives 0 rather than a crash.
std::int32_t Scaled(std::int64_t a, std::int64_t b, std::int64_t divisor) {
    // a*b is computed in 64 bits before dividing, so 300 * 15 / 10 gives 450 without overflow, and
    // a result past 32 bits is clamped rather than wrapped.
    if (divisor == 0) return 0;
    const std::int64_t v = a * b / divisor;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// a - b clamped to 32 bits. A negative b adds, which is how charge and power are raised; for
// example Less(100, -30) is 130.
std::int32_t Less(std::int32_t a, std::int64_t b) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(a - b, INT32_MIN, INT32_MAX));
}

void ReportMapctrl(std::string_view what, std::string_view line) {
    ReportScriptMessage(kScriptError, "mapctrl: " + std::string(what) + ": " + std::string(line));
}

// Labels are matched against the upper-cased line, so callers must pass upper-case labels. Returns
// -1 when the label is absent.
int FindLine(const std::vector<std::string>& lines, std::string_view label) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (kit::UpperSjis(lines[i]) == label) return static_cast<int>(i);
    return -1;
}

// The lines of a section: from after its label to the next line beginning
// with ":".
template <typename F>
void ForEachSectionLine(const std::vector<std::string>& lines, std::size_t first, F&& f) {
    // Every line handed to f is upper-cased first, so names read from a section (pictures, sounds,
    // animations) arrive in upper case.
    for (std::size_t i = first; i < lines.size(); ++i) {
        const std::string line = kit::UpperSjis(lines[i]);
        if (!line.empty() && line[0] == ':') break;
        f(line);
    }
}

template <std::size_t N>
void Numbers(std::string_view line, std::array<std::int32_t, N>& out) {
    for (std::size_t i = 0; i < N; ++i) out[i] = GetArgumentNumber(line, static_cast<int>(i) + 1);
}

template <std::size_t N>
void Names(std::string_view line, std::array<std::string, N>& out) {
    for (std::size_t i = 0; i < N; ++i) out[i] = GetArgument(line, static_cast<int>(i) + 1);
}

// A 0-terminated list of numbers of at most `limit` entries.
std::vector<std::int32_t> NumberList(std::string_view line, int limit, std::string_view key) {
    // Arguments are read from 1 upward. An empty argument or a value of 0 ends the list, and
    // neither is stored. For example "SEQ 1 3 2 0 4" gives {1, 3, 2}.
    std::vector<std::int32_t> values;
    for (int i = 1;; ++i) {
        const std::string argument = GetArgument(line, i);
        if (argument.empty()) break;
        const std::int32_t v = ParseNumber(argument);
        if (v == 0) break;
        // The limit is checked only when another non-zero value arrives, so a list of exactly
        // `limit` values is accepted without a report.
        if (static_cast<int>(values.size()) == limit) {
            ReportMapctrl(std::string(key) + " longer than " + std::to_string(limit) + ", cut", line);
            break;
        }
        values.push_back(v);
    }
    return values;
}

// Arguments come in pairs: name, then the percent of maximum HP below which the following entry
// takes over.
std::vector<BattlePortrait> PortraitList(std::string_view line) {
    std::vector<BattlePortrait> list;
    for (int i = 0;; ++i) {
        const std::string name = GetArgument(line, 1 + i * 2);
        if (name.empty()) break;
        if (i == kBattlePortraitMax) {
            ReportMapctrl("more than " + std::to_string(kBattlePortraitMax) + " portraits, cut", line);
            break;
        }
        const std::int32_t percent = GetArgumentNumber(line, 2 + i * 2);
        list.push_back({name, percent});
        // An entry with percent 0 is kept, but it ends the list, because HP can never fall below 0
        // percent.
        if (percent == 0) break;
    }
    return list;
}

// Keys shared by every battle. Here ATK_DAMAGE and ATK_DAM_TIME fill the enemy's pictures and
// times, while inside a battle section the same keys fill the player's. Unknown keys are ignored.
void ReadCommonLine(std::string_view line, BattleDefinition& d) {
    const std::string key = GetArgument(line, 0);
    if (key == "HP") {
        d.playerHp = GetArgumentNumber(line, 1);
    } else if (key == "GUARD_TIME") {
        d.guardTime = GetArgumentNumber(line, 1);
    } else if (key == "CHG_MAX") {
        d.chargeMax = GetArgumentNumber(line, 1);
    } else if (key == "CHG") {
        d.chargeGain = GetArgumentNumber(line, 1);
        d.chargeGuardLoss = GetArgumentNumber(line, 2);
    } else if (key == "ATK_POW") {
        Numbers(line, d.attackPower);
    } else if (key == "ATK_DAMAGE") {
        Names(line, d.enemyDamagePictures);
    } else if (key == "ATK_DAM_TIME") {
        Numbers(line, d.enemyDamageTime);
    } else if (key == "COMBO_POS") {
        d.comboX = std::clamp(GetArgumentNumber(line, 1), -kScreenWidth, kScreenWidth);
        d.comboY = std::clamp(GetArgumentNumber(line, 2), -kScreenHeight, kScreenHeight);
    } else if (key == "COMBO") {
        std::vector<std::int32_t> combo = NumberList(line, kBattleComboMax, key);
        // An empty COMBO keeps the definition's existing combo, so ResolvePlayerAttack still finds
        // multipliers to index.
        if (!combo.empty()) d.combo = std::move(combo);
    }
}

// False for a line that leaves the battle unplayable.
bool ReadBattleLine(std::string_view line, BattleDefinition& d) {
    const std::string key = GetArgument(line, 0);
    if (key == "BG") {
        d.background = GetArgument(line, 1);
    } else if (key == "CHR_L") {
        d.playerPortraits = PortraitList(line);
    } else if (key == "CHR_R") {
        d.enemyPortraits = PortraitList(line);
    } else if (key == "HP") {
        d.enemyHp = GetArgumentNumber(line, 1);
    } else if (key == "POW") {
        d.power = GetArgumentNumber(line, 1);
        d.powerMax = GetArgumentNumber(line, 2);
    } else if (key == "NAME") {
        d.enemyName = GetArgument(line, 1);
    } else if (key == "CHR_OFS") {
        // Like COMBO_POS, held to a screen's width or height either way:
        // farther shows nothing, and the drawing adds to them.
        d.portraitOffsets = {std::clamp(GetArgumentNumber(line, 1), -kScreenWidth, kScreenWidth),
                             std::clamp(GetArgumentNumber(line, 2), -kScreenWidth, kScreenWidth),
                             std::clamp(GetArgumentNumber(line, 3), -kScreenHeight, kScreenHeight)};
    } else if (key == "FINISH") {
        d.finish = GetArgumentNumber(line, 1);
    } else if (key == "ATK_MULTI") {
        Numbers(line, d.attackMulti);
    } else if (key == "ATK_REDUCE") {
        Numbers(line, d.attackReduce);
    } else if (key == "ATK_DELAY") {
        Numbers(line, d.attackDelay);
    } else if (key == "ATK_SP") {
        const std::int32_t n = GetArgumentNumber(line, 1);
        // A bad attack number is reported but does not refuse the battle; only the SEQ check
        // returns false.
        if (n < 1 || n > kBattleAttackTableCount) {
            ReportMapctrl("attack number outside 1-" + std::to_string(kBattleAttackTableCount) + ", ignored", line);
            return true;
        }
        d.propertyKind[static_cast<std::size_t>(n - 1)] = GetArgumentNumber(line, 2);
        d.propertyValue[static_cast<std::size_t>(n - 1)] = GetArgumentNumber(line, 3);
    } else if (key == "ATK_COL") {
        std::array<std::int32_t, kBattleAttackCount> colours{};
        Numbers(line, colours);
        // Only the low 24 bits of each number are kept, and alpha is forced opaque: 0x123456
        // becomes 0xFF123456.
        for (std::size_t i = 0; i < colours.size(); ++i)
            d.attackColour[i] = 0xFF000000u | (static_cast<std::uint32_t>(colours[i]) & 0xFFFFFFu);
    } else if (key == "ATK_ANIM") {
        Names(line, d.attackAnimation);
    } else if (key == "ATK_DAMAGE") {
        Names(line, d.playerDamagePictures);
    } else if (key == "ATK_DAMAGE_R") {
        Names(line, d.enemyDamagePictures);
    } else if (key == "ATK_DAM_TIME") {
        Numbers(line, d.playerDamageTime);
    } else if (key == "DAM_L_SE") {
        Names(line, d.playerHitSounds);
    } else if (key == "DAM_R_SE") {
        Names(line, d.enemyHitSounds);
    } else if (key == "SEQ") {
        // Each attack number in the sequence is later used as attackDelay[attack - 1], so any
        // entry out of range refuses the whole battle.
        d.sequence = NumberList(line, kBattleSequenceMax, key);
        for (std::int32_t attack : d.sequence) {
            if (attack < 1 || attack > kBattleAttackCount) {
                ReportMapctrl("attack number outside 1-5 in SEQ", line);
                return false;
            }
        }
    }
    return true;
}

// ---- pictures ----

// The screen's pictures. Four are full-screen, so they are decoded together:
// one after another they kept the player waiting.
void LoadBattlePictures(std::string_view background) {
    // Each picture is paired with its archive name. The names are loaded in one call, and the i-th
    // image returned goes to the i-th picture, so the two lists must stay in the same order.
    BattleGame& b = g_battle;
    std::vector<std::pair<BattlePicture*, std::string>> pictures = {
        {&b.background, std::string(background)}, {&b.frame, "bt_frame2"},
        {&b.maskLeft, "bt_mask_l"}, {&b.maskRight, "bt_mask_r"}};
    for (std::size_t set = 0; set < b.buttons.size(); ++set)
        for (std::size_t state = 0; state < 4; ++state)
            pictures.emplace_back(&b.buttons[set][state], std::string(kButtonPictures[set]) + std::to_string(state));
    pictures.insert(pictures.end(), {{&b.hpLeft, "bt_hp_l"},
                                     {&b.hpRight, "bt_hp_r"},
                                     {&b.chargeGauge, "bt_chargegauge"},
                                     {&b.digits, "btl_num"},
                                     {&b.flashLeft, "dam_l"},
                                     {&b.flashRight, "dam_r"}});
    std::vector<std::string> names;
    for (const auto& picture : pictures) names.push_back(picture.second);
    const std::vector<int> images = LoadArchiveImages(names);
    for (std::size_t i = 0; i < pictures.size(); ++i) pictures[i].first->image = images[i];
}

// Covers every picture, including the plates and portraits that LoadBattlePictures does not load,
// so freeing and graph re-creation reach all of them.
template <typename F>
void ForEachPicture(F&& f) {
    BattleGame& b = g_battle;
    for (BattlePicture* p : {&b.background, &b.frame, &b.maskLeft, &b.maskRight, &b.hpLeft, &b.hpRight,
                             &b.chargeGauge, &b.digits, &b.flashLeft, &b.flashRight, &b.playerPlate, &b.enemyPlate,
                             &b.portraits})
        f(*p);
    for (auto& set : b.buttons)
        for (BattlePicture& p : set) f(p);
}

// Each handle is deleted only when set, and the picture is reset to its default so a second free
// does nothing.
void FreePictures() {
    ForEachPicture([](BattlePicture& p) {
        if (p.graph != -1) kit::DeleteGraphHandle(p.graph);
        if (p.image != -1) kit::DeleteSoftImageHandle(p.image);
        p = BattlePicture{};
    });
}

void Draw(const BattlePicture& p, int x, int y) {
    if (p.graph == -1) return;
    const EngineRuntime& rt = GetEngineRuntime();
    kit::DrawGraphAt(x + rt.letterboxX, y + rt.letterboxY, p.graph, 1);
}

void DrawRect(const BattlePicture& p, int x, int y, int sx, int sy, int w, int h) {
    if (p.graph == -1 || w <= 0 || h <= 0) return;
    const EngineRuntime& rt = GetEngineRuntime();
    kit::DrawGraphRect(x + rt.letterboxX, y + rt.letterboxY, sx, sy, w, h, p.graph, 1);
}

// Gives 0 when there is no image or its size cannot be read; the gauge then draws nothing.
int PictureHeight(const BattlePicture& p) {
    int w = 0;
    int h = 0;
    if (p.image == -1 || kit::GetSoftImageDimensions(p.image, &w, &h) != 0) return 0;
    return h;
}

// A damage picture shows only when it can: a composite must be named in the
// sprite-set list, any other picture must exist.
bool DamagePictureShows(const std::string& name) {
    // Names reach here upper-cased by the section reader, so only the list entries need
    // upper-casing before comparison.
    if (name.empty()) return false;
    if (name[0] == '#') {
        return std::any_of(SpriteSetList.begin(), SpriteSetList.end(),
                           [&name](const std::string& entry) { return kit::UpperSjis(entry) == name; });
    }
    return ImageExists(name);
}

// An index outside the list gives an empty name, which ComposePortrait draws as nothing.
const std::string& PortraitName(const std::vector<BattlePortrait>& list, int index) {
    static const std::string kNone;
    if (index < 0 || index >= static_cast<int>(list.size())) return kNone;
    return list[static_cast<std::size_t>(index)].name;
}

// One portrait step per hit: below the current entry's percent the next
// entry shows.
void PortraitThreshold(bool enemy) {
    // Moves at most one entry per call. For example, with entries A 70, B 30, C 0 and a maximum of
    // 1000, HP 650 is below 700 and B shows. A later hit leaving 500 stays on B, because 500 is
    // not below 300.
    BattleGame& b = g_battle;
    const std::vector<BattlePortrait>& list = enemy ? b.definition.enemyPortraits : b.definition.playerPortraits;
    int& index = enemy ? b.enemyPortrait : b.playerPortrait;
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    const std::int32_t hp = enemy ? b.enemyHp : b.playerHp;
    const std::int32_t max = enemy ? b.enemyHpMax : b.playerHpMax;
    // The last entry is never left: the next check stops there, whatever the HP.
    if (hp >= Scaled(list[static_cast<std::size_t>(index)].percent, max, 100)) return;
    if (index + 1 >= static_cast<int>(list.size())) return;
    ++index;
    (enemy ? b.enemyPortraitName : b.playerPortraitName) = PortraitName(list, index);
    BuildBattlePortraits(true);
}

// The portrait of one side composed through the sprite layer's slot 0 into
// a work image, then into the portraits through the side's mask.
void ComposePortrait(const std::string& name, int offsetX, int offsetY, int mask, int work) {
    // No portrait draws nothing; showing an empty slot would also end the
    // manga symbol of slot 0 (the duel's own effects).
    if (name.empty()) return;
    // Slot 0 of the sprite layer is borrowed. CloseBattleGame clears this name and the sprite
    // count afterwards.
    GetSceneNames().sprites[0] = name;
    SetEngineStateWord(es::kSpriteCount, 1);
    LoadSpriteImageCached("");
    LoadSpritePartCached("");
    ShowSprites(0);
    kit::FillSoftImageColor(work, 0);
    const SpriteSlot& slot = GetSpriteSlots()[0];
    const auto& bodies = GetSpriteImageCache();
    const auto& parts = GetSpritePartCache();
    // Part 0 is the body and is copied opaque; later parts are alpha-blended at their own offsets.
    // Cache indexes out of range are skipped.
    for (int i = 0; i < slot.partCount && i <= kSpritePartMax; ++i) {
        const int entry = slot.cache[static_cast<std::size_t>(i)];
        if (entry < 0 || entry >= kSpriteCacheSize) continue;
        if (i == 0) {
            BlitSoftImage(work, slot.left + offsetX, slot.top + offsetY, bodies[static_cast<std::size_t>(entry)].softImage);
        } else {
            BlendSoftImageAlpha(work, slot.left + slot.partX[static_cast<std::size_t>(i)] + offsetX,
                                slot.top + slot.partY[static_cast<std::size_t>(i)] + offsetY,
                                parts[static_cast<std::size_t>(entry)].softImage);
        }
    }
    BlendSoftImagesByMask(g_battle.portraits.image, work, mask);
}

// Runs on the frame after a click set requestedLevel, and only once no manga-symbol wait is
// holding the screen.
void ResolvePlayerAttack() {
    BattleGame& b = g_battle;
    BattleDefinition& d = b.definition;
    const int level = std::clamp(b.requestedLevel, 1, kBattleAttackCount);
    const std::size_t l = static_cast<std::size_t>(level - 1);
    b.enemyFlash = kHitFlash;
    const int last = static_cast<int>(d.combo.size()) - 1;
    // The multiplier is in tenths (damage divides by 10). The combo count advances but stops at
    // the last entry, so long streaks reuse the final multiplier. For example, attack power 200 at
    // multiplier 12 deals 240.
    b.lastMultiplier = d.combo[static_cast<std::size_t>(std::clamp(b.comboCount, 0, last))];
    b.comboCount = std::min(b.comboCount + 1, last);
    b.enemyHp = Less(b.enemyHp, Scaled(d.attackPower[l], b.lastMultiplier, 10));
    // Spends level / 5 of the maximum charge. For example, level 2 with a maximum of 1000 costs
    // 400.
    b.charge = Less(b.charge, Scaled(level, d.chargeMax, 5));
    // When FINISH is set, only the top attack can end the fight; any lower level leaves the enemy
    // at 1 HP.
    if (d.finish != 0 && level < kBattleAttackCount && b.enemyHp < 1) b.enemyHp = 1;
    if (b.enemyHp <= 0) {
        b.enemyHp = 0;
        GetScriptVariables().bankV[kResultVariable] = kResultWin;
        b.over = true;
        LoadManpu("BATTLE_WIN", 0, 0);
    }
    PortraitThreshold(true);
    b.enemyDamageTimer = d.enemyDamageTime[l];
    if (DamagePictureShows(d.enemyDamagePictures[l])) {
        b.enemyPortraitName = d.enemyDamagePictures[l];
        BuildBattlePortraits(true);
    }
    if (!d.enemyHitSounds[l].empty()) PlayMultiSe(d.enemyHitSounds[l]);
    b.requestedLevel = 0;
}

// One timed step. The charge level is charge * attack count / maximum, so 600 of 1000 over 5
// attacks gives level 3.
void RunBattleStep() {
    BattleGame& b = g_battle;
    const BattleDefinition& d = b.definition;
    b.chargeLevel = Scaled(b.charge, kBattleAttackCount, d.chargeMax);
    b.chargeLevel = std::clamp(b.chargeLevel, 0, kBattleAttackCount);
    // The top level is held back while the enemy has more HP than the top attack deals, so it
    // unlocks only when it can finish.
    if (b.chargeLevel == kBattleAttackCount && b.enemyHp > d.attackPower[kBattleAttackCount - 1])
        b.chargeLevel = kBattleAttackCount - 1;
    if (b.guarding) {
        b.charge = Less(b.charge, d.chargeGuardLoss);
        // Guarding in the last guardTime of the delay zeroes it. StepEnemyAttack then starts the
        // attack at once, and records it as guarded.
        if (b.delay <= d.guardTime) b.delay = 0;
    } else {
        b.charge = Less(b.charge, -static_cast<std::int64_t>(d.chargeGain));
    }
    b.charge = std::min(b.charge, d.chargeMax);
    StepEnemyAttack();
}

// Opacity is 32 per remaining frame, capped at 255. kHitFlash fades from 255 through 224 and down
// to 32 over eight draws.
void DrawFlash(const BattlePicture& p, int& flash, int x, int y) {
    if (flash == 0) return;
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, std::min(32 * flash, 255));
    Draw(p, x, y);
    kit::SetBlendModeAndLevel(kit::BlendModeNone, 255);
    flash = std::max(flash - 1, 0);
}

// States index a button's four pictures. Guard shows 0 or 2. An attack shows 0 while above the
// charge level, otherwise 1, or 2 when hovered. Any hovered state 2 becomes 3 while the left
// button is held.
int ButtonState(int button) {
    const BattleGame& b = g_battle;
    const bool hovered = b.hover == button;
    int state = 0;
    if (button == kBattleGuardButton)
        state = hovered ? 2 : 0;
    else
        state = button > b.chargeLevel ? 0 : (hovered ? 2 : 1);
    if (state == 2 && (GetEngineStateWord(es::kMouseButtons) & 1) != 0) state = 3;
    return state;
}

void DrawDuel() {
    BattleGame& b = g_battle;
    const BattleDefinition& d = b.definition;
    kit::SetBlendModeAndLevel(kit::BlendModeNone, 255);
    if (b.background.graph != -1) {
        const EngineRuntime& rt = GetEngineRuntime();
        kit::DrawGraphAt(rt.letterboxX, rt.letterboxY, b.background.graph, 0);
    }
    Draw(b.portraits, 0, 0);
    Draw(b.frame, 0, 0);
    Draw(b.playerPlate, 72, 61);
    Draw(b.enemyPlate, 700, 61);

    // A charge the guard drove below 0 draws as empty.
    const int g = std::clamp(Scaled(std::max(b.charge, 0), kGaugeHeight, d.chargeMax), 0, kGaugeHeight);
    // g grows upward from kGaugeBottom, and is taken from the bottom of the gauge picture. With a
    // maximum of 1000 and charge 500, g is 205: the strip starts at y 421 and source y is height -
    // 205.
    const int gaugeHeight = PictureHeight(b.chargeGauge);
    DrawRect(b.chargeGauge, 400, kGaugeBottom - g, 0, gaugeHeight - g, 32, std::min(g, gaugeHeight));

    if (b.attack >= 1 && b.attack <= kBattleAttackCount) {
        const std::size_t a = static_cast<std::size_t>(b.attack - 1);
        // The enemy's countdown bar starts full at the attack's delay and shrinks as the delay
        // runs out.
        const int l = std::clamp(Scaled(b.delay, kGaugeHeight, d.attackDelay[a]), 0, kGaugeHeight);
        const EngineRuntime& rt = GetEngineRuntime();
        kit::DrawRectBox(592 + rt.letterboxX, kGaugeBottom - l + rt.letterboxY, 624 + rt.letterboxX,
                         kGaugeBottom + rt.letterboxY, d.attackColour[a], 1);
    }

    DrawRect(b.hpLeft, 38, 24, 0, 0, std::clamp(Scaled(b.playerHp, kHpBarWidth, b.playerHpMax), 0, kHpBarWidth), 26);
    // Once the enemy is within reach of the top attack, the bar hides whenever bit 3 of the frame
    // counter is clear, blinking every 8 frames.
    const bool blink = b.enemyHp <= d.attackPower[kBattleAttackCount - 1] &&
                       (GetEngineRuntime().frameCounter & 8) == 0;
    if (!blink)
        DrawRect(b.hpRight, 629, 24, 0, 0, std::clamp(Scaled(b.enemyHp, kHpBarWidth, b.enemyHpMax), 0, kHpBarWidth),
                 26);

    for (int i = 0; i < kBattleButtonCount; ++i) {
        const ButtonRect& r = kButtons[static_cast<std::size_t>(i)];
        Draw(b.buttons[static_cast<std::size_t>(r.pictures)][static_cast<std::size_t>(ButtonState(i + 1))], r.x1,
             r.y1);
    }

    const std::int32_t m = b.lastMultiplier;
    // Shown only after a hit with a multiplier above 10. m = 15 draws the piece at x 314, then
    // digit 1 from x 30, the 10-wide piece at x 300, and digit 5 from x 150. The tens digit is
    // capped at 9.
    if (b.comboCount != 0 && m > 10) {
        DrawRect(b.digits, d.comboX, d.comboY, 314, 0, 30, 45);
        DrawRect(b.digits, d.comboX + 30, d.comboY, 30 * std::min(m / 10, 9), 0, 30, 45);
        DrawRect(b.digits, d.comboX + 60, d.comboY, 300, 0, 10, 45);
        DrawRect(b.digits, d.comboX + 70, d.comboY, 30 * (m % 10), 0, 30, 45);
    }
}

}  // namespace

BattleGame& GetBattleGame() { return g_battle; }

bool ReadBattleDefinition(const std::vector<std::string>& lines, std::string_view name, BattleDefinition& out) {
    BattleDefinition d;
    // If the common label is missing, -1 + 1 starts the scan at the first line, reading up to the
    // first label.
    const int common = FindLine(lines, ":VORDAN");
    ForEachSectionLine(lines, static_cast<std::size_t>(common + 1), [&d](const std::string& line) { ReadCommonLine(line, d); });
    d.playerName = kit::Sj("ヴォルダン");
    const std::string label = ":" + kit::UpperSjis(name);
    const int section = FindLine(lines, label);
    if (section < 0) {
        ReportScriptProblem(std::string(name) + kit::Sj("がない"));
        return false;
    }
    // ReadBattleLine runs before the && so every line is still read, and every problem reported,
    // after one has made the battle unplayable.
    bool playable = true;
    ForEachSectionLine(lines, static_cast<std::size_t>(section + 1),
                       [&](const std::string& line) { playable = ReadBattleLine(line, d) && playable; });
    if (playable && d.sequence.empty()) {
        ReportMapctrl("no attack in SEQ", label);
        playable = false;
    }
    if (!playable) {
        ReportMapctrl("battle refused", label);
        return false;
    }
    // out is written only on success; a refused battle leaves the caller's definition untouched.
    out = std::move(d);
    return true;
}

void OpenBattleGame(std::string_view name) {
    // Read as text, not into the sub-script slot: a CALL2 sub-script running
    // there goes on.
    std::vector<std::string> lines;
    // Compiled strings are tried first, then the source text. If both fail, nothing opens and
    // nothing is reported here.
    if (!LoadCompiledScriptStrings(kBattleScriptName, lines) && !ReadScriptSourceLines(kBattleScriptName, lines))
        return;
    OpenBattleGameFromLines(lines, name);
}

void OpenBattleGameFromLines(const std::vector<std::string>& lines, std::string_view name) {
    BattleDefinition definition;
    if (!ReadBattleDefinition(lines, name, definition)) return;
    // The new definition is read before closing, so a refused battle leaves any running one alone.
    // Closing frees the old handles, which the reset in StartBattleDuel would otherwise drop.
    if (g_battle.open) CloseBattleGame();

    GetDriverEntries().clearGraphicsMemory(0);
    StartTransition(2);
    SetEngineStateWord(es::kTextWindowShown, 0);
    // Must come before any picture is stored, because it replaces all of g_battle.
    StartBattleDuel(std::move(definition));
    BattleGame& b = g_battle;
    const BattleDefinition& d = b.definition;

    LoadBattlePictures(d.background);
    b.playerPlate.image = kit::CreateArgbSoftImage(kPlateWidth, kPlateHeight);
    b.enemyPlate.image = kit::CreateArgbSoftImage(kPlateWidth, kPlateHeight);
    DrawCenteredTaggedText(d.playerName, 8, 25, b.playerPlate.image, kPlateTextColour);
    DrawCenteredTaggedText(d.enemyName, 8, 25, b.enemyPlate.image, kPlateTextColour);
    b.portraits.image = kit::CreateArgbSoftImage(kScreenWidth, kScreenHeight);

    // No graph here: CreateBattleGameGraphs below makes the graphs for every picture, portraits
    // included.
    BuildBattlePortraits(false);
    SetEngineStateWord(es::kSaveLockLevel, 3);
    UpdateWindowMenuEnable(0);
    CreateBattleGameGraphs();
    LoadManpu("BATTLE_START", 0, 0);
}

void StartBattleDuel(BattleDefinition definition) {
    g_battle = BattleGame{};
    BattleGame& b = g_battle;
    b.definition = std::move(definition);
    const BattleDefinition& d = b.definition;
    b.open = true;
    b.playerHp = b.playerHpMax = d.playerHp;
    b.enemyHp = b.enemyHpMax = d.enemyHp;
    b.power = d.power;
    b.powerMax = d.powerMax;
    b.playerPortraitName = PortraitName(d.playerPortraits, 0);
    b.enemyPortraitName = PortraitName(d.enemyPortraits, 0);
    // A definition that got through ReadBattleDefinition has a non-empty sequence of attacks 1 to
    // kBattleAttackCount, which this indexing relies on.
    b.attack = d.sequence[0];
    b.delay = d.attackDelay[static_cast<std::size_t>(b.attack - 1)];
    GetModeWords().sceneMode = kSceneBattle;
}

void BuildBattlePortraits(bool makeGraph) {
    BattleGame& b = g_battle;
    // Needs the portraits image that OpenBattleGameFromLines creates; before that there is nothing
    // to draw into.
    if (b.portraits.image == -1) return;
    kit::FillSoftImageColor(b.portraits.image, 0);
    // The work image is the portraits' size: the screen's in a game.
    int width = 0;
    int height = 0;
    kit::GetSoftImageDimensions(b.portraits.image, &width, &height);
    const int work = kit::CreateArgbSoftImage(width, height);
    if (work != -1) {
        const auto& ofs = b.definition.portraitOffsets;
        // The enemy is composed first, lowered by kEnemyPortraitDrop; the player follows, with no
        // vertical offset.
        ComposePortrait(b.enemyPortraitName, ofs[1], ofs[2] + kEnemyPortraitDrop, b.maskRight.image, work);
        ComposePortrait(b.playerPortraitName, ofs[0], 0, b.maskLeft.image, work);
        kit::DeleteSoftImageHandle(work);
    }
    if (makeGraph) RemakeGraph(b.portraits.image, b.portraits.graph);
}

void DrawBattleGame() {
    BattleGame& b = g_battle;
    if (!b.open) return;
    DrawDuel();
    // A manga-symbol wait freezes the battle: no attack resolves and no step runs until it ends,
    // though the duel is still drawn.
    if (GetModeWords().manpuWaitMode != 0) {
        DrawManpuLayer(0);
        DrawManpuLayer(1);
        return;
    }
    if (b.requestedLevel != 0) {
        ResolvePlayerAttack();
    } else if (b.over) {
        CloseBattleGame();
        return;
    } else {
        // Two units buy one step, so a step runs every other frame at normal speed and leftovers
        // carry over. For example, 1 then 2 runs one step and leaves 0; catch-up frames add more.
        b.stepAccumulator += GetEngineRuntime().catchUpSteps + 1;
        while (b.stepAccumulator > 1 && b.open) {
            b.stepAccumulator -= 2;
            RunBattleStep();
        }
    }
    DrawFlash(b.flashRight, b.enemyFlash, 637, 118);
    DrawFlash(b.flashLeft, b.playerFlash, 10, 118);
}

void StepEnemyAttack() {
    BattleGame& b = g_battle;
    const BattleDefinition& d = b.definition;
    for (bool enemy : {false, true}) {
        // A damage picture stays for its timer, then the side's current threshold portrait
        // returns.
        std::int32_t& timer = enemy ? b.enemyDamageTimer : b.playerDamageTimer;
        if (timer == 0) continue;
        timer = Less(timer, kBattleStepMs);
        if (timer <= 1) {
            timer = 0;
            (enemy ? b.enemyPortraitName : b.playerPortraitName) =
                PortraitName(enemy ? d.enemyPortraits : d.playerPortraits, enemy ? b.enemyPortrait : b.playerPortrait);
            BuildBattlePortraits(true);
        }
    }
    // Poison ticks every kPoisonTickMs, and each tick takes the damage of the hit that caused it.
    if (b.poisonTicks > 0) {
        b.poisonTimer -= kBattleStepMs;
        if (b.poisonTimer < 0) {
            b.poisonTimer = kPoisonTickMs;
            --b.poisonTicks;
            b.playerHp = Less(b.playerHp, b.poisonDamage);
            b.playerFlash = kHitFlash;
        }
    }

    const int n = std::clamp(b.attack, 1, kBattleAttackCount);
    const std::size_t a = static_cast<std::size_t>(n - 1);
    if (b.enemyPhase == 1) {
        switch (b.attackState) {
            // Whether the player is guarding is taken as the animation starts, so guarding later
            // in the animation does not count.
            case 0:
                b.guarded = b.guarding;
                LoadManpu(b.guarded ? "DEFENCE" : d.attackAnimation[a], 0, 0);
                b.attackState = 1;
                break;
            case 1:
                if (GetModeWords().manpuWaitMode == 0) b.attackState = 2;
                break;
            default: {
                const std::int32_t kind = d.propertyKind[a];
                const std::int32_t value = d.propertyValue[a];
                // A guarded hit drains charge (not below 0) and deals no damage, unless the attack
                // is kind 2, which deals power * value / 10.
                if (b.guarded) {
                    b.charge = std::max(Less(b.charge, d.attackReduce[a]), 0);
                    if (kind == 2) {
                        b.playerHp = Less(b.playerHp, Scaled(b.power, value, 10));
                        b.playerFlash = kGuardedHitFlash;
                    }
                } else {
                    // Kind 1 raises the enemy's power by value, up to powerMax. Every other kind
                    // breaks the player's combo.
                    if (kind == 1)
                        b.power = std::min(Less(b.power, -static_cast<std::int64_t>(value)), b.powerMax);
                    else
                        b.comboCount = 0;
                    const std::int32_t damage = Scaled(d.attackMulti[a], b.power, 10);
                    b.playerHp = Less(b.playerHp, damage);
                    b.playerFlash = kHitFlash;
                    if (kind == 3) {
                        b.poisonTicks = std::max(value, 0);
                        b.poisonTimer = kPoisonTickMs;
                        b.poisonDamage = damage;
                    }
                    b.playerDamageTimer = d.playerDamageTime[a];
                    if (DamagePictureShows(d.playerDamagePictures[a])) {
                        b.playerPortraitName = d.playerDamagePictures[a];
                        BuildBattlePortraits(true);
                    }
                    if (!d.playerHitSounds[a].empty()) PlayMultiSe(d.playerHitSounds[a]);
                }
                b.playerHp = std::max(b.playerHp, 0);
                PortraitThreshold(false);
                // The sequence repeats. Each new attack takes its own delay, and the phase returns
                // to the countdown.
                b.sequencePosition = (b.sequencePosition + 1) % static_cast<int>(d.sequence.size());
                b.attack = d.sequence[static_cast<std::size_t>(b.sequencePosition)];
                b.delay = d.attackDelay[static_cast<std::size_t>(b.attack - 1)];
                b.enemyPhase = 0;
                b.attackState = 0;
                break;
            }
        }
        return;
    }

    // The delay is reduced twice per step, the second time only while still positive, so it runs
    // down by up to twice kBattleStepMs.
    b.delay = Less(b.delay, kBattleStepMs);
    if (b.delay > 0) b.delay = Less(b.delay, kBattleStepMs);
    if (b.delay <= 0) {
        b.delay = 0;
        b.enemyPhase = 1;
        b.attackState = 0;
    }
    // A loss is checked only in the countdown phase, so HP lost in an attack phase ends the battle
    // on the next step.
    if (b.playerHp <= 0 && !b.over) {
        b.playerHp = 0;
        GetScriptVariables().bankV[kResultVariable] = kResultLoss;
        b.over = true;
        LoadManpu("BATTLE_LOSE", 0, 0);
    }
}

void UpdateBattleGameHover() {
    const EngineRuntime& rt = GetEngineRuntime();
    g_battle.hover = 0;
    for (int i = 0; i < kBattleButtonCount; ++i) {
        const ButtonRect& r = kButtons[static_cast<std::size_t>(i)];
        // The first rectangle holding the mouse wins, and its 1-based number becomes hover.
        if (rt.mouseX >= r.x1 && rt.mouseX < r.x2 && rt.mouseY >= r.y1 && rt.mouseY < r.y2) {
            g_battle.hover = i + 1;
            return;
        }
    }
}

void HandleBattleGameClick(int) {
    BattleGame& b = g_battle;
    if (!b.open || b.hover == 0) return;
    // Guard starts on press even mid-animation. ReleaseBattleGameButton ends it.
    if (b.hover == kBattleGuardButton) b.guarding = true;
    if (GetModeWords().manpuWaitMode != 0 || b.attackState != 0 || b.playerHp <= 0) return;
    const int level = b.hover;
    if (level >= 1 && level <= kBattleAttackCount && b.chargeLevel >= level) {
        // Zeroing the charge level blocks a second request until the next step recomputes it. The
        // charge itself is spent only when the attack resolves.
        b.chargeLevel = 0;
        b.requestedLevel = level;
        LoadManpu("VDN_A" + std::to_string(level), 0, 0);
    }
}

void ReleaseBattleGameButton() { g_battle.guarding = false; }

void CloseBattleGame() {
    // Frees every picture, then gives back sprite slot 0, the scene mode, the save lock and the
    // window menu that the duel took.
    FreePictures();
    g_battle.open = false;
    GetSceneNames().sprites[0].clear();
    SetEngineStateWord(es::kSpriteCount, 0);
    ShowSprites(0);
    GetModeWords().sceneMode = kSceneScript;
    SetEngineStateWord(es::kSaveLockLevel, 0);
    UpdateWindowMenuEnable(0);
}

void CreateBattleGameGraphs() {
    ForEachPicture([](BattlePicture& p) { RemakeGraph(p.image, p.graph); });
}

CommandExit HandleMap(CommandStep& step) {
    std::string name = ReadStringOperand(step);
    if (GetModeWords().systemMenuMode == 1) CloseSystemMenu();
    // Stores the position so the script goes on after MAP once the battle closes, and yields to
    // let it run.
    StoreProgramCounter(step);
    OpenBattleGame(name);
    return CommandExit::kYield;
}

void RegisterBattleGame() {
    RegisterScreenSteps(ScreenSlot::kBattleGame, {DrawBattleGame, CreateBattleGameGraphs});
    // Script command 47 maps to HandleMap.
    static constexpr std::array kCommands = {CommandRow{47, HandleMap}};
    RegisterCommandRows(kCommands);
}

}  // namespace tsuzuri
