// Statements and the flag and state commands. The commands that reset the
// game (new game, title mode, game cleared) live with the driver's resets,
// SAVECTRL with the system menu and SEENFLAG with the gallery's table.
#include <algorithm>
#include <cstdint>

#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/entries/save_entries.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "kit/sjis.h"
#include "script/expressions.h"
#include "script/interpreter_commands.h"
#include "script/variable_space.h"

namespace tsuzuri {

namespace {

// Banks of FLAGSET and FLAGSET2.
enum FlagBank : int { kFlagBankE = 0, kFlagBankF = 1, kFlagBankV = 2, kFlagBankS = 3 };

// Element count of a bank code; any other code gives 0, which both FLAGSET handlers take as "write
// nothing". Bank S is sized by the engine-state word count.
int FlagBankSize(int bank) {
    switch (bank) {
    case kFlagBankE: return kBankECount;
    case kFlagBankF: return kBankFCount;
    case kFlagBankV: return kBankVCount;
    case kFlagBankS: return kEngineStateCount;
    default: return 0;
    }
}

// Bank E goes to the persistent flags and every other bank to the game flags; the handlers here
// call this only for E and F.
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

}  // namespace

// The expression's value is discarded, so only what its evaluation changes has any effect.
CommandExit HandleStatement(CommandStep& step) {
    EvaluateExpressionOperand(step, kStatement);
    return CommandExit::kCommon;
}

CommandExit HandleTitle(CommandStep& step) {
    GetSceneTitle() = ReadStringOperand(step);
    GetDriverEntries().clearGraphicsMemory(0);
    return CommandExit::kCommon;
}

// Writes three consecutive engine-state words from 400 + 20 * k; for k = 1 these are words 420,
// 421 and 422. The guard checks the highest of the three, so the command writes all three words or
// none.
CommandExit HandleStateTriple(CommandStep& step) {
    int k = ReadByteOperand(step);
    std::uint16_t first = ReadVariableOperand(step);
    std::uint16_t second = ReadVariableOperand(step);
    int base = 400 + 20 * k;
    if (base + 2 >= kEngineStateCount) {
        ReportOutsideBank("S");
        return CommandExit::kCommon;
    }
    // The first word becomes 1 only while it is 0; a nonzero value already there is kept.
    if (GetEngineStateWord(base) == 0) SetEngineStateWord(base, 1);
    SetEngineStateWord(base + 1, ReadVariableOrLiteral(first));
    SetEngineStateWord(base + 2, ReadVariableOrLiteral(second));
    return CommandExit::kCommon;
}

// Fills the inclusive range from..to with one value; both ends are unsigned 16-bit, so neither can
// be negative. The range is clipped at the bank's end and reported only when it is non-empty and
// reaches past that end; from 5 to 3 does nothing and reports nothing.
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
        // For banks V and S a zero value writes nothing, so FLAGSET cannot clear them, while for E
        // and F a zero value clears the bits. A value of 65535 is stored in V as -1.
        case kFlagBankV:
            if (value != 0) vars.bankV[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(value);
            break;
        case kFlagBankS:
            if (value != 0) vars.engineState[static_cast<std::size_t>(i)] = value;
            break;
        default: break;
        }
    }
    // System data is written for every bank E command, even one whose range was empty.
    if (bank == kFlagBankE) GetSaveEntries().writeSystemData();
    return CommandExit::kCommon;
}

// One 16-bit value follows for each of count indices from start. Each value is read before the
// checks, so all of them are consumed even when the bank or the index is rejected. Unlike FLAGSET,
// zero is written to V and S, and start may be negative.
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
    // One report covers every index that fell outside the bank.
    if (outside) ReportOutsideBank("FLAGSET2");
    if (bank == kFlagBankE) GetSaveEntries().writeSystemData();
    return CommandExit::kCommon;
}

// A nonzero mode sets and zero clears the line-read flags from..to inclusive, clamped to the flag
// range. From -3 to 2 is reported and changes flags 0 to 2. 64-bit bounds keep the loop counter
// from overflowing at the 32-bit limit.
CommandExit HandleReadFlag(CommandStep& step) {
    std::uint8_t mode = ReadByteOperand(step);
    std::int64_t from = ReadDwordOperand(step);
    std::int64_t to = ReadDwordOperand(step);
    if (to >= from && (from < 0 || to >= kLineReadFlagCount)) ReportOutsideBank("READFLAG");
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i <= std::min<std::int64_t>(to, kLineReadFlagCount - 1); ++i) {
        if (mode != 0) SetLineReadFlag(static_cast<int>(i)); else ClearLineReadFlag(static_cast<int>(i));
    }
    // Written even when the range was empty.
    GetSaveEntries().writeSystemData();
    return CommandExit::kCommon;
}

// The name stays until HandleEnd clears it on a script's end.
CommandExit HandleSaveThumbnail(CommandStep& step) {
    GetSceneNames().saveThumbnail = ReadStringOperand(step);
    return CommandExit::kCommon;
}

}  // namespace tsuzuri
