#include "presentation/picture_commands.h"

#include <array>

#include "script/interpreter_commands.h"

namespace tsuzuri {

namespace {

// No picture command is built yet.
constexpr std::array<CommandRow, 0> kPictureCommands{};

}  // namespace

void RegisterPictureCommands() { RegisterCommandRows(kPictureCommands); }

}  // namespace tsuzuri
