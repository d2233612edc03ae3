// Registers the interpreter's rows of the frame's entry table (the engine
// core runs the main script through them).
#pragma once

namespace tsuzuri {

void RegisterInterpreterFrameEntries();

}  // namespace tsuzuri
