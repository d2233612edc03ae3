// The text, window and sound commands are not built yet: each record is
// passed over.
#include "script/text_commands.h"

namespace tsuzuri {

// Every handler in this file ignores its step and returns CommandExit::kCommon, whatever the
// record holds. None reads an operand, so any record of these kinds, well formed or not, takes
// that same exit.
CommandExit HandleTextLine(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleCommentLine(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleEmptyLine(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleClickWaitClear(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleClickWaitKeep(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleSpeakerNumber(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleSpeakerName(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleUnrecognised(CommandStep& step) { return CommandExit::kCommon; }
// The sound handlers (voice, sound effects and their loops and fades, music, background voice)
// also just return kCommon, so no sound state is touched here.
CommandExit HandleVoice(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleSe(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleSeLoop(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleSeOff(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleMusic(CommandStep& step) { return CommandExit::kCommon; }
// The window, text-window, click and clear handlers do the same. Giving one of them a body changes
// only the records that are dispatched to it.
CommandExit HandleWinOpen(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleWinClose(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleTwSet(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleClick(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleCls(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleMulti(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleChgTw(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleTwMode(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleLoopSeFadeOut(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleLoopSeFadeIn(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleLoopSeCrossfade(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleBgVoice(CommandStep& step) { return CommandExit::kCommon; }
CommandExit HandleSync(CommandStep& step) { return CommandExit::kCommon; }

}  // namespace tsuzuri
