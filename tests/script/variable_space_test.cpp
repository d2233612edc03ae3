/*
 * Tests the script variable space. ReadVariableOrLiteral, ReadVariableOrRandom and WriteVariable
 * map one range of numbers onto the banks of ScriptVariables, and the bit helpers set, clear and
 * test flag bits. Before each test, the fixture resets the shared variables and skip state and
 * mutes and clears script messages, and RangeErrors counts the range errors among the recent
 * messages. The last tests drive MarkCurrentLineRead. It returns the read or unread text colour,
 * sets the line-read flag at scriptLineBase plus the slot's current line, and updates skip mode,
 * its mirror and kCurrentLineRead. It calls updateQuickButtonHover when kCurrentLineRead changes.
 */
#include "script/variable_space.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/crt_random.h"
#include "core/engine_state.h"
#include "core/entries/presentation_entries.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "kit/sjis.h"
#include "script/script_slot.h"
#include "support/entry_defaults.h"
#include "support/messages.h"

using namespace tsuzuri;

namespace {

class VariableSpace : public ::testing::Test {
protected:
    void SetUp() override {
        static const ScriptVariables kEmpty{};
        // Copies a value-initialised ScriptVariables over the shared one. The colour test also
        // calls SetUp by hand for each case.
        GetScriptVariables() = kEmpty;
        GetSkipState() = SkipState{};
        SetScriptMessagesQuiet(true);
        testing_support::ResetScriptMessages();
    }
    // Bound to the shared variables once; SetUp assigns through it and never rebinds it.
    ScriptVariables& vars = GetScriptVariables();

    int RangeErrors() {
        int n = 0;
        // Only messages whose text equals the Shift_JIS range-error text are counted.
        for (const ScriptMessage& m : GetRecentScriptMessages()) n += m.text == kit::Sj("変数範囲外エラー");
        return n;
    }
};

}  // namespace

TEST_F(VariableSpace, ReadsEveryBankAtItsBoundaries) {
    vars.bankV[9999] = -5;
    vars.bankB[0] = 200;
    vars.bankB[19999] = 7;
    vars.bankB[20000] = 9;  // first persistent byte
    vars.bankB[29999] = 255;
    vars.bankF[0] = 0x01;
    vars.bankF[1249] = 0x80;
    vars.persistentFlagBits[0] = 0x01;
    vars.persistentFlagBits[124] = 0x80;
    vars.bankD[0] = -70000;
    vars.bankR[999] = 123456;
    vars.engineState[0] = 11;
    vars.engineState[999] = 12;
    vars.bankL[0] = -3;
    vars.bankL[999] = 4;
    vars.userConfiguration[0] = 21;
    vars.userConfiguration[99] = 22;
    struct Case {
        int number;
        std::int32_t value;
    };
    // From the writes above: V is 0-9999, and B is 10000-39999, with 30000 on bankB[20000]. F bits
    // are 40000-49999: 49999 is bit 9999, which is byte 1249, bit 7. Persistent bits are
    // 50000-50999, D starts at 51000, and R ends at 52999 on bankR[999]. Engine state is
    // 53000-53999, L is 54000-54999, and user configuration is 55000-55099.
    const Case cases[] = {
        {9999, -5},  {10000, 200},    {29999, 7},  {30000, 9},  {39999, 255}, {40000, 1},  {40001, 0},
        {49999, 1},  {50000, 1},      {50999, 1},  {51000, -70000}, {52999, 123456}, {53000, 11},
        {53999, 12}, {54000, -3},     {54999, 4},  {55000, 21}, {55099, 22},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadVariableOrLiteral(c.number), c.value) << c.number;
        EXPECT_EQ(ReadVariableOrRandom(c.number), c.value) << c.number;
    }
    EXPECT_EQ(RangeErrors(), 0);
}

TEST_F(VariableSpace, CommandOperandsReadLiteralsAndNone) {
    struct Case {
        int number;
        std::int32_t value;
        bool rangeError;
    };
    // 55100-65099 read as the literal number minus 55100, so 65099 gives 9999. 65535 gives -1.
    // 65100-65534, anything above 65535 and negatives give 0 with one range error.
    const Case cases[] = {
        {55100, 0, false},  {55107, 7, false}, {65099, 9999, false}, {65100, 0, true},
        {65534, 0, true},   {65535, -1, false}, {70000, 0, true},     {-1, 0, true},
    };
    for (const Case& c : cases) {
        testing_support::ResetScriptMessages();
        EXPECT_EQ(ReadVariableOrLiteral(c.number), c.value) << c.number;
        EXPECT_EQ(RangeErrors(), c.rangeError ? 1 : 0) << c.number;
    }
}

TEST_F(VariableSpace, ExpressionsDrawRandomOperandsFromTheRunTimeGenerator) {
    // In random reads, number n from 55100 to 56999 gives a draw modulo n - 55100, so 56999 takes
    // the draw modulo 1899.
    SetCrtRandomState(1);  // the generator then yields 346, 130, 10982
    EXPECT_EQ(ReadVariableOrRandom(55107), 346 % 7);
    EXPECT_EQ(ReadVariableOrRandom(55103), 130 % 3);
    EXPECT_EQ(ReadVariableOrRandom(56999), 10982 % 1899);
    EXPECT_EQ(RangeErrors(), 0);

    // A random number below 0 is 0 and draws nothing.
    std::uint32_t state = GetCrtRandomState();
    EXPECT_EQ(ReadVariableOrRandom(55100), 0);
    EXPECT_EQ(GetCrtRandomState(), state);
    EXPECT_EQ(RangeErrors(), 0);

    // Beyond 56999 the random reader refuses even numbers the literal reader accepts.
    for (int number : {57000, 65099, 65535, 70000}) {
        testing_support::ResetScriptMessages();
        EXPECT_EQ(ReadVariableOrRandom(number), 0) << number;
        EXPECT_EQ(RangeErrors(), 1) << number;
    }
}

TEST_F(VariableSpace, WritesFollowEachBanksRules) {
    struct Case {
        int number;
        std::int32_t write;
        int result;
        std::int32_t readBack;
    };
    // V and L keep 16 bits: 70000 - 65536 = 4464, and 40000 reads back as -25536. An F write
    // stores 1 for any nonzero value. D, R, engine state and G keep the value. A write to B
    // returns 0 but changes nothing.
    const Case cases[] = {
        {5, 70000, 0, 4464},      {6, 40000, 0, -25536},   {9999, -1, 0, -1},
        {10010, 99, 0, 0},        // B is read-only to scripts
        {39999, 99, 0, 0},
        {40007, 5, 0, 1},         {49999, -1, 0, 1},
        {51000, -7, 0, -7},       {52999, 1 << 30, 0, 1 << 30}, {53500, 8, 0, 8},
        {54000, 70000, 0, 4464},  {54999, 32768, 0, -32768},
        {55000, 3, 0, 3},         {55099, -3, 0, -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteVariable(c.number, c.write), c.result) << c.number;
        EXPECT_EQ(ReadVariableOrLiteral(c.number), c.readBack) << c.number;
    }
    EXPECT_EQ(vars.engineState[500], 8);
    EXPECT_EQ(RangeErrors(), 0);

    // The literal range, 65535, above it and negatives are not writable: each returns 1 with a
    // range error.
    for (int number : {55100, 65535, 70000, -1}) {
        testing_support::ResetScriptMessages();
        EXPECT_EQ(WriteVariable(number, 1), 1) << number;
        EXPECT_EQ(RangeErrors(), 1) << number;
    }
    // The 55099 case left -3 there, and the refused 55100 write kept it.
    EXPECT_EQ(vars.userConfiguration[99], -3) << "55100 must not spill into G";
}

TEST_F(VariableSpace, ScriptsSetButNeverClearPersistentFlags) {
    // Writing 0 through the variable number leaves the persistent flag set, while the F flag at
    // 40003 does clear.
    WriteVariable(50003, 1);
    WriteVariable(50003, 0);
    EXPECT_EQ(TestPersistentFlag(3), 1);
    WriteVariable(40003, 1);
    WriteVariable(40003, 0);
    EXPECT_EQ(ReadVariableOrLiteral(40003), 0);
}

TEST_F(VariableSpace, BitHelpersUseTheBitOrderAndRefuseOutOfRangeBits) {
    // Bits go low first: bit 10 is byte 10 / 8 = 1, mask 1 << (10 % 8) = 0x04.
    SetPictureSeenFlag(10);
    EXPECT_EQ(vars.pictureSeenFlags[1], 0x04);
    EXPECT_EQ(TestPictureSeenFlag(10), 1);
    ClearPictureSeenFlag(10);
    EXPECT_EQ(vars.pictureSeenFlags[1], 0);
    SetGameFlag(9999);
    EXPECT_EQ(vars.bankF[1249], 0x80);
    ClearGameFlag(9999);
    EXPECT_EQ(vars.bankF[1249], 0);
    SetPersistentFlag(999);
    EXPECT_EQ(TestPersistentFlag(999), 1);
    ClearPersistentFlag(999);
    EXPECT_EQ(TestPersistentFlag(999), 0);
    // The last line-read bit is byte 524287 / 8 = 65535, bit 7.
    SetLineReadFlag(524287);
    EXPECT_EQ(vars.lineReadFlags[65535], 0x80);
    ClearLineReadFlag(524287);

    // Bits just past each set (and below 0) change nothing and test 0.
    SetPersistentFlag(1000);
    SetPersistentFlag(-1);
    SetGameFlag(10000);
    SetPictureSeenFlag(16384);
    SetLineReadFlag(524288);
    EXPECT_EQ(vars.persistentFlagBits[125], 0) << "the spare byte after E";
    EXPECT_EQ(TestPersistentFlag(1000), 0);
    EXPECT_EQ(TestPictureSeenFlag(16384), 0);
    EXPECT_EQ(TestLineReadFlag(-8), 0);
    EXPECT_EQ(vars.bankD[0], 0) << "nothing spilled into the next bank";
    static const ScriptVariables kEmpty{};
    EXPECT_TRUE(vars.bankF == kEmpty.bankF);
    EXPECT_TRUE(vars.pictureSeenFlags == kEmpty.pictureSeenFlags);
    EXPECT_EQ(vars.spare[0], 0);
}

namespace {
int g_hoverUpdates = 0;
// Stands in for the quick-button hover update, so the last test can count calls.
void CountHoverUpdate() { ++g_hoverUpdates; }
}  // namespace

TEST_F(VariableSpace, MarkingALinePicksTheColourAndDrivesReadSkip) {
    namespace es = engine_state;
    struct Case {
        const char* name;
        bool ctrl;
        bool alreadyRead;
        int readColourSetting;
        int skipStyle;
        int skipModeBefore;
        int skipRequest;
        std::int32_t colour;
        int skipModeAfter;
        int lineRead;  // word 809 after
    };
    const Case cases[] = {
        {"unread stops style 0", false, false, 1, 0, 1, 0, 100, 0, 0},
        {"unread stops style 1", false, false, 1, 1, 1, 1, 100, 0, 0},
        {"unread keeps style 2", false, false, 1, 2, 1, 0, 100, 1, 0},
        {"read resumes the request, style 1", false, true, 1, 1, 0, 1, 200, 1, 1},
        {"read keeps skipping, style 0", false, true, 1, 0, 1, 0, 200, 1, 1},
        {"read with the colour off", false, true, 0, 0, 0, 0, 100, 0, 1},
        {"ctrl on a read line", true, true, 1, 1, 1, 0, 200, 1, 0},
        {"ctrl on an unread line", true, false, 1, 1, 1, 0, 100, 1, 0},
    };
    ScriptSlot& slot = GetScriptSlot(kMainSlot);
    for (const Case& c : cases) {
        SetUp();
        vars.engineState[es::kTextColorUnread] = 100;
        vars.engineState[es::kTextColorRead] = 200;
        vars.userConfiguration[54] = c.readColourSetting;
        vars.userConfiguration[65] = c.skipStyle;
        vars.scriptLineBase = 1000;
        slot.currentLine = 7;
        if (c.alreadyRead) SetLineReadFlag(1007);
        GetSkipState() = {c.skipModeBefore, c.ctrl ? 1 : 0, c.skipRequest};
        // The mirror starts equal to the skip mode, so any change afterwards comes from the call.
        vars.engineState[es::kSkipMirror] = c.skipModeBefore;

        EXPECT_EQ(MarkCurrentLineRead(kMainSlot), c.colour) << c.name;
        EXPECT_EQ(GetSkipState().skipMode, c.skipModeAfter) << c.name;
        EXPECT_EQ(vars.engineState[es::kSkipMirror], c.skipModeAfter) << c.name;
        EXPECT_EQ(vars.engineState[es::kCurrentLineRead], c.lineRead) << c.name;
        EXPECT_EQ(TestLineReadFlag(1007), 1) << c.name;
        EXPECT_EQ(TestLineReadFlag(7), 0) << c.name;
    }
}

TEST_F(VariableSpace, UntrackedLinesCountAsReadOrAreLeftAlone) {
    namespace es = engine_state;
    vars.engineState[es::kTextColorUnread] = 100;
    vars.engineState[es::kTextColorRead] = 200;
    vars.userConfiguration[54] = 1;
    ScriptSlot& slot = GetScriptSlot(kMainSlot);
    slot.currentLine = 3;

    // With a negative base, the unread colour is returned, kCurrentLineRead becomes 1, skip mode
    // stays and no flag is set.
    vars.scriptLineBase = -1;  // lines of this script are not tracked
    GetSkipState().skipMode = 1;
    EXPECT_EQ(MarkCurrentLineRead(kMainSlot), 100);
    EXPECT_EQ(vars.engineState[es::kCurrentLineRead], 1);
    EXPECT_EQ(GetSkipState().skipMode, 1);
    EXPECT_EQ(TestLineReadFlag(2), 0);

    // Base plus line falls past the flag set. kCurrentLineRead stays as it was and no bit changes.
    vars.scriptLineBase = kLineReadFlagCount - 2;  // line 3 lies past the set
    vars.engineState[es::kCurrentLineRead] = 5;
    EXPECT_EQ(MarkCurrentLineRead(kMainSlot), 100);
    EXPECT_EQ(vars.engineState[es::kCurrentLineRead], 5);
    EXPECT_EQ(GetSkipState().skipMode, 1);
    static const ScriptVariables kEmpty{};
    EXPECT_TRUE(vars.lineReadFlags == kEmpty.lineReadFlags);
}

TEST_F(VariableSpace, QuickButtonsRefreshWhenReadAndUnreadLinesAlternate) {
    testing_support::EntryDefaults defaults;
    GetPresentationEntries().updateQuickButtonHover = &CountHoverUpdate;
    ScriptSlot& slot = GetScriptSlot(kMainSlot);
    vars.scriptLineBase = 0;
    g_hoverUpdates = 0;
    const int lines[] = {1, 1, 1, 2, 2, 3};  // unread, read, read, unread, read, unread
    slot.currentLine = 0;
    MarkCurrentLineRead(kMainSlot);  // settle the previous value on an unread line
    int before = g_hoverUpdates;
    for (int line : lines) {
        slot.currentLine = line;
        MarkCurrentLineRead(kMainSlot);
    }
    // 809 goes 0 (line 1), 1, 1, 0 (line 2), 1, 0 (line 3): four changes.
    EXPECT_EQ(g_hoverUpdates - before, 4);
}
