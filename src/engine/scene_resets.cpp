/*
 * Returns the running game to its plain script scene, clears the variables for a new game and
 * empties the graphics memory, then registers three script commands that chain these steps.
 * ResetToScriptMode tears down menus, system screens, extra scene modes, layers and sounds;
 * ResetGameState clears the variable banks and loads the configuration's start values again;
 * ClearGraphicsMemory empties the image cache. The command handlers call these in fixed orders,
 * driven for TITLEMODE by a table of per-mode steps. All of them work on shared state: the mode
 * words, the engine state words and the script variable banks.
 */
#include "engine/scene_resets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/presentation_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "core/sprite_layout.h"
#include "core/title_hooks.h"
#include "data/data_archive.h"
#include "engine/diagnostics.h"
#include "kit/soft_image.h"
#include "presentation/background_layer.h"
#include "presentation/click_maps.h"
#include "presentation/graphics_restore.h"
#include "presentation/image_cache.h"
#include "presentation/interface_parts.h"
#include "presentation/manpu.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "presentation/text_choices.h"
#include "presentation/transitions.h"
#include "screens/battle_game.h"
#include "screens/seltree.h"
#include "screens/staff_roll.h"
#include "screens/backlog.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/system_menu.h"
#include "script/interpreter.h"
#include "script/interpreter_commands.h"
#include "script/interpreter_step.h"
#include "screens/system_definitions.h"
#include "screens/gallery.h"
#include "script/variable_space.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {


// The first user configuration word that holds a choice name; choice i reads word 86 + i.
constexpr int kUserChoiceNames = 86;
constexpr int kAllLoopChannels = 255;
// ORed into every configured text colour so the alpha byte is full. A first colour configured as 0
// becomes exactly this value, and ResetGameState treats that as "no colour given".
constexpr std::uint32_t kOpaque = 0xFF000000u;

// The built-in text colours, used when the configuration gives no first one.
constexpr std::array<std::uint32_t, es::kTextColorCount> kBuiltInTextColours = {
    0xFFFFFFFF, 0xFFC0C0C0, 0xFFFFFFFF, 0xFFFFFF00, 0xFFFFFFFF, 0xFFFFFF00, 0xFFFFFFFF, 0xFFFFFF00};

// The configuration cells copied into the text layout words 184 to 195.
constexpr std::array<int, 12> kTextLayoutCells = {kCellWindowX,     kCellWindowY,       kCellTextOffsetX,
                                                  kCellTextOffsetY, kCellTextAreaWidth, kCellTextAreaHeight,
                                                  kCellCharsPerLine, kCellLineCount,    kCellGlyphPitch,
                                                  kCellLinePitch,   45,                 46};

// Only state 1 is cleared here; for states 2 to 6 the word is left to the close call that the case
// makes.
void CloseSystemScreen(ModeWords& modes) {
    switch (modes.systemScreenState) {
        case 1: modes.systemScreenState = 0; break;
        case 2: CloseTextBacklog(); break;
        case 3: CloseSceneBacklog(); break;
        case 4: CloseConfigScreen(1); break;  // the changes are cancelled
        case 5: CloseSaveLoadScreen(); break;
        case 6: ResetTitleHook(); break;
        default: break;  // the panic picture waits for its click
    }
}

// A scene mode with no case here, the script scene included, stays as it is.
void CloseSceneMode(ModeWords& modes) {
    switch (modes.sceneMode) {
        case kSceneChoices: CloseChoiceMenu(); modes.sceneMode = kSceneScript; break;
        case kSceneClickMap: CloseClickMap(); modes.sceneMode = kSceneScript; break;
        case kSceneBattle: CloseBattleGame(); modes.sceneMode = kSceneScript; break;
        case kSceneGallery: CloseGallery(); modes.sceneMode = kSceneScript; break;
        // These set the scene mode themselves.
        case kSceneStaffRoll: CloseStaffRoll(); break;
        case kSceneScenarioTree: CloseSeltree(); break;
        default: break;
    }
}

}  // namespace


// The system menu and the text window are closed before the system screen, so the screen closes
// with nothing drawn over it. The script position is not touched.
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
    // With the mode word forced to -1 first, the call below starts from a mode that is not 0.
    SetEngineStateWord(es::kTextWindowMode, -1);
    SetTextWindowMode(0);

    // Game mode 2 is closed through the gallery even when the scene mode is not kSceneGallery.
    if (GetEngineStateWord(es::kGameMode) == 2) {
        CloseGallery();
        SetEngineStateWord(es::kGameMode, 0);
    }
    CloseSceneMode(modes);

    // The wait state and the message are cleared last, once every scene that could set them has
    // been closed.
    modes.scriptWaitState = kWaitNone;
    ClearMessage();
}

void ResetGameState() {
    ScriptVariables& vars = GetScriptVariables();
    const GameConfig& config = GetGameConfig();
    // The refresh rate is the display's, not the game's: it outlives the
    // clearing of bank S.
    const std::int32_t refreshRate = GetEngineStateWord(es::kRefreshRate);
    // Each bank is cleared whole, except bank B.
    vars.bankV.fill(0);
    // Only the per-game part of bank B is cleared; the bytes from kBankBPerGameCount on hold the
    // persistent values and keep them.
    std::fill(vars.bankB.begin(), vars.bankB.begin() + kBankBPerGameCount, 0);
    vars.bankF.fill(0);
    vars.bankD.fill(0);
    vars.bankR.fill(0);
    vars.engineState.fill(0);
    vars.bankL.fill(0);
    SetEngineStateWord(es::kRefreshRate, refreshRate);

    GetSceneTitle().clear();
    // The new game starts with the words the runtime knows about the archives: whether the names
    // differ, and which append archives are present.
    SetEngineStateWord(es::kNamesChanged, GetEngineRuntime().namesDiffer);
    for (int i = 0; i < es::kAppendArchiveCount; ++i)
        SetEngineStateWord(es::kAppendArchivePresent + i, AppendArchivePresent[static_cast<std::size_t>(i)]);
    // Each of the configured text colours is made opaque before it is stored.
    for (int i = 0; i < es::kTextColorCount; ++i)
        SetEngineStateWord(es::kTextColors + i,
                           static_cast<std::int32_t>(static_cast<std::uint32_t>(config.Cell(kCellTextColours + i)) | kOpaque));
    SetEngineStateWord(7, 0);
    ResetSpritePositions();
    // Only the first colour is checked. A configured first colour of 0x00000000 (or an opaque
    // black 0xFF000000) reads back as 0xFF000000, and then all eight colours are replaced by the
    // built-in ones.
    if (static_cast<std::uint32_t>(GetEngineStateWord(es::kTextColors)) == kOpaque) {
        for (int i = 0; i < es::kTextColorCount; ++i)
            SetEngineStateWord(es::kTextColors + i, static_cast<std::int32_t>(kBuiltInTextColours[static_cast<std::size_t>(i)]));
    }
    // The twelve cells in kTextLayoutCells fill the words from kTextWindowX on, in the table's
    // order.
    for (std::size_t i = 0; i < kTextLayoutCells.size(); ++i)
        SetEngineStateWord(es::kTextWindowX + static_cast<int>(i), config.Cell(kTextLayoutCells[i]));
    // The player's names for the choices; a variable number of 0 means the
    // choice has none.
    for (int i = 0; i < kChoiceVariableCount; ++i) {
        // For example, a configured number 120 for choice 0 copies user word 86 into variable 120.
        int number = config.choiceVariableNumbers[static_cast<std::size_t>(i)];
        if (number != 0) WriteVariable(number, GetUserConfigurationWord(kUserChoiceNames + i));
    }
    UpdateRevealSpeed();
    ClearBacklog();
    ForgetReportedProblems();
}

// full 1 is the only value that rebuilds anything; 0 or any other value only empties the cache and
// stops the background voices.
void ClearGraphicsMemory(int full) {
    LoadImageCached("", nullptr, nullptr);
    if (full == 1) {
        kit::DeleteAllSoftImages();
        LoadSystemImages();
        CreateDebugPanes();
        const std::string& mask = GetSceneNames().mask;
        // The fade mask is loaded again only when a mask name is recorded.
        if (!mask.empty()) LoadFadeMask(mask);
    }
    StopBackgroundVoices();
}

namespace {

// The skip mode and its mirror word in the engine state are cleared together, so the script never
// reads a skip that has already stopped.
void StopSkipping() {
    GetSkipState().skipMode = 0;
    SetEngineStateWord(es::kSkipMirror, 0);
    SetEngineStateWord(es::kTextWindowShown, 0);
}

// What each TITLEMODE value does, in the order the steps run.
struct TitleModeRow {
    // HandleTitleMode applies these fields in their declared order. gameMode and saveLockLevel are
    // written for every known mode; the other fields switch their step on or off.
    bool resetGame;
    bool checkSaves;
    bool textWindowModeOff;
    std::int32_t gameMode;
    std::int32_t saveLockLevel;
    bool musicOff;
    bool soundsAndOverlayOff;
    bool updateMenu;
};

// Indexed by the TITLEMODE byte. Mode 1, for example, resets the game, checks the saves, sets text
// window mode 0, game mode 0 and lock level 1, stops the loop sounds and the overlay, and updates
// the menu. Mode 2 only sets game mode 0 and lock level 1 and stops skipping.
constexpr TitleModeRow kTitleModes[] = {
    {true, false, false, 1, 0, false, false, true},   // 0: into the game
    {true, true, true, 0, 1, false, true, true},      // 1: the title screen
    {false, false, false, 0, 1, false, false, false}, // 2: title words only
    {true, false, false, 0, 3, true, true, true},     // 3: a locked title
};

// GAMEINIT: a new game's variables; the title's load item follows the saves.
CommandExit HandleGameInit(CommandStep& step) {
    // The check runs after the reset, so the save state it finds is not cleared again.
    ResetGameState();
    CheckAnySaveExists();
    return CommandExit::kCommon;
}

// TITLEMODE mode: the flags always take the value; a known mode also runs
// its row's steps. An unknown one changes nothing else.
CommandExit HandleTitleMode(CommandStep& step) {
    std::uint8_t mode = ReadByteOperand(step);
    GetModeWords().titleModeFlags = mode;
    // Any byte from 4 on only sets the flags.
    if (mode >= std::size(kTitleModes)) return CommandExit::kCommon;
    const TitleModeRow& row = kTitleModes[mode];
    if (row.resetGame) ResetGameState();
    if (row.checkSaves) CheckAnySaveExists();
    if (row.textWindowModeOff) SetTextWindowMode(0);
    SetEngineStateWord(es::kGameMode, row.gameMode);
    // Skipping stops for every known mode, between the game mode word and the lock level.
    StopSkipping();
    SetEngineStateWord(es::kSaveLockLevel, row.saveLockLevel);
    if (row.musicOff) PlayBgmNumber(0);
    if (row.soundsAndOverlayOff) {
        StopLoopSe(kAllLoopChannels);
        FadeStopSeOneShot();
        SetOverlay("OFF", 0);
    }
    if (row.updateMenu) UpdateWindowMenuEnable(0);
    return CommandExit::kCommon;
}

// GAMECLR: the cleared flag is kept in the system data at once, then the
// game starts afresh from the next record with every picture rebuilt.
CommandExit HandleGameClear(CommandStep& step) {
    // The cleared flag is set and written to the system data before any reset, so it survives
    // whatever the reset steps do.
    SetPersistentFlag(999);
    WriteSaveFile(0);
    // Scene teardown first, then a partial cache clear, since RecreateGraphics(1) below rebuilds
    // the pictures. The program counter is stored before the yield so the interpreter picks the
    // next record up from there.
    ResetToScriptMode();
    ClearGraphicsMemory(0);
    StoreProgramCounter(step);
    RecreateGraphics(1);
    return CommandExit::kYield;
}

}  // namespace

// Each row pairs a command number with its handler: 40 with GAMEINIT, 49 with GAMECLR and 115 with
// TITLEMODE.
void RegisterSceneResetCommands() {
    static constexpr std::array kCommands = {
        CommandRow{40, HandleGameInit},
        CommandRow{49, HandleGameClear},
        CommandRow{115, HandleTitleMode},
    };
    RegisterCommandRows(kCommands);
}

}  // namespace tsuzuri
