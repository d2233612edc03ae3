// Shared by the frame, input and loop tests: every entry of the higher
// layers replaced by a recorder that notes its name (and argument), answers
// from a small fake world, and a reset of every word the frame reads.
#pragma once

#include <string>
#include <vector>

namespace frame_test {

// What the recorders answer.
struct FakeWorld {
    bool choiceHasCancelTarget = false;
    bool clickMapShown = false;
    bool systemMenuTakesClick = false;
    bool quickButtonTakesClick = false;
    // Results ExecuteScriptStep gives in turn (then defaultResult); each
    // step also runs onStep when set.
    std::vector<int> stepResults;
    int defaultResult = 1;
    void (*onStep)(int stepIndex) = nullptr;
    int stepsRun = 0;
};

FakeWorld& World();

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
// "executeQuickButton(5)", "handleSystemMenuClick(2)".
std::vector<std::string>& Calls();
// The calls joined by single spaces.
std::string CallText();
// The calls whose name starts with prefix, joined.
std::string CallsMatching(const std::string& prefix);

// Puts the mode words, runtime, variables, skip state, configuration,
// routing state and entry tables back to their start and installs the
// recorders.
void ResetFrameWorld();
// Puts the same records and the entry tables back to the defaults a fresh
// program has, so that the next test does not meet the recorders.
void LeaveFrameWorld();

}  // namespace frame_test
