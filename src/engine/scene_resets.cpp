#include "engine/scene_resets.h"

#include <algorithm>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/config_screen_entries.h"
#include "core/entries/interface_part_entries.h"
#include "core/entries/save_load_screen_entries.h"
#include "core/entries/seltree_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "core/sprite_layout.h"
#include "core/title_hooks.h"
#include "data/data_archive.h"
#include "engine/diagnostics.h"
#include "kit/soft_image.h"
#include "presentation/background_layer.h"
#include "presentation/click_maps.h"
#include "presentation/image_cache.h"
#include "presentation/interface_parts.h"
#include "presentation/manpu.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "presentation/text_choices.h"
#include "presentation/transitions.h"
#include "screens/battle_game.h"
#include "screens/staff_roll.h"
#include "screens/backlog.h"
#include "screens/system_menu.h"
#include "script/interpreter.h"
#include "screens/system_definitions.h"
#include "screens/gallery.h"
#include "script/variable_space.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {


constexpr int kRevealInstant = 255;
constexpr int kRevealDefault = 180;
constexpr int kTextSpeedSliderRegion = 81;
constexpr int kUserTextSpeed = 58;
constexpr int kUserInstantText = 61;
constexpr int kUserChoiceNames = 86;
constexpr int kAllLoopChannels = 255;
constexpr std::uint32_t kOpaque = 0xFF000000u;

// The built-in text colours, used when the configuration gives no first one.
constexpr std::array<std::uint32_t, es::kTextColorCount> kBuiltInTextColours = {
    0xFFFFFFFF, 0xFFC0C0C0, 0xFFFFFFFF, 0xFFFFFF00, 0xFFFFFFFF, 0xFFFFFF00, 0xFFFFFFFF, 0xFFFFFF00};

// The configuration cells copied into the text layout words 184 to 195.
constexpr std::array<int, 12> kTextLayoutCells = {kCellWindowX,     kCellWindowY,       kCellTextOffsetX,
                                                  kCellTextOffsetY, kCellTextAreaWidth, kCellTextAreaHeight,
                                                  kCellCharsPerLine, kCellLineCount,    kCellGlyphPitch,
                                                  kCellLinePitch,   45,                 46};

void CloseSystemScreen(ModeWords& modes) {
    switch (modes.systemScreenState) {
        case 1: modes.systemScreenState = 0; break;
        case 2: CloseTextBacklog(); break;
        case 3: CloseSceneBacklog(); break;
        case 4: GetConfigScreenEntries().closeConfigScreen(1); break;  // the changes are cancelled
        case 5: GetSaveLoadScreenEntries().closeSaveLoadScreen(); break;
        case 6: ResetTitleHook(); break;
        default: break;  // the panic picture waits for its click
    }
}

void CloseSceneMode(ModeWords& modes) {
    switch (modes.sceneMode) {
        case kSceneChoices: CloseChoiceMenu(); modes.sceneMode = kSceneScript; break;
        case kSceneClickMap: CloseClickMap(); modes.sceneMode = kSceneScript; break;
        case kSceneBattle: CloseBattleGame(); modes.sceneMode = kSceneScript; break;
        case kSceneGallery: CloseGallery(); modes.sceneMode = kSceneScript; break;
        // These set the scene mode themselves.
        case kSceneStaffRoll: CloseStaffRoll(); break;
        case kSceneScenarioTree: GetSeltreeEntries().closeSeltree(); break;
        default: break;
    }
}

}  // namespace


void ResetToScriptMode() {
    ModeWords& modes = GetModeWords();
    SceneNames& names = GetSceneNames();
    CloseSystemMenu();
    SetTextWindowMode(0);
    CloseSystemScreen(modes);

    ClearLargeBg();
    SetOverlay("", -1);  // the overlay's graph and name

    ClearManpu(-1);
    DeleteCharSprite(-1);
    modes.runOnCount = 0;
    DeleteObjectSlot(-1);
    SetFace("", 0);

    StopVoice();
    StopSeOneShot();
    PlayBackgroundVoice("");
    PlayBgmNumber(0);
    StopLoopSe(kAllLoopChannels);
    StopAllMultiSe();
    names.bgVoice.clear();

    GetOptionTable().cancelTarget = 0;
    SetEngineStateWord(es::kNegativeImage, 0);
    SetEngineStateWord(es::kColorTone, 0);
    SetEngineStateWord(es::kIgnoreClicks, 0);
    SetEngineStateWord(es::kTextWindowShown, 0);
    SetEngineStateWord(es::kTextWindowMode, -1);
    SetTextWindowMode(0);

    if (GetEngineStateWord(es::kGameMode) == 2) {
        CloseGallery();
        SetEngineStateWord(es::kGameMode, 0);
    }
    CloseSceneMode(modes);

    modes.scriptWaitState = kWaitNone;
    ClearMessage();
}

void ResetGameState() {
    ScriptVariables& vars = GetScriptVariables();
    const GameConfig& config = GetGameConfig();
    // The refresh rate is the display's, not the game's: it outlives the
    // clearing of bank S.
    const std::int32_t refreshRate = GetEngineStateWord(es::kRefreshRate);
    vars.bankV.fill(0);
    std::fill(vars.bankB.begin(), vars.bankB.begin() + kBankBPerGameCount, 0);
    vars.bankF.fill(0);
    vars.bankD.fill(0);
    vars.bankR.fill(0);
    vars.engineState.fill(0);
    vars.bankL.fill(0);
    SetEngineStateWord(es::kRefreshRate, refreshRate);

    GetSceneTitle().clear();
    SetEngineStateWord(es::kNamesChanged, GetEngineRuntime().namesDiffer);
    for (int i = 0; i < es::kAppendArchiveCount; ++i)
        SetEngineStateWord(es::kAppendArchivePresent + i, AppendArchivePresent[static_cast<std::size_t>(i)]);
    for (int i = 0; i < es::kTextColorCount; ++i)
        SetEngineStateWord(es::kTextColors + i,
                           static_cast<std::int32_t>(static_cast<std::uint32_t>(config.Cell(kCellTextColours + i)) | kOpaque));
    SetEngineStateWord(7, 0);
    ResetSpritePositions();
    if (static_cast<std::uint32_t>(GetEngineStateWord(es::kTextColors)) == kOpaque) {
        for (int i = 0; i < es::kTextColorCount; ++i)
            SetEngineStateWord(es::kTextColors + i, static_cast<std::int32_t>(kBuiltInTextColours[static_cast<std::size_t>(i)]));
    }
    for (std::size_t i = 0; i < kTextLayoutCells.size(); ++i)
        SetEngineStateWord(es::kTextWindowX + static_cast<int>(i), config.Cell(kTextLayoutCells[i]));
    // The player's names for the choices; a variable number of 0 means the
    // choice has none.
    for (int i = 0; i < kChoiceVariableCount; ++i) {
        int number = config.choiceVariableNumbers[static_cast<std::size_t>(i)];
        if (number != 0) WriteVariable(number, GetUserConfigurationWord(kUserChoiceNames + i));
    }
    UpdateRevealSpeed();
    ClearBacklog();
}

void UpdateRevealSpeed() {
    const GameConfig& config = GetGameConfig();
    if (config.regionRects[kTextSpeedSliderRegion].kind == 0) {
        GetRevealSpeed() = GetUserConfigurationWord(kUserInstantText) != 0 ? kRevealInstant : kRevealDefault;
        return;
    }
    const SystemLayout& layout = GetSystemLayout();
    SpeedTable table;
    table.count = layout.textSpeedCount;
    table.values = layout.textSpeedValues;
    GetRevealSpeed() = SpeedFromTable(table, GetUserConfigurationWord(kUserTextSpeed));
}

void ClearGraphicsMemory(int full) {
    LoadImageCached("", nullptr, nullptr);
    if (full == 1) {
        kit::DeleteAllSoftImages();
        LoadSystemImages();
        CreateDebugPanes();
        const std::string& mask = GetSceneNames().mask;
        if (!mask.empty()) LoadFadeMask(mask);
    }
    StopBackgroundVoices();
}

}  // namespace tsuzuri
