// Handlers of the picture, layer and movie commands.
#pragma once

#include "script/interpreter_step.h"

namespace tsuzuri {

// The trailing numbers are opcodes of the command index. BG, GRA and BGKEEP records start with a
// time byte followed by a picture string index.
CommandExit HandleBackground(CommandStep& step);  // 16, 17
CommandExit HandleSprites(CommandStep& step);  // 18
CommandExit HandleClearSprites(CommandStep& step);  // 19
CommandExit HandleShake(CommandStep& step);  // 35
CommandExit HandleBring(CommandStep& step);  // 43
CommandExit HandleMask(CommandStep& step);  // 46
CommandExit HandleOverlay(CommandStep& step);  // 56
// Opcode 58's row in the index has an empty keyword.
CommandExit HandleObjectWord(CommandStep& step);  // 58
CommandExit HandleObjSet(CommandStep& step);  // 59
CommandExit HandleObjDel(CommandStep& step);  // 60
// Opcode 61 is one row with three keywords.
CommandExit HandleObjMove(CommandStep& step);  // 61
CommandExit HandleAnim(CommandStep& step);  // 65
CommandExit HandleMakeMask(CommandStep& step);  // 68
CommandExit HandleFace(CommandStep& step);  // 71
CommandExit HandleObj(CommandStep& step);  // 73
CommandExit HandleScroll(CommandStep& step);  // 75
CommandExit HandleUpdate(CommandStep& step);  // 79
// The three opcodes IN_SPR, OUT_SPR and MOV_SPR share one handler, which can tell them apart only
// by step.opcode.
CommandExit HandleSpriteMove(CommandStep& step);  // 80, 81, 82
CommandExit HandlePosSpr(CommandStep& step);  // 85
CommandExit HandleMaskFade(CommandStep& step);  // 86
CommandExit HandleChar(CommandStep& step);  // 87
CommandExit HandleDelChar(CommandStep& step);  // 88
CommandExit HandleMemClear(CommandStep& step);  // 89
CommandExit HandleTransSpr(CommandStep& step);  // 93
CommandExit HandleZoomSpr(CommandStep& step);  // 94
CommandExit HandleBgZoom(CommandStep& step);  // 99
CommandExit HandleSetSpr(CommandStep& step);  // 104
CommandExit HandleBgAnim(CommandStep& step);  // 105
CommandExit HandleManpu(CommandStep& step);  // 109

}  // namespace tsuzuri
