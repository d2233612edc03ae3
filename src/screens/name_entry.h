// Name entry: the confirmation panel of kind 1 hosts a kit text input (the
// IME's composition shown as it is typed) in which the player edits one of
// the four `PlayerNames`. An accepted name is stored in the registry as
// "NAME1" to "NAME4", so it outlives the session.
#pragma once

#include <string_view>

#include "script/interpreter_step.h"

namespace tsuzuri {

// Shift-JIS bytes the input takes (six double-byte characters).
inline constexpr int kNameEntryMaxBytes = 12;

// `NameEntryIndex`: which of the four names the entry edits. An index
// outside 0 to 3 is refused with a report (false) and the index stays.
bool SetNameEntryIndex(int index);
int GetNameEntryIndex();

// True when every character of the name is a double-byte character (a lead
// byte with its trail byte); the empty name passes.
bool IsDoubleByteName(std::string_view name);

// The panel's text input made and given the typing.
void StartNameEntry();
// One frame of the open entry, at the panel's place (game coordinates): an
// Enter accepts, an Escape cancels like a right click, a refused name's
// input is made again; while typing the input and the IME mode are drawn.
void StepNameEntry(int panelX, int panelY, int panelHeight);
// The typed name, or the edited entry's default when nothing was typed,
// replaces the edited name and is stored, and the panel closes; a name with a
// single-byte character is refused and the field is cleared instead.
void AcceptPlayerName();

// `NamesChanged` and the runtime's flag follow the names; the names from
// `NameEntryIndex` to the fourth are written to the registry.
void SavePlayerNames();

// SETNAME: the name entry with the script's text, or the name-change
// confirmation text.
CommandExit HandleSetName(CommandStep& step);

}  // namespace tsuzuri
