/*
 * Fills the frame entry table's three interpreter rows: the script step, the label jump, and a
 * reset that zeroes the call stack's depth and current block depth.
 */
#include "script/interpreter_frame_entries.h"

#include "engine/frame_entries.h"
#include "script/interpreter.h"

namespace tsuzuri {

void RegisterInterpreterFrameEntries() {
    FrameEntries& entries = GetFrameEntries();
    entries.executeScriptStep = ExecuteScriptStep;
    entries.jumpToScriptLabel = JumpToScriptLabel;
    entries.resetMainScriptDepths = [] {
        CallStack& stack = GetCallStack();
        stack.currentBlockDepth = 0;
        stack.depth = 0;
    };
}

}  // namespace tsuzuri
