/*
 * Maps one variable-number space onto the script banks. Ascending base constants split it into the
 * V, B, F, E, D, R, S (engine state), L and G (user configuration) ranges, with literals and
 * random draws above kLiteralBase. ReadBankVariable is the shared lookup for both read entry
 * points, which differ only past the banks. WriteVariable walks the same ranges with a rule for
 * each bank. Flag sets are byte arrays, bit n at byte n/8, bit n%8. MarkCurrentLineRead joins the
 * line-read flags with skip state and keeps g_previousLineRead across calls.
 */
#include "script/variable_space.h"

#include <optional>

#include "core/crt_random.h"
#include "core/engine_state.h"
#include "core/entries/presentation_entries.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "kit/sjis.h"
#include "script/compiled_script.h"
#include "script/script_slot.h"

namespace tsuzuri {

namespace {

// UserConfiguration words read here: the read-text colour switch and the
// skip style (0 stop at unread text, 1 resume on read text, 2 skip all).
constexpr int kReadTextColorSetting = 54;
constexpr int kSkipStyleSetting = 65;

// The value word 809 had after the previous marking, so the quick buttons
// are refreshed only when read and unread lines alternate.
std::int32_t g_previousLineRead = 0;

// n = 13 is bit 5 of byte 1. An n outside 0 to count-1 reads false, so callers need no range check
// of their own; count, not N, is the bound.
template <std::size_t N>
bool TestBit(const std::array<std::uint8_t, N>& bits, int n, int count) {
    if (n < 0 || n >= count) return false;
    return (bits[static_cast<std::size_t>(n) / 8] >> (n % 8)) & 1;
}

template <std::size_t N>
void PutBit(std::array<std::uint8_t, N>& bits, int n, int count, bool on) {
    // An out-of-range n writes nothing, matching TestBit's false.
    if (n < 0 || n >= count) return;
    auto mask = static_cast<std::uint8_t>(1u << (n % 8));
    std::uint8_t& byte = bits[static_cast<std::size_t>(n) / 8];
    byte = on ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

void ReportRangeError() { ReportScriptMessage(kScriptError, kit::Sj("変数範囲外エラー")); }

// The value of a bank variable, or nothing when number lies in no bank.
std::optional<std::int32_t> ReadBankVariable(int n) {
    // Each test compares against the next bank's base, so the bases must ascend and each bank's
    // array must hold the whole gap to the next base. The E range reads persistentFlagBits, the
    // same bits as TestPersistentFlag.
    const ScriptVariables& v = GetScriptVariables();
    auto at = [](int i) { return static_cast<std::size_t>(i); };
    if (n < 0) return std::nullopt;
    if (n < kVariableBaseB) return v.bankV[at(n)];
    if (n < kVariableBaseF) return v.bankB[at(n - kVariableBaseB)];
    if (n < kVariableBaseE) return TestBit(v.bankF, n - kVariableBaseF, kBankFCount) ? 1 : 0;
    if (n < kVariableBaseD) return TestBit(v.persistentFlagBits, n - kVariableBaseE, kBankECount) ? 1 : 0;
    if (n < kVariableBaseR) return v.bankD[at(n - kVariableBaseD)];
    if (n < kVariableBaseS) return v.bankR[at(n - kVariableBaseR)];
    if (n < kVariableBaseL) return v.engineState[at(n - kVariableBaseS)];
    if (n < kVariableBaseG) return v.bankL[at(n - kVariableBaseL)];
    if (n < kLiteralBase) return v.userConfiguration[at(n - kVariableBaseG)];
    return std::nullopt;
}

}  // namespace

std::int32_t ReadVariableOrLiteral(int number) {
    // A bank hit wins first, so kNoVariable must lie outside every bank to read -1. A literal
    // reads number - kLiteralBase, so 55107 gives 7.
    if (auto value = ReadBankVariable(number)) return *value;
    if (number == kNoVariable) return -1;
    if (number >= kLiteralBase && number < kLiteralEnd) return number - kLiteralBase;
    ReportRangeError();
    return 0;
}

std::int32_t ReadVariableOrRandom(int number) {
    if (auto value = ReadBankVariable(number)) return *value;
    // A random number below 0 cannot be drawn; it reads 0 rather than
    // dividing by zero.
    if (number == kLiteralBase) return 0;
    // 55106 gives CrtRandom() % 6, that is 0 to 5. Each such read draws once and advances the
    // shared generator.
    if (number > kLiteralBase && number <= kRandomLast) return CrtRandom() % (number - kLiteralBase);
    ReportRangeError();
    return 0;
}

int WriteVariable(int number, std::int32_t value) {
    ScriptVariables& v = GetScriptVariables();
    auto at = [](int i) { return static_cast<std::size_t>(i); };
    int n = number;
    // This refusal comes before any bank test, so literal and random numbers are never written.
    if (n < 0 || n >= kLiteralBase) {
        ReportRangeError();
        return 1;
    }
    if (n < kVariableBaseB) {
        // Narrowing through uint16 keeps the low 16 bits: 70000 stores 4464, and 40000 stores
        // -25536.
        v.bankV[at(n)] = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    } else if (n < kVariableBaseF) {
        // Bank B is read-only to scripts.
    } else if (n < kVariableBaseE) {
        PutBit(v.bankF, n - kVariableBaseF, kBankFCount, value != 0);
    } else if (n < kVariableBaseD) {
        // Scripts can only set persistent flags, never clear them.
        if (value != 0) PutBit(v.persistentFlagBits, n - kVariableBaseE, kBankECount, true);
    } else if (n < kVariableBaseR) {
        v.bankD[at(n - kVariableBaseD)] = value;
    } else if (n < kVariableBaseS) {
        v.bankR[at(n - kVariableBaseR)] = value;
    } else if (n < kVariableBaseL) {
        // S writes go straight into the engine state words, including those that
        // MarkCurrentLineRead reads and writes.
        v.engineState[at(n - kVariableBaseS)] = value;
    } else if (n < kVariableBaseG) {
        v.bankL[at(n - kVariableBaseL)] = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    } else {
        v.userConfiguration[at(n - kVariableBaseG)] = value;
    }
    return 0;
}

// These helpers take a bit number within their own set, not a variable number. They rely on PutBit
// and TestBit to refuse bits outside it.
void SetPersistentFlag(int n) { PutBit(GetScriptVariables().persistentFlagBits, n, kBankECount, true); }
void ClearPersistentFlag(int n) { PutBit(GetScriptVariables().persistentFlagBits, n, kBankECount, false); }
int TestPersistentFlag(int n) { return TestBit(GetScriptVariables().persistentFlagBits, n, kBankECount) ? 1 : 0; }
void SetGameFlag(int n) { PutBit(GetScriptVariables().bankF, n, kBankFCount, true); }
void ClearGameFlag(int n) { PutBit(GetScriptVariables().bankF, n, kBankFCount, false); }
void SetPictureSeenFlag(int n) { PutBit(GetScriptVariables().pictureSeenFlags, n, kPictureSeenFlagCount, true); }
void ClearPictureSeenFlag(int n) { PutBit(GetScriptVariables().pictureSeenFlags, n, kPictureSeenFlagCount, false); }
int TestPictureSeenFlag(int n) {
    return TestBit(GetScriptVariables().pictureSeenFlags, n, kPictureSeenFlagCount) ? 1 : 0;
}
void SetLineReadFlag(int n) { PutBit(GetScriptVariables().lineReadFlags, n, kLineReadFlagCount, true); }
void ClearLineReadFlag(int n) { PutBit(GetScriptVariables().lineReadFlags, n, kLineReadFlagCount, false); }
int TestLineReadFlag(int n) { return TestBit(GetScriptVariables().lineReadFlags, n, kLineReadFlagCount) ? 1 : 0; }

std::int32_t MarkCurrentLineRead(int slot) {
    namespace es = engine_state;
    ScriptVariables& v = GetScriptVariables();
    SkipState& skip = GetSkipState();
    std::int32_t* words = v.engineState.data();
    std::int32_t colour = words[es::kTextColorUnread];
    bool readColour = v.userConfiguration[kReadTextColorSetting] != 0;
    // The line's flag index is the slot's current line plus scriptLineBase, widened to 64 bits so
    // the sum cannot overflow. bit stays -1 when the index falls outside the flag set.
    std::int64_t line = static_cast<std::int64_t>(GetScriptSlot(slot).currentLine) + v.scriptLineBase;
    bool lineTracked = line >= 0 && line < kLineReadFlagCount;
    int bit = lineTracked ? static_cast<int>(line) : -1;

    // While ctrlSkip is on, the line counts as unread for skipping, and no quick-button refresh
    // happens. Its flag is still set on the first visit, and a line already read still gets the
    // read colour.
    if (skip.ctrlSkip != 0) {
        words[es::kCurrentLineRead] = 0;
        g_previousLineRead = 0;
        if (!lineTracked) return colour;
        if (TestLineReadFlag(bit)) return readColour ? words[es::kTextColorRead] : colour;
        SetLineReadFlag(bit);
        return colour;
    }
    // A negative base marks the line as read without touching any flag or the skip words.
    if (v.scriptLineBase < 0) {
        words[es::kCurrentLineRead] = 1;
        g_previousLineRead = 1;
        return colour;
    }
    // A line beyond the flag set (a damaged archive base or line) is left
    // alone: no flag to read, none to set, skipping unchanged.
    if (!lineTracked) return colour;

    // On a read line, style 1 restores skipMode from skipRequest and mirrors it into kSkipMirror.
    // On an unread line, styles 0 and 1 stop skipping while style 2 keeps it.
    std::int32_t skipStyle = v.userConfiguration[kSkipStyleSetting];
    if (TestLineReadFlag(bit)) {
        if (readColour) colour = words[es::kTextColorRead];
        words[es::kCurrentLineRead] = 1;
        if (skipStyle == 1) {
            skip.skipMode = skip.skipRequest;
            words[es::kSkipMirror] = skip.skipMode;
        }
    } else {
        words[es::kCurrentLineRead] = 0;
        if (skipStyle == 0 || skipStyle == 1) {
            skip.skipMode = 0;
            words[es::kSkipMirror] = 0;
        }
    }
    // The refresh runs only when the read state changes from the previous marked line, such as
    // unread after read. The flag is set afterwards, so the next visit finds the line read.
    if (words[es::kCurrentLineRead] != g_previousLineRead) GetPresentationEntries().updateQuickButtonHover();
    g_previousLineRead = words[es::kCurrentLineRead];
    SetLineReadFlag(bit);
    return colour;
}

}  // namespace tsuzuri
