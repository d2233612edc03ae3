// The command index: every opcode with its keywords and the interpreter's own
// handler, and the handlers that the layers above register for their
// families. Records of opcodes without a handler (and without a row) do
// nothing.
#include <array>
#include <string>

#include "core/script_message.h"
#include "kit/sjis.h"
#include "script/interpreter_commands.h"

namespace tsuzuri {

namespace {

// One row per opcode: its keywords and the interpreter's own handler, or nullptr when the handler
// must come from registration. Opcodes must stay below kCommandOpcodeCount, since the lookup array
// is built from them at compile time. Opcode 98 has no row, so it can never get a handler.
constexpr CommandIndexRow kCommandIndex[] = {
    {0, "", nullptr},  // also emitted for a cancelled wait and after a block error
    {1, "", nullptr},
    {2, "", nullptr},
    {3, "", nullptr},
    {4, "\\", nullptr},
    {5, "=", nullptr},
    {6, "!", HandleStatement},
    {7, ":", HandleLabel},
    {8, "{", HandleBlockOpen},
    {9, "}", HandleBlockClose},
    {10, "<", HandleOptionInFlow},
    {11, "", nullptr},
    {12, ">$n", nullptr},
    {13, ">", nullptr},
    {14, "", nullptr},
    {15, "", nullptr},
    {16, "BG, GRA", nullptr},
    {17, "BGKEEP", nullptr},
    {18, "SPR", nullptr},
    {19, "CLRS, CLRB", nullptr},
    {20, "CV", nullptr},
    {21, "SE", nullptr},
    {22, "SELOOP", nullptr},
    {23, "SEOFF", nullptr},
    {24, "XFADE", nullptr},
    {25, "MUSIC", nullptr},
    {26, "JMP, CHAIN", HandleJump},
    {27, "CALL", HandleCall},
    {28, "GO", HandleGo},
    {29, "IF", HandleIf},
    {30, "ELSE", HandleElse},
    {31, "END, RETURN", HandleEnd},
    {32, "STOP", HandleStop},
    {33, "SELECT", HandleOptionCommand},
    {34, "CLICKMAP", HandleOptionCommand},
    {35, "SHAKE", nullptr},
    {36, "WIN_OPEN", nullptr},
    {37, "WIN_CLOSE", nullptr},
    {38, "SLEEP", HandleSleep},
    {39, "UNTIL", nullptr},
    {40, "GAMEINIT", nullptr},
    {41, "LOOP", HandleLoop},
    {42, "SWITCH", HandleOptionCommand},
    {43, "BRING", nullptr},
    {44, "TITLE", HandleTitle},
    {45, "SAVECTRL", nullptr},
    {46, "MASK", nullptr},
    {47, "MAP", nullptr},
    {48, "DBG_MODE", HandleDebugMode},
    {49, "GAMECLR", nullptr},
    {50, "EXITGAME", nullptr},
    {51, "LOAD", nullptr},
    {52, "CJMP", HandleOptionCommand},
    {53, "SETNAME", nullptr},
    {54, "CONFIG", nullptr},
    {55, "VIEWER", nullptr},
    {56, "OVR", nullptr},
    {57, "WATCH", HandleWatch},
    {58, "", nullptr},
    {59, "OBJ_SET", nullptr},
    {60, "OBJ_DEL", nullptr},
    {61, "OBJ_IN, OBJ_OUT, OBJ_MOV", nullptr},
    {62, "", nullptr},
    {63, "", nullptr},
    {64, "", HandleStateTriple},
    {65, "ANIM", nullptr},
    {66, "MAINTENANCE", HandleMaintenance},
    {67, "BREAK", HandleBreak},
    {68, "MAKE_MASK", nullptr},
    {69, "TW_SET", nullptr},
    {70, "WEB", HandleWeb},
    {71, "FACE", nullptr},
    {72, "VSYNC", HandleVsync},
    {73, "OBJ", nullptr},
    {74, "SPECIAL", HandleSpecial},
    {75, "SCROLL", nullptr},
    {76, "ROLLMODE", nullptr},
    {77, "GRA_ENTRY", nullptr},
    {78, "GAME", HandleGame},
    {79, "UPDATE", nullptr},
    {80, "IN_SPR", nullptr},
    {81, "OUT_SPR", nullptr},
    {82, "MOV_SPR", nullptr},
    {83, "CLICK", nullptr},
    {84, "CLS", nullptr},
    {85, "POS_SPR", nullptr},
    {86, "MFADE", nullptr},
    {87, "CHAR", nullptr},
    {88, "DEL_CHAR", nullptr},
    {89, "MEMCLR", nullptr},
    {90, "MULTI", nullptr},
    {91, "CHG_TW", nullptr},
    {92, "TW_MODE", nullptr},
    {93, "TRANS_SPR", nullptr},
    {94, "ZOOM_SPR", nullptr},
    {95, "DICT", HandleDict},
    {96, "SAVE_THMB", HandleSaveThumbnail},
    {97, "LPSEFO", nullptr},
    {99, "BGZOOM", nullptr},
    {100, "LPSEFI", nullptr},
    {101, "LPSEXF", nullptr},
    {102, "READFLAG", HandleReadFlag},
    {103, "SEENFLAG", nullptr},
    {104, "SET_SPR", nullptr},
    {105, "BG_ANIM", nullptr},
    {106, "BGCV", nullptr},
    {107, "EXIT_KAISO", nullptr},
    {108, "CALL2", HandleCall2},
    {109, "MANPU, OBJECT", nullptr},
    {110, "SELTREE", nullptr},
    {111, "FLAGSET", HandleFlagSet},
    {112, "FLAGSET2", HandleFlagSet2},
    {113, "FULLOPEN", nullptr},
    {114, "", nullptr},
    {115, "TITLEMODE", nullptr},
    {116, "SYNC", nullptr},
};

// Rows by opcode, for the step's lookup.
constexpr std::array<const CommandIndexRow*, kCommandOpcodeCount> BuildRowsByOpcode() {
    // Value-initialized to nullptr, so an opcode without a row stays null.
    std::array<const CommandIndexRow*, kCommandOpcodeCount> rows{};
    // If two rows shared an opcode, the later one would win.
    for (const CommandIndexRow& row : kCommandIndex) rows[static_cast<std::size_t>(row.opcode)] = &row;
    return rows;
}

// Built at compile time, so each lookup is a single array index.
constexpr std::array<const CommandIndexRow*, kCommandOpcodeCount> kRowsByOpcode = BuildRowsByOpcode();

// Handlers registered from above the interpreter, by opcode.
std::array<CommandHandler, kCommandOpcodeCount> g_registered{};

}  // namespace

// A negative opcode, or one of kCommandOpcodeCount and above, gives nullptr, as does an opcode
// without a row.
const CommandIndexRow* FindCommandIndexRow(int opcode) {
    if (opcode < 0 || opcode >= kCommandOpcodeCount) return nullptr;
    return kRowsByOpcode[static_cast<std::size_t>(opcode)];
}

// The row's own handler always takes precedence over a registration. Opcode 26 always gives
// HandleJump. Opcode 16 gives whatever was registered, or nullptr, and then its records do
// nothing.
CommandHandler FindCommandHandler(int opcode) {
    const CommandIndexRow* row = FindCommandIndexRow(opcode);
    if (row == nullptr) return nullptr;
    return row->handler != nullptr ? row->handler : g_registered[static_cast<std::size_t>(opcode)];
}

// Registration is refused for an opcode without a row, for a null handler, or when a different
// handler already answers for the opcode, whether the row's own or an earlier registration.
// Registering the same handler again succeeds. Registering HandleJump for 26 succeeds too, though
// that slot is never read because the row's handler wins.
bool RegisterCommandHandler(int opcode, CommandHandler handler) {
    const CommandIndexRow* row = FindCommandIndexRow(opcode);
    const CommandHandler current = FindCommandHandler(opcode);
    if (row == nullptr || handler == nullptr || (current != nullptr && current != handler)) {
        // Reports a script error naming the opcode and leaves the existing handler in place.
        ReportScriptMessage(kScriptError, kit::Sj("命令") + std::to_string(opcode) + kit::Sj("の処理は登録できない"));
        return false;
    }
    g_registered[static_cast<std::size_t>(opcode)] = handler;
    return true;
}

// A refused row is reported but does not stop the rows after it; the results are not collected.
void RegisterCommandRows(std::span<const CommandRow> rows) {
    for (const CommandRow& row : rows) RegisterCommandHandler(row.opcode, row.handler);
}

// Clears only the registrations; handlers in the constant index are untouched. Afterwards each
// family can register again without conflicts.
void ForgetRegisteredCommandHandlers() { g_registered.fill(nullptr); }

}  // namespace tsuzuri
