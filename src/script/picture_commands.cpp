// The picture, layer and movie commands are not built yet: each record
// is passed over.
#include "script/picture_commands.h"

namespace tsuzuri {

// None of these handlers reads an operand; each simply returns kCommon. The run therefore goes on
// as after any common command, unless EngineState word 10 is set. Their opcodes have no handler in
// the command index, so a record reaches one of these only once it has been registered for that
// opcode.
CommandExit HandleBackground(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleSprites(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleClearSprites(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleShake(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleBring(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleMask(CommandStep& step) { return CommandExit::kCommon; }
// Meant for opcode 56, OVR; the setOverlay hook it could call is not used here.
CommandExit HandleOverlay(CommandStep& step) { return CommandExit::kCommon; }
// Opcode 58's row has no keyword.
CommandExit HandleObjectWord(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleObjSet(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleObjDel(CommandStep& step) { return CommandExit::kCommon; }
// One row, opcode 61, carries the three keywords OBJ_IN, OBJ_OUT and OBJ_MOV, so this single
// handler would receive all three.
CommandExit HandleObjMove(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleAnim(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleMakeMask(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleFace(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleObj(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleScroll(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleUpdate(CommandStep& step) { return CommandExit::kCommon; }
// Serves three opcodes, 80 to 82, whose records carry no kind of their own beyond the opcode
// itself.
CommandExit HandleSpriteMove(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandlePosSpr(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleMaskFade(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleChar(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleDelChar(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleMemClear(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleTransSpr(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleZoomSpr(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleBgZoom(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleSetSpr(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleBgAnim(CommandStep& step) { return CommandExit::kCommon; }
// Meant for opcode 109, whose row carries both MANPU and OBJECT.
CommandExit HandleManpu(CommandStep& step) { return CommandExit::kCommon; }

}  // namespace tsuzuri
