// RunFrame: one logic frame of 16 ms. It updates the sound, polls and routes
// the input, counts a timed wait down, gives the open system screen or the
// scene its step, runs the main script within its budget, releases the
// script's waits, and always ends by composing the screen. The two modal
// frames serve the loops that run inside a command while something moves.
#pragma once

#include <cstdint>

namespace tsuzuri {

// The script may use this much of a frame, counted from the frame's start.
inline constexpr int kScriptBudgetMs = 12;
// Run-on records ignore the budget, but a frame never spends more than this
// on them: past it the frame is given back and the records go on in the
// next one. A slow machine reaches it without any fault of the script's.
inline constexpr int kRunOnLimitMs = 1000;
// Records a frame's script run executes while the millisecond clock does not
// move, at most: a script looping on itself cannot hold a frame when the
// clock stands still (the headless clock), while with a running clock the
// budget ends the run long before.
inline constexpr int kRecordsPerFrameLimit = 100000;
// Records run at once one after another, over as many frames as they take,
// before the script is reported as running away: no script that ever yields
// (a click wait, a timed wait, the budget) comes near it.
inline constexpr int kRecordsAtOnceLimit = 1000000;

void RunFrame();

// One complete frame for a modal loop: input, sound, composition and the
// present. Returns the catch-up steps it set (0 to 8).
int RunModalFrameWithInput();
// The end of a frame that the caller drew itself after setting the frame's
// start time: sound and the present. Returns the catch-up steps it set.
int FlipModalFrame();

// The step the frame runs the main script with: the interpreter's
// ExecuteScriptStep. The frame's tests put in a scripted one to drive the
// budget loop record by record (nullptr restores the interpreter's).
using ScriptStepFunction = int (*)(int slot);
void SetScriptStepFunction(ScriptStepFunction step);
// `PreviousSystemScreenState`: the system screen state RunFrame saw at its
// last dispatch.
std::int32_t& PreviousSystemScreenState();
// Records the script has run at once since it last stopped on its own (a
// yield, an effect, the budget); they carry over a frame given back on the
// clock.
std::int32_t& RecordsRunAtOnce();

// The parts of the frame, for the frame loop's tests and the modal loops.
// The scene-mode-1 step: skip release, the wait's release or the budget
// loop, the voice events and the manga symbols.
void RunScriptScene();
// The budget loop over slot 0.
void RunScriptBudget();
// Milliseconds since EngineRuntime::frameStartTime, wrap-safe, never below 0.
int ElapsedSinceFrameStart();

// After a frame that changed no pixel: how many of the coming frames are
// sure to change nothing a player sees or hears unless input comes, so the
// loop may sleep through them and run them late (0 when unsure). Only a
// script waiting for a click or an open screen, with no input held, no
// auto mode or skip, nothing moving in the scene and no sound on its way,
// qualifies; the count ends before the click-wait icon's next picture and
// before every eighth frame, when hovers and blinks are looked at again.
int QuietFramesAhead();

}  // namespace tsuzuri
