// The script commands that change what is drawn: background, sprites,
// picture objects, faces, overlays, masks, manga symbols, shakes,
// transitions, the picture scroll, the background animation and ANIM.
#include "presentation/picture_commands.h"

#include <array>
#include <cstdint>
#include <string>

#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/entries/staff_roll_entries.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "core/sprite_layout.h"
#include "kit/sjis.h"
#include "presentation/background_layer.h"
#include "presentation/composer.h"
#include "presentation/graphics_restore.h"
#include "presentation/manpu.h"
#include "presentation/message_window.h"
#include "presentation/movies.h"
#include "presentation/sprites.h"
#include "presentation/transitions.h"
#include "script/interpreter_commands.h"
#include "script/variable_space.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

constexpr int kFastEffectsSetting = 62;  // UserConfiguration word
constexpr int kNoTransitionEffect = 4;   // the next frame shows the change at once
constexpr int kEmptyArgument = 32767;    // what the compiler stores for an empty SET_SPR value

// Common exit with the mode word runOnCount set to 1. It is used by the slot commands, and by FACE
// and BGZOOM only when their effect or time is 0.
CommandExit RunOn() {
    GetModeWords().runOnCount = 1;
    return CommandExit::kCommon;
}

// Yield exit with yieldRequest set; BG with a time and ANIM end this way.
CommandExit YieldFrame() {
    GetModeWords().yieldRequest = 1;
    return CommandExit::kYield;
}

// A slot number from a script outside its table: the command is ignored.
bool SlotInRange(const char* command, int slot, int count, bool allowAll = false) {
    // The values 255 and -1 pass only where allowAll is set, which is for DEL_CHAR and OBJ_DEL.
    // Any other value outside 0 .. count - 1 is reported and the caller skips its action.
    if ((slot >= 0 && slot < count) || (allowAll && (slot == 255 || slot == -1))) return true;
    ReportScriptMessage(kScriptError, std::string(command) + kit::Sj(": 番号が範囲外なので無視した"));
    return false;
}

void HideSpeakerName() {
    GetModeWords().speakerNameShown = 0;
    GetSceneNames().speaker.clear();
}

CommandExit HandleBackground(CommandStep& step) {
    // Both operands are read first, so the staff roll path also consumes them.
    int time = ReadTimeOperand(step);
    std::string name = ReadStringOperand(step);
    // In the staff roll the name goes only to the staff roll background, and the command yields
    // without a transition.
    if (GetModeWords().sceneMode == kSceneStaffRoll) {
        GetStaffRollEntries().setStaffRollBackground(name);
        return CommandExit::kYield;
    }
    HideSpeakerName();
    // With fast effects on and skippable waits, any timed change becomes effect 4; time 0 stays
    // instant.
    if (time != 0 && GetUserConfigurationWord(kFastEffectsSetting) != 0 &&
        GetEngineStateWord(es::kWaitsNotSkippable) == 0)
        time = kNoTransitionEffect;
    // BG clears the sprites; BGKEEP keeps them.
    if (step.opcode == 16 && GetEngineStateWord(es::kSpriteCount) > 0) ClearSprites(0);
    SetBackground(name, time);
    StoreProgramCounter(step);
    // Time 0 continues at once; a timed change stores the counter and yields the frame.
    if (time == 0) return CommandExit::kCommon;
    return YieldFrame();
}

CommandExit HandleShowSprites(CommandStep& step) {
    GetLastSpriteLine() = GetScriptSlot(step.slot).currentLine;  // for the backlog
    int time = ReadTimeOperand(step);
    int count = ReadByteOperand(step);
    HideSpeakerName();
    // With too many names, the rest of the record stays unread, so the counter jumps to the
    // record's end.
    if (count > kSprLayoutMax) {
        ReportScriptMessage(kScriptError, kit::Sj("SPR: 立ち絵が多すぎるので無視した"));
        WorkingProgramCounter() = step.end;
        return CommandExit::kCommon;
    }
    auto& names = GetSceneNames().sprites;
    for (int j = 0; j < count; ++j) {
        std::int16_t index = ReadStringIndexOperand(step);
        // Index -1 clears that place's name and the name - keeps the previous one. Places past
        // count keep their names.
        if (index == -1) {
            names[static_cast<std::size_t>(j)].clear();
            continue;
        }
        std::string name(SlotString(GetScriptSlot(step.slot), index));
        if (name != "-") names[static_cast<std::size_t>(j)] = name;
    }
    SetEngineStateWord(es::kSpriteCount, count);
    ShowSprites(time);
    return CommandExit::kCommon;
}

CommandExit HandleClearSprites(CommandStep& step) {
    ClearSprites(ReadTimeOperand(step));
    return CommandExit::kCommon;
}

CommandExit HandleAnimateSprite(CommandStep& step) {
    int slot = ReadByteOperand(step);
    int time = ReadWordOperand(step);
    int x = ReadWordOperand(step);
    int y = ReadWordOperand(step);
    // All operands are read before the range check, so an ignored command has still consumed them.
    if (!SlotInRange("IN_SPR", slot, kSprLayoutMax)) return CommandExit::kCommon;
    StoreProgramCounter(step);
    // Opcodes 80, 81 and 82 become kinds 0, 1 and 2; the program counter is stored before the
    // yield.
    AnimateSprite(step.opcode - 80, slot, time, x, y);
    return CommandExit::kYield;
}

CommandExit HandleMoveSprite(CommandStep& step) {
    int slot = ReadByteOperand(step);
    int x = ReadWordOperand(step);
    int y = ReadWordOperand(step);
    ReadWordOperand(step);  // kept by the compiler, used by nothing
    // Positions use the whole sprite slot table, while IN_SPR, BRING and SET_SPR use only the
    // layout places.
    if (SlotInRange("POS_SPR", slot, kSpriteSlotCount)) MoveSpriteTo(slot, x, y);
    return RunOn();
}

CommandExit HandleChar(CommandStep& step) {
    int slot = ReadByteOperand(step);
    std::string name = ReadStringOperand(step);
    int x = ReadWordOperand(step);
    int y = ReadWordOperand(step);
    if (SlotInRange("CHAR", slot, kSpriteSlotCount)) PlaceCharSprite(slot, name, x, y);
    return RunOn();
}

CommandExit HandleDeleteChar(CommandStep& step) {
    int slot = ReadByteOperand(step);
    if (SlotInRange("DEL_CHAR", slot, kSpriteSlotCount, true)) DeleteCharSprite(slot);
    return RunOn();
}

CommandExit HandleTransSprite(CommandStep& step) {
    int slot = ReadByteOperand(step);
    int alpha = ReadByteOperand(step);
    if (SlotInRange("TRANS_SPR", slot, kSpriteSlotCount))
        GetSpriteSlots()[static_cast<std::size_t>(slot)].alpha = alpha;
    return RunOn();
}

CommandExit HandleZoomSprite(CommandStep& step) {
    int slot = ReadByteOperand(step);
    int zoom = ReadWordOperand(step);
    ReadWordOperand(step);  // kept by the compiler, used by nothing
    if (SlotInRange("ZOOM_SPR", slot, kSpriteSlotCount))
        GetSpriteSlots()[static_cast<std::size_t>(slot)].zoom = zoom;
    return RunOn();
}

CommandExit HandleBring(CommandStep& step) {
    ReadByteOperand(step);  // the speed, which nothing reads
    int count = ReadByteOperand(step);
    auto& slots = GetSpriteSlots();
    // Count 0 sets every layout place back to zoom 256, and no per-place bytes are read.
    if (count == 0) {
        for (int i = 0; i < kSprLayoutMax; ++i) slots[static_cast<std::size_t>(i)].zoom = 256;
        return CommandExit::kCommon;
    }
    // count - 1 is tested, so count runs from 1 to kSprLayoutMax. A bad count skips the unread
    // per-place bytes to the record's end.
    if (!SlotInRange("BRING", count - 1, kSprLayoutMax)) {
        WorkingProgramCounter() = step.end;
        return CommandExit::kCommon;
    }
    SetEngineStateWord(es::kBringCount, count);
    // One byte per place, in order. Example: a byte of 2 gives zoom 256 + 128 = 384.
    for (int i = 0; i < count; ++i) slots[static_cast<std::size_t>(i)].zoom = 256 + 64 * ReadByteOperand(step);
    return CommandExit::kCommon;
}

CommandExit HandleSetSprite(CommandStep& step) {
    int mode = ReadByteOperand(step);
    if (mode == 3) {
        ResetSpritePositions();
        return CommandExit::kCommon;
    }
    int count = ReadByteOperand(step);
    // A mode above 3 or a count outside the layout range leaves the values unread, so the counter
    // jumps to the record's end.
    if (mode > 3 || !SlotInRange("SET_SPR", count - 1, kSprLayoutMax)) {
        WorkingProgramCounter() = step.end;
        return CommandExit::kCommon;
    }
    // The layouts for each sprite count are stored one after another. With count 1 they start at
    // offset 0, count 2 at 1, count 3 at 3, count 4 at 6 and count 5 at 10, so count 3 writes X
    // words 3, 4 and 5.
    constexpr std::array<int, 6> kTriangle = {0, 0, 1, 3, 6, 10};
    // Mode 0 writes X positions, mode 1 Y positions, and mode 2 writes the initial alphas from
    // their first word whatever the count.
    int first = mode == 0   ? es::kSpriteLayoutX + kTriangle[static_cast<std::size_t>(count)]
                : mode == 1 ? es::kSpriteLayoutY + kTriangle[static_cast<std::size_t>(count)]
                            : es::kSpriteInitialAlpha;
    for (int i = 0; i < count; ++i) {
        int value = ReadWordOperand(step);
        // An empty argument leaves that word as it was.
        if (value != kEmptyArgument) SetEngineStateWord(first + i, value);
    }
    return CommandExit::kCommon;
}

CommandExit HandleObjectSet(CommandStep& step) {
    int slot = ReadByteOperand(step);
    // Object names are upper-cased before they are stored.
    std::string name = kit::UpperSjis(ReadStringOperand(step));
    int x = ReadWordOperand(step);
    int y = ReadWordOperand(step);
    ReadByteOperand(step);  // kept by the compiler, used by nothing
    if (SlotInRange("OBJ_SET", slot, kObjectSlotCount)) SetObjectSlot(slot, name, x, y);
    return RunOn();
}

CommandExit HandleObjectDelete(CommandStep& step) {
    int slot = ReadByteOperand(step);
    if (SlotInRange("OBJ_DEL", slot, kObjectSlotCount, true)) DeleteObjectSlot(slot);
    return RunOn();
}

CommandExit HandleObjectMove(CommandStep& step) {
    int kind = ReadByteOperand(step);
    int slot = ReadByteOperand(step);
    int time = ReadWordOperand(step);
    int x = ReadWordOperand(step);
    int y = ReadWordOperand(step);
    ReadWordOperand(step);  // kept by the compiler, used by nothing
    // Kinds above 2 are dropped without a report.
    if (kind <= 2 && SlotInRange("OBJ_MOV", slot, kObjectSlotCount)) AnimateObjectSlot(kind, slot, time, x, y);
    return CommandExit::kCommon;
}

CommandExit HandleObjectWords(CommandStep& step) {
    int count = ReadByteOperand(step);
    // count includes the slot operand: count 3 means slot k, then words 1 and 2.
    if (count < 1) {
        WorkingProgramCounter() = step.end;
        return CommandExit::kCommon;
    }
    int k = ReadVariableOrLiteral(ReadVariableOperand(step));
    if (!SlotInRange("OBJ", k, kObjectSlotCount) || count > es::kObjectSlotWords) {
        WorkingProgramCounter() = step.end;
        return CommandExit::kCommon;
    }
    // Word 0 of the slot is never written here. Example: k = 2 and count 3 write words 1 and 2 of
    // object slot 2.
    for (int i = 1; i < count; ++i)
        SetEngineStateWord(es::kObjectSlot + es::kObjectSlotWords * k + i,
                           ReadVariableOrLiteral(ReadVariableOperand(step)));
    return CommandExit::kCommon;
}

CommandExit HandleOpcode58(CommandStep& step) {
    int v = ReadByteOperand(step);
    // Values 0 and 1 also set runOnCount; 2 and 3 are only stored.
    if (v < 2) GetModeWords().runOnCount = 1;
    if (v > 3) {
        // Above 3, every object is deleted, all object words are zeroed and the stored value
        // becomes 0.
        DeleteObjectSlot(255);
        for (int i = 0; i < es::kObjectSlotCount * es::kObjectSlotWords; ++i)
            SetEngineStateWord(es::kObjectSlot + i, 0);
        SetEngineStateWord(es::kOpcode58Value, 0);
    } else {
        SetEngineStateWord(es::kOpcode58Value, v);
    }
    return CommandExit::kCommon;
}

CommandExit HandleFace(CommandStep& step) {
    int effect = ReadByteOperand(step);
    std::string name = ReadStringOperand(step);
    SetFace(name, effect);
    // Effect 0 takes the run-on exit; any other effect takes the common exit.
    if (effect == 0) return RunOn();
    return CommandExit::kCommon;
}

CommandExit HandleOverlay(CommandStep& step) {
    int time = ReadTimeOperand(step);
    SetOverlay(ReadStringOperand(step), time);
    return CommandExit::kCommon;
}

CommandExit HandleMask(CommandStep& step) {
    std::string name = ReadStringOperand(step);
    GetSceneNames().mask = name;
    LoadFadeMask(name);
    return CommandExit::kCommon;
}

CommandExit HandleMakeMask(CommandStep& step) {
    MakeTransitionMask(ReadByteOperand(step));
    return CommandExit::kCommon;
}

CommandExit HandleMaskFade(CommandStep& step) {
    int time = ReadWordOperand(step);
    std::string name = ReadStringOperand(step);
    // While skipping, the fade is dropped, but its operands are already read.
    if (GetSkipState().skipMode != 0) return CommandExit::kCommon;
    StartMaskFade(time, name);
    return CommandExit::kYield;
}

CommandExit HandleUpdate(CommandStep& step) {
    StartTransition(ReadTimeOperand(step));
    return CommandExit::kYield;
}

CommandExit HandleManpu(CommandStep& step) {
    std::string name = ReadStringOperand(step);
    int slot = ReadByteOperand(step);
    if (SlotInRange("MANPU", slot, kSceneManpuSlotCount)) LoadManpu(name, slot, 0);
    return CommandExit::kCommon;
}

CommandExit HandleShake(CommandStep& step) {
    int kind = ReadByteOperand(step);
    // Only the low byte of each word counts. An amplitude of 0 becomes 10 and a length of 0
    // becomes 80.
    int amplitude = ReadWordOperand(step) & 0xFF;
    int length = ReadWordOperand(step) & 0xFF;
    ShakeState& shake = GetShakeState();
    shake.type = kind + 1;
    shake.amplitude = amplitude == 0 ? 10 : amplitude;
    if (length == 0) length = 80;
    // Example: length 80 gives 8 steps, or 4 while skipping. A result of 0, such as 15 while
    // skipping, becomes 2 steps.
    length /= GetSkipState().skipMode != 0 ? 20 : 10;
    if (length == 0) length = 2;
    shake.stepsLeft = length;
    shake.initialSteps = length;
    GetModeWords().effectBusy = kEffectBlocking;
    return CommandExit::kCommon;
}

CommandExit HandleBgZoom(CommandStep& step) {
    int zoom = ReadWordOperand(step);
    int time = ReadWordOperand(step);
    int x = ReadWordOperand(step);
    int y = ReadWordOperand(step);
    SetBgZoom(zoom, time, x, y);
    // Time 0 takes the run-on exit.
    if (time == 0) return RunOn();
    return CommandExit::kCommon;
}

CommandExit HandleScroll(CommandStep& step) {
    std::string name = ReadStringOperand(step);
    int direction = ReadByteOperand(step);
    int speed = ReadByteOperand(step);
    ScrollImage(name, direction, speed);
    return CommandExit::kCommon;
}

CommandExit HandleBgAnimation(CommandStep& step) {
    std::string name = ReadStringOperand(step);
    int time = ReadTimeOperand(step);
    // The loop flag is for a movie background, which no command starts; a
    // picture sequence always starts over after its last frame.
    ReadByteOperand(step);
    StartBgAnimation(name);
    StartTransition(time);
    return CommandExit::kCommon;
}

CommandExit HandleMemoryClear(CommandStep&) {
    // Graphics memory is cleared before the graphics are rebuilt.
    GetDriverEntries().clearGraphicsMemory(0);
    RecreateGraphics(1);
    return CommandExit::kCommon;
}

// ANIM: a full-screen movie or picture sequence, by the movie type setting.
CommandExit HandleAnim(CommandStep& step) {
    std::string name = ReadStringOperand(step);
    StoreProgramCounter(step);
    StartAnim(name);
    return YieldFrame();
}

// Maps each opcode to its handler. BG and BGKEEP share one handler and tell themselves apart by
// opcode, and the three sprite moves share another that turns the opcode into a kind.
constexpr std::array kPictureCommands = {
    CommandRow{16, HandleBackground},     CommandRow{17, HandleBackground},
    CommandRow{18, HandleShowSprites},    CommandRow{19, HandleClearSprites},
    CommandRow{35, HandleShake},          CommandRow{43, HandleBring},
    CommandRow{46, HandleMask},           CommandRow{56, HandleOverlay},
    CommandRow{58, HandleOpcode58},       CommandRow{59, HandleObjectSet},
    CommandRow{60, HandleObjectDelete},   CommandRow{61, HandleObjectMove},
    CommandRow{65, HandleAnim},           CommandRow{68, HandleMakeMask},
    CommandRow{71, HandleFace},           CommandRow{73, HandleObjectWords},
    CommandRow{75, HandleScroll},         CommandRow{79, HandleUpdate},
    CommandRow{80, HandleAnimateSprite},  CommandRow{81, HandleAnimateSprite},
    CommandRow{82, HandleAnimateSprite},  CommandRow{85, HandleMoveSprite},
    CommandRow{86, HandleMaskFade},       CommandRow{87, HandleChar},
    CommandRow{88, HandleDeleteChar},     CommandRow{89, HandleMemoryClear},
    CommandRow{93, HandleTransSprite},    CommandRow{94, HandleZoomSprite},
    CommandRow{99, HandleBgZoom},         CommandRow{104, HandleSetSprite},
    CommandRow{105, HandleBgAnimation},   CommandRow{109, HandleManpu},
};

}  // namespace

// Adds every row of the table to the interpreter's dispatch.
void RegisterPictureCommands() { RegisterCommandRows(kPictureCommands); }

}  // namespace tsuzuri
