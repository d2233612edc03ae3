// Arbitrary bytes as the "mapctrl" lines of one battle (lines split at LF,
// the common section first when the bytes give one): reading, the duel's
// steps with clicks and the guard picked by the bytes, and closing must stay
// inside the tables, and a closed battle must hold no picture. Each byte
// after the two option bytes drives one frame (at most 300). The duel runs
// without its screen's pictures, which cost a hundred times the reading:
// the two names are drawn on a plate as the screen draws them, and the
// portraits (names and offsets through the sprite layer) are composed on a
// small picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_lines.h"
#include "core/engine_runtime.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "kit/back_buffer.h"
#include "kit/soft_image.h"
#include "presentation/font_atlas.h"
#include "screens/battle_game.h"

namespace {

using namespace tsuzuri;

constexpr std::string_view kWords[] = {
    "HP,", "GUARD_TIME,", "CHG_MAX,", "CHG,", "ATK_POW,", "COMBO,", "CHR_L,", "CHR_R,", "POW,", "FINISH,",
    "ATK_MULTI,", "ATK_REDUCE,", "ATK_DELAY,", "ATK_SP,", "ATK_COL,", "SEQ,", "A,", "0,", "1,", "2,", "3,", "5,",
    "6,", "10,", "-7,", "99999,", "-2147483648,", "2147483647,", ",", "\n", "\n", ":FUZZ\n", ":VORDAN\n",
    "CHR_OFS,", "COMBO_POS,", "NAME,", "BG,", "ATK_ANIM,", "ATK_DAMAGE,", "ATK_DAMAGE_R,", "ATK_DAM_TIME,",
    "DAM_L_SE,", "DAM_R_SE,",
};

// The name plates' size on the duel's screen.
constexpr int kPlateWidth = 234;
constexpr int kPlateHeight = 60;
constexpr int kPortraitsWidth = 64;
constexpr int kPortraitsHeight = 48;

// The six buttons' centres.
constexpr int kButtonX[] = {500, 500, 500, 500, 500, 400};
constexpr int kButtonY[] = {570, 470, 360, 260, 100, 700};

bool HoldsNoPicture() {
    BattleGame& b = GetBattleGame();
    return b.background.image == -1 && b.portraits.image == -1 && b.playerPlate.image == -1 &&
           b.enemyPlate.image == -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        SetScriptMessagesQuiet(true);
        kit::SetBackBufferSize(64, 48);
        return true;
    }();
    (void)ready;
    ClearRecentScriptMessages();
    if (size < 2) return 0;
    GetModeWords() = ModeWords{};
    GetModeWords().sceneMode = kSceneScript;
    GetEngineRuntime() = EngineRuntime{};

    std::vector<std::string> lines = {":FUZZ"};
    std::string text;
    if ((data[0] & 0x80) != 0) {
        for (std::size_t i = 2; i < size; ++i) text += kWords[data[i] % std::size(kWords)];
    } else {
        text.assign(reinterpret_cast<const char*>(data + 2), size - 2);
    }
    AppendFuzzLines(text, lines, 400);
    BattleDefinition definition;
    if (!ReadBattleDefinition(lines, "fuzz", definition)) return 0;
    static const int plate = kit::CreateArgbSoftImage(kPlateWidth, kPlateHeight);
    for (const std::string* name : {&definition.playerName, &definition.enemyName}) {
        kit::FillSoftImageColor(plate, 0);
        DrawCenteredTaggedText(*name, 8, 25, plate, 0xFFFFFFFF);
    }
    StartBattleDuel(std::move(definition));
    BattleGame& b = GetBattleGame();
    b.portraits.image = kit::CreateArgbSoftImage(kPortraitsWidth, kPortraitsHeight);
    BuildBattlePortraits(false);

    const std::size_t frames = std::min<std::size_t>(size - 2, 300);
    for (std::size_t frame = 0; frame < frames && b.open; ++frame) {
        const std::uint8_t pick = data[2 + frame];
        GetEngineRuntime().catchUpSteps = data[1] % 4;
        GetModeWords().manpuWaitMode = 0;
        const int button = pick % 8;
        if (button < 6) {
            GetEngineRuntime().mouseX = kButtonX[button];
            GetEngineRuntime().mouseY = kButtonY[button];
            UpdateBattleGameHover();
            HandleBattleGameClick(1);
        } else {
            ReleaseBattleGameButton();
        }
        DrawBattleGame();
        ++GetEngineRuntime().frameCounter;
        if (b.attack < 0 || b.attack > kBattleAttackCount || b.chargeLevel < 0 || b.chargeLevel > kBattleAttackCount)
            std::abort();
    }
    if (b.open) CloseBattleGame();
    if (!HoldsNoPicture()) std::abort();
    return 0;
}
