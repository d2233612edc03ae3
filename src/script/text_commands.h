// Handlers of the text, window and sound records and commands.
#pragma once

#include "script/interpreter_step.h"

namespace tsuzuri {

// Every handler has the same signature: the interpreter step by reference in, a CommandExit out.
// So each can sit in one table of function pointers of that type.
CommandExit HandleTextLine(CommandStep& step);  // 1
CommandExit HandleCommentLine(CommandStep& step);  // 2
CommandExit HandleEmptyLine(CommandStep& step);  // 3
CommandExit HandleClickWaitClear(CommandStep& step);  // 4
CommandExit HandleClickWaitKeep(CommandStep& step);  // 5
// Declarations run in ascending order of their trailing numbers. The numbers have gaps, such as 6
// to 11 and 15 to 19, and no handler here carries a gap's number.
CommandExit HandleSpeakerNumber(CommandStep& step);  // 12
CommandExit HandleSpeakerName(CommandStep& step);  // 13
CommandExit HandleUnrecognised(CommandStep& step);  // 14
// From 20 on, sound, window and text-window handlers are mixed in numeric order rather than
// grouped by kind.
CommandExit HandleVoice(CommandStep& step);  // 20
CommandExit HandleSe(CommandStep& step);  // 21
CommandExit HandleSeLoop(CommandStep& step);  // 22
CommandExit HandleSeOff(CommandStep& step);  // 23
CommandExit HandleMusic(CommandStep& step);  // 25
CommandExit HandleWinOpen(CommandStep& step);  // 36
CommandExit HandleWinClose(CommandStep& step);  // 37
CommandExit HandleTwSet(CommandStep& step);  // 69
CommandExit HandleClick(CommandStep& step);  // 83
CommandExit HandleCls(CommandStep& step);  // 84
CommandExit HandleMulti(CommandStep& step);  // 90
CommandExit HandleChgTw(CommandStep& step);  // 91
CommandExit HandleTwMode(CommandStep& step);  // 92
CommandExit HandleLoopSeFadeOut(CommandStep& step);  // 97
CommandExit HandleLoopSeFadeIn(CommandStep& step);  // 100
CommandExit HandleLoopSeCrossfade(CommandStep& step);  // 101
CommandExit HandleBgVoice(CommandStep& step);  // 106
CommandExit HandleSync(CommandStep& step);  // 116

}  // namespace tsuzuri
