// The text, window and sound records and commands: text lines (1), comment
// and empty lines (2, 3), the click waits "\" and "=" (4, 5), the speakers
// (12, 13), unrecognised lines (14), CV (20), SE (21), SELOOP (22), SEOFF
// (23), MUSIC (25), WIN_OPEN and WIN_CLOSE (36, 37), TW_SET (69), CLICK
// (83), CLS (84), MULTI (90), CHG_TW (91), TW_MODE (92), LPSEFO (97), LPSEFI
// (100), LPSEXF (101), BGCV (106) and SYNC (116). RegisterTextCommands puts
// every handler into the interpreter's dispatch table.
#pragma once

namespace tsuzuri {

void RegisterTextCommands();

}  // namespace tsuzuri
