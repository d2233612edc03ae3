// Statements, the flag and state commands, and the commands that change the
// game's mode (title, new game, game cleared).
#include <algorithm>
#include <cstdint>

#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/entries/gallery_definition_entries.h"
#include "core/entries/image_cache_entries.h"
#include "core/entries/interface_part_entries.h"
#include "core/entries/layer_entries.h"
#include "core/entries/save_entries.h"
#include "core/entries/save_load_screen_entries.h"
#include "core/entries/sound_entries.h"
#include "core/entries/system_menu_entries.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "kit/sjis.h"
#include "script/expressions.h"
#include "script/interpreter_commands.h"
#include "script/variable_space.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// Banks of FLAGSET and FLAGSET2.
enum FlagBank : int { kFlagBankE = 0, kFlagBankF = 1, kFlagBankV = 2, kFlagBankS = 3 };

int FlagBankSize(int bank) {
    switch (bank) {
    case kFlagBankE: return kBankECount;
    case kFlagBankF: return kBankFCount;
    case kFlagBankV: return kBankVCount;
    case kFlagBankS: return kEngineStateCount;
    default: return 0;
    }
}

void SetBankBit(int bank, int i, bool set) {
    if (bank == kFlagBankE) {
        if (set) SetPersistentFlag(i); else ClearPersistentFlag(i);
    } else {
        if (set) SetGameFlag(i); else ClearGameFlag(i);
    }
}

void ReportOutsideBank(const char* command) {
    ReportScriptMessage(kScriptError, std::string(command) + kit::Sj(": 範囲外の番号は無視した"));
}

void StopSkipping() {
    GetSkipState().skipMode = 0;
    SetEngineStateWord(es::kSkipMirror, 0);
    SetEngineStateWord(es::kTextWindowShown, 0);
}

// What each TITLEMODE value does, in the order the steps run.
struct TitleModeRow {
    bool resetGame;
    bool checkSaves;
    bool textWindowModeOff;
    std::int32_t gameMode;
    std::int32_t saveLockLevel;
    bool musicOff;
    bool soundsAndOverlayOff;
    bool updateMenu;
};

constexpr TitleModeRow kTitleModes[] = {
    {true, false, false, 1, 0, false, false, true},   // 0: into the game
    {true, true, true, 0, 1, false, true, true},      // 1: the title screen
    {false, false, false, 0, 1, false, false, false}, // 2: title words only
    {true, false, false, 0, 3, true, true, true},     // 3: a locked title
};

}  // namespace

CommandExit HandleStatement(CommandStep& step) {
    EvaluateExpressionOperand(step, kStatement);
    return CommandExit::kCommon;
}

CommandExit HandleTitle(CommandStep& step) {
    GetSceneTitle() = ReadStringOperand(step);
    GetDriverEntries().clearGraphicsMemory(0);
    return CommandExit::kCommon;
}

CommandExit HandleSaveCtrl(CommandStep& step) {
    std::uint8_t level = ReadByteOperand(step);
    GetModeWords().windowMenuEnabled = 1;
    SetEngineStateWord(es::kSaveLockLevel, level);
    GetSystemMenuEntries().updateWindowMenuEnable(0);
    return CommandExit::kCommon;
}

CommandExit HandleGameInit(CommandStep& step) {
    GetDriverEntries().resetGameState();
    GetSaveLoadScreenEntries().checkAnySaveExists();
    return CommandExit::kCommon;
}

CommandExit HandleTitleMode(CommandStep& step) {
    std::uint8_t mode = ReadByteOperand(step);
    GetModeWords().titleModeFlags = mode;
    if (mode >= std::size(kTitleModes)) return CommandExit::kCommon;
    const TitleModeRow& row = kTitleModes[mode];
    if (row.resetGame) GetDriverEntries().resetGameState();
    if (row.checkSaves) GetSaveLoadScreenEntries().checkAnySaveExists();
    if (row.textWindowModeOff) GetInterfacePartEntries().setTextWindowMode(0);
    SetEngineStateWord(es::kGameMode, row.gameMode);
    StopSkipping();
    SetEngineStateWord(es::kSaveLockLevel, row.saveLockLevel);
    if (row.musicOff) GetSoundEntries().playBgmNumber(0);
    if (row.soundsAndOverlayOff) {
        GetSoundEntries().stopLoopSe(255);
        GetSoundEntries().fadeStopSeOneShot();
        GetLayerEntries().setOverlay("OFF", 0);
    }
    if (row.updateMenu) GetSystemMenuEntries().updateWindowMenuEnable(0);
    return CommandExit::kCommon;
}

CommandExit HandleStateTriple(CommandStep& step) {
    int k = ReadByteOperand(step);
    std::uint16_t first = ReadVariableOperand(step);
    std::uint16_t second = ReadVariableOperand(step);
    int base = 400 + 20 * k;
    if (base + 2 >= kEngineStateCount) {
        ReportOutsideBank("S");
        return CommandExit::kCommon;
    }
    if (GetEngineStateWord(base) == 0) SetEngineStateWord(base, 1);
    SetEngineStateWord(base + 1, ReadVariableOrLiteral(first));
    SetEngineStateWord(base + 2, ReadVariableOrLiteral(second));
    return CommandExit::kCommon;
}

CommandExit HandleFlagSet(CommandStep& step) {
    int bank = ReadByteOperand(step);
    int from = ReadUnsignedWordOperand(step);
    int to = ReadUnsignedWordOperand(step);
    std::uint16_t value = ReadUnsignedWordOperand(step);
    int size = FlagBankSize(bank);
    if (size == 0) return CommandExit::kCommon;
    if (to >= size && to >= from) ReportOutsideBank("FLAGSET");
    ScriptVariables& vars = GetScriptVariables();
    for (int i = from; i <= std::min(to, size - 1); ++i) {
        switch (bank) {
        case kFlagBankE:
        case kFlagBankF: SetBankBit(bank, i, value != 0); break;
        case kFlagBankV:
            if (value != 0) vars.bankV[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(value);
            break;
        case kFlagBankS:
            if (value != 0) vars.engineState[static_cast<std::size_t>(i)] = value;
            break;
        default: break;
        }
    }
    if (bank == kFlagBankE) GetSaveEntries().writeSystemData();
    return CommandExit::kCommon;
}

CommandExit HandleFlagSet2(CommandStep& step) {
    int bank = ReadByteOperand(step);
    int count = ReadByteOperand(step);
    int start = ReadWordOperand(step);
    int size = FlagBankSize(bank);
    bool outside = false;
    ScriptVariables& vars = GetScriptVariables();
    for (int k = 0; k < count; ++k) {
        std::int16_t value = ReadWordOperand(step);
        int i = start + k;
        if (size == 0) continue;
        if (i < 0 || i >= size) {
            outside = true;
            continue;
        }
        switch (bank) {
        case kFlagBankE:
        case kFlagBankF: SetBankBit(bank, i, value != 0); break;
        case kFlagBankV: vars.bankV[static_cast<std::size_t>(i)] = value; break;
        case kFlagBankS: vars.engineState[static_cast<std::size_t>(i)] = value; break;
        default: break;
        }
    }
    if (outside) ReportOutsideBank("FLAGSET2");
    if (bank == kFlagBankE) GetSaveEntries().writeSystemData();
    return CommandExit::kCommon;
}

CommandExit HandleReadFlag(CommandStep& step) {
    std::uint8_t mode = ReadByteOperand(step);
    std::int64_t from = ReadDwordOperand(step);
    std::int64_t to = ReadDwordOperand(step);
    if (to >= from && (from < 0 || to >= kLineReadFlagCount)) ReportOutsideBank("READFLAG");
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i <= std::min<std::int64_t>(to, kLineReadFlagCount - 1); ++i) {
        if (mode != 0) SetLineReadFlag(static_cast<int>(i)); else ClearLineReadFlag(static_cast<int>(i));
    }
    GetSaveEntries().writeSystemData();
    return CommandExit::kCommon;
}

CommandExit HandleSeenFlag(CommandStep& step) {
    std::uint8_t mode = ReadByteOperand(step);
    std::string first = ReadStringOperand(step);
    std::string last = ReadStringOperand(step);
    int j = GetGalleryDefinitionEntries().findGalleryPicture(first);
    int k = GetGalleryDefinitionEntries().findGalleryPicture(last);
    if (j < 0 || k < 0 || k < j) return CommandExit::kCommon;
    for (int i = j; i <= std::min(k, kPictureSeenFlagCount - 1); ++i) {
        if (mode != 0) SetPictureSeenFlag(i); else ClearPictureSeenFlag(i);
    }
    GetSaveEntries().writeSystemData();
    return CommandExit::kCommon;
}

CommandExit HandleSaveThumbnail(CommandStep& step) {
    GetSceneNames().saveThumbnail = ReadStringOperand(step);
    return CommandExit::kCommon;
}

CommandExit HandleGameClear(CommandStep& step) {
    SetPersistentFlag(999);
    GetSaveEntries().writeSaveFile(0);
    GetDriverEntries().resetToScriptMode();
    GetDriverEntries().clearGraphicsMemory(0);
    StoreProgramCounter(step);
    GetImageCacheEntries().recreateGraphics(1);
    return CommandExit::kYield;
}

}  // namespace tsuzuri
