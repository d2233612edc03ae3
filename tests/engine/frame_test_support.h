// Shared by the frame, input and loop tests: every entry of the higher
// layers replaced by a recorder that notes its name (and argument), answers
// from a small fake world, and a reset of every word the frame reads.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace frame_test {

// What the recorders answer.
struct FakeWorld {
    // Results ExecuteScriptStep gives in turn (then defaultResult); each
    // step also runs onStep when set.
    std::vector<int> stepResults;
    int defaultResult = 1;
    void (*onStep)(int stepIndex) = nullptr;
    int stepsRun = 0;
};

FakeWorld& World();

// UserConfiguration word 66 and the value the frame world gives it: a right
// click with no menu open runs no action.
inline constexpr int kRightClickActionWord = 66;
inline constexpr int kNoRightClickAction = 5;

// Real movie state with plain graphs standing in for the movie and the
// sequence's frame: a picture sequence running (movie type 0), or a
// full-screen movie open (movie type 2).
void StartStandInPictureSequence();
void OpenStandInMovie();

// Puts a real looping sound into the voice or the one-shot channel (or
// empties it), so the sound channels answer "playing" as they would.
void SetVoicePlaying(bool on);
void SetSePlaying(bool on);

// The calls made since the last reset, in order, e.g. "composeFrame",
// "executeQuickButton(5)", "openTextBacklog".
std::vector<std::string>& Calls();
// The window menu's restriction as the last change left it, as
// "windowMenu(3)"; empty while nothing changed it since the reset. No
// recorded call leaves it on "no saving" (1), which marks it untouched.
inline constexpr int kMenuUntouched = 1;
std::string WindowMenuNote();
// The calls joined by single spaces, then the window menu's note.
std::string CallText();
// The calls whose name starts with prefix, joined.
std::string CallsMatching(const std::string& prefix);

// An open menu (scene 2) or map (scene 3) of one option whose region holds
// the mouse at (100, 100), hovered, deciding without a blink.
void HoverFirstRegion(int scene);

// The driver calls the message window directly, so its calls are not
// recorded: ResetFrameWorld puts up a page whose changes show them. An
// expected text may name "clearMessage" (the page is cleared),
// "finishGlyphReveal" (the page is completed), "skipPendingControlDelay"
// (its pending delay ends next frame; not seen under a completion) and
// "finishGlyphRevealIfShowing" (the page may be completed); every other call
// is compared in order with the recorded ones.
::testing::AssertionResult CallsAre(const std::string& recordedCalls, const std::string& expected);
bool MessageCleared();
// The page again, for a second action in one test.
void PutUpMessagePage();

// Puts the mode words, runtime, variables, skip state, configuration,
// routing state and entry tables back to their start and installs the
// recorders.
void ResetFrameWorld();
// Puts the same records and the entry tables back to the defaults a fresh
// program has, so that the next test does not meet the recorders.
void LeaveFrameWorld();

}  // namespace frame_test
