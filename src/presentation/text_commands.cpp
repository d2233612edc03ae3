#include "presentation/text_commands.h"

#include <array>

#include "script/interpreter_commands.h"

namespace tsuzuri {

namespace {

// No text, window or sound command is built yet.
constexpr std::array<CommandRow, 0> kTextCommands{};

}  // namespace

void RegisterTextCommands() { RegisterCommandRows(kTextCommands); }

}  // namespace tsuzuri
