// The command index: for every opcode its keywords and its handler, and the
// handlers of the structural records and of the flow, state and system
// commands the interpreter runs itself. The commands that drive something
// above the interpreter (the picture, layer, movie, text, window and sound
// commands; the screens' commands; the driver's game resets) live with what
// they drive and register their handlers at start-up.
#pragma once

#include <cstdint>
#include <span>

#include "script/interpreter_step.h"

namespace tsuzuri {

// Opcodes the interpreter itself refers to.
enum ScriptOpcode : std::uint8_t {
    kOpcodeLabel = 7,
    kOpcodeBlockOpen = 8,
    kOpcodeBlockClose = 9,
    kOpcodeOption = 10,
};

inline constexpr int kCommandOpcodeCount = 117;  // opcodes 0 to 116

struct CommandIndexRow {
    int opcode;
    const char* keywords;     // as scripts write them; "" for records without one
    CommandHandler handler;   // the interpreter's own; nullptr: registered from above, or ignored
};

// The row of an opcode; nullptr for an opcode without a row (98, and
// anything above 116).
const CommandIndexRow* FindCommandIndexRow(int opcode);
// The handler of an opcode, the interpreter's own or a registered one;
// nullptr when the record does nothing.
CommandHandler FindCommandHandler(int opcode);

// A handler of a family above the interpreter joins the dispatch table. An
// opcode outside the index, or one that already has another handler, is
// refused with a report (false); the same handler again is accepted.
bool RegisterCommandHandler(int opcode, CommandHandler handler);
struct CommandRow {
    int opcode;
    CommandHandler handler;
};
void RegisterCommandRows(std::span<const CommandRow> rows);
// Every registered handler is dropped (the interpreter's own stay).
void ForgetRegisteredCommandHandlers();

// Structural records and flow (commands_flow.cpp).
CommandExit HandleLabel(CommandStep& step);
CommandExit HandleBlockOpen(CommandStep& step);
CommandExit HandleBlockClose(CommandStep& step);
CommandExit HandleOptionInFlow(CommandStep& step);
CommandExit HandleIf(CommandStep& step);
CommandExit HandleElse(CommandStep& step);
CommandExit HandleLoop(CommandStep& step);
CommandExit HandleBreak(CommandStep& step);
CommandExit HandleOptionCommand(CommandStep& step);  // SELECT, CLICKMAP, SWITCH, CJMP
CommandExit HandleJump(CommandStep& step);           // JMP, CHAIN
CommandExit HandleCall(CommandStep& step);
CommandExit HandleGo(CommandStep& step);
CommandExit HandleEnd(CommandStep& step);            // END, RETURN
CommandExit HandleCall2(CommandStep& step);
CommandExit HandleStop(CommandStep& step);
CommandExit HandleVsync(CommandStep& step);
CommandExit HandleGame(CommandStep& step);
CommandExit HandleSleep(CommandStep& step);

// Variables and state (commands_state.cpp).
CommandExit HandleStatement(CommandStep& step);
CommandExit HandleTitle(CommandStep& step);
CommandExit HandleStateTriple(CommandStep& step);  // opcode 64
CommandExit HandleFlagSet(CommandStep& step);
CommandExit HandleFlagSet2(CommandStep& step);
CommandExit HandleReadFlag(CommandStep& step);
CommandExit HandleSaveThumbnail(CommandStep& step);

// System and screen commands (commands_system.cpp).
CommandExit HandleWeb(CommandStep& step);
CommandExit HandleMaintenance(CommandStep& step);
CommandExit HandleSpecial(CommandStep& step);
CommandExit HandleDict(CommandStep& step);
CommandExit HandleDebugMode(CommandStep& step);
CommandExit HandleWatch(CommandStep& step);

// The developer settings of DBG_MODE and WATCH, which nothing else reads.
struct DeveloperWatch {
    int debugMode = 0;
    bool watchShown = false;
    int entries[254] = {};  // per entry: variable number + 1, 0 none
};
DeveloperWatch& GetDeveloperWatch();

}  // namespace tsuzuri
