// After the program's start-up registration, which rows of the interpreter's
// dispatch table and of the entry tables are still at their do-nothing
// defaults must be exactly those of the capabilities not built yet. A
// capability that is built but forgets to register fails here; the lists
// empty as the capabilities are built.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/entries/driver_entries.h"
#include "core/entries/presentation_entries.h"
#include "core/entries/save_entries.h"
#include "core/entries/screen_entries.h"
#include "core/entries/staff_roll_entries.h"
#include "core/entries/system_menu_entries.h"
#include "core/script_message.h"
#include "presentation/screen_steps.h"
#include "script/interpreter_commands.h"
#include "support/entry_defaults.h"

namespace {

using namespace tsuzuri;

// Opcodes whose records the interpreter passes over on purpose.
const std::set<int> kIgnoredOpcodes = {0, 11, 15, 24, 62, 63, 114};

// Commands not built yet.
const std::set<int> kCommandsNotBuilt = {};

// Entry tables whose capability is not built yet: every row at its default.
const std::set<std::string> kTablesNotBuilt = {
};

// Screens whose draw and re-create steps are not registered yet.
const std::set<ScreenSlot> kScreensNotBuilt = {
};

// Tables whose capabilities are partly built: the rows still at their
// defaults.
const std::map<std::string, std::vector<int>> kRowsNotBuilt = {};

using AnyRow = void (*)();

// The rows of a table that still hold the default's function. Every table is
// a plain row of function pointers, so its rows compare slot by slot.
template <typename Table>
std::vector<int> RowsAtDefault(const Table& table) {
    static_assert(sizeof(Table) % sizeof(AnyRow) == 0, "entry tables hold only function pointers");
    const Table defaults{};
    std::vector<int> rows;
    for (std::size_t i = 0; i < sizeof(Table) / sizeof(AnyRow); ++i) {
        if (std::memcmp(reinterpret_cast<const char*>(&table) + i * sizeof(AnyRow),
                        reinterpret_cast<const char*>(&defaults) + i * sizeof(AnyRow), sizeof(AnyRow)) == 0)
            rows.push_back(static_cast<int>(i));
    }
    return rows;
}

struct TableState {
    std::string name;
    std::size_t rowCount;
    std::vector<int> atDefault;
};

#define TABLE(name) \
    TableState { #name, sizeof(name##Entries) / sizeof(AnyRow), RowsAtDefault(Get##name##Entries()) }

// Every entry table, as the registration left it.
std::vector<TableState> EntryTables() {
    return {
        TABLE(Driver), TABLE(Presentation), TABLE(Save), TABLE(Screen), TABLE(StaffRoll), TABLE(SystemMenu),
    };
}

// "SaveLoadScreen" as its header names it: "save_load_screen".
std::string FileStem(const std::string& name) {
    std::string stem;
    for (char c : name) {
        if (std::isupper(static_cast<unsigned char>(c)) && !stem.empty()) stem += '_';
        stem += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return stem;
}

TEST(CapabilityRegistration, RowsStillAtTheirDefaultsAreThoseOfCapabilitiesNotBuilt) {
    testing_support::EntryDefaults registered;  // start-up registration, as the program does it

    std::set<int> commandsWithoutHandler;
    for (int op = 0; op < kCommandOpcodeCount; ++op) {
        if (FindCommandIndexRow(op) != nullptr && !kIgnoredOpcodes.contains(op) && FindCommandHandler(op) == nullptr)
            commandsWithoutHandler.insert(op);
    }
    EXPECT_EQ(commandsWithoutHandler, kCommandsNotBuilt);

    std::set<ScreenSlot> screensWithoutDraw, screensWithoutCreate;
    for (int slot = 0; slot < static_cast<int>(ScreenSlot::kCount); ++slot) {
        const ScreenSteps& steps = GetScreenSteps(static_cast<ScreenSlot>(slot));
        if (steps.draw == nullptr) screensWithoutDraw.insert(static_cast<ScreenSlot>(slot));
        if (steps.createGraphs == nullptr) screensWithoutCreate.insert(static_cast<ScreenSlot>(slot));
    }
    EXPECT_EQ(screensWithoutDraw, kScreensNotBuilt);
    EXPECT_EQ(screensWithoutCreate, kScreensNotBuilt) << "a screen drawn but not rebuilt after lost graphics";
    for (const TableState& t : EntryTables()) {
        SCOPED_TRACE(t.name);
        if (kTablesNotBuilt.contains(t.name))
            EXPECT_EQ(t.atDefault.size(), t.rowCount) << "a row of a capability not built yet is registered";
        else if (kRowsNotBuilt.contains(t.name))
            EXPECT_EQ(t.atDefault, kRowsNotBuilt.at(t.name)) << "rows at their do-nothing default";
        else
            EXPECT_EQ(t.atDefault, std::vector<int>{}) << "rows at their do-nothing default";
    }
}

// A table added beside the others is checked above too: every header of
// the entry tables has its table in the list.
TEST(CapabilityRegistration, EveryEntryTableIsChecked) {
    std::set<std::string> headers, checked;
    for (const auto& file : std::filesystem::directory_iterator(std::string(TSUZURI_SOURCE_DIR) + "/src/core/entries")) {
        const std::string name = file.path().filename().string();
        constexpr std::string_view kSuffix = "_entries.h";
        if (name.size() > kSuffix.size() && name.ends_with(kSuffix))
            headers.insert(name.substr(0, name.size() - kSuffix.size()));
    }
    testing_support::EntryDefaults registered;
    for (const TableState& t : EntryTables()) checked.insert(FileStem(t.name));
    EXPECT_FALSE(headers.empty());
    EXPECT_EQ(checked, headers);
}

TEST(CapabilityRegistration, ACommandHasOneHandler) {
    testing_support::EntryDefaults registered;
    SetScriptMessagesQuiet(true);  // the refusals are reported
    ForgetRegisteredCommandHandlers();  // opcode 16 free again; the fixture registers all afresh
    const CommandHandler own = FindCommandHandler(26);  // JMP, the interpreter's own
    ASSERT_NE(own, nullptr);
    const CommandHandler other = [](CommandStep&) { return CommandExit::kCommon; };
    EXPECT_FALSE(RegisterCommandHandler(26, other));   // taken by the interpreter
    EXPECT_EQ(FindCommandHandler(26), own);
    EXPECT_TRUE(RegisterCommandHandler(16, other));    // a family above registers
    EXPECT_TRUE(RegisterCommandHandler(16, other));    // the same again changes nothing
    EXPECT_FALSE(RegisterCommandHandler(16, own));     // a second handler is refused
    EXPECT_EQ(FindCommandHandler(16), other);
    EXPECT_FALSE(RegisterCommandHandler(98, other));   // no row
    EXPECT_FALSE(RegisterCommandHandler(117, other));
}

}  // namespace
