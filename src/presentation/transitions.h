// Rule masks and screen transitions: a layer command captures the screen as
// it was, and the composer draws that old picture over the new scene for a
// number of frames (a fade, a wipe through a mask, blinds or an iris) while
// the script waits.
#pragma once

#include <limits>
#include <string_view>

namespace tsuzuri {

// `ScreenTransition`: number 0 none, else the running one (1-3, 5-24, 126,
// 127); level is a level 255 down to 0, a frame count up from 0, or the
// milliseconds left (126, 127); time the full time of 126 and 127.
struct ScreenTransition {
    int number = 0;
    int level = 0;
    int time = 0;
    int previousScreen = -1;  // game-size graph of the captured old screen
};

// Numbers above 127 are fades of (n - 127) x 100 ms; a longer fade would
// not fit the arithmetic of its blend level.
inline constexpr int kHighestTransitionNumber = 127 + std::numeric_limits<int>::max() / 255 / 100;

// A rule mask: its soft image and the rule graph made from it.
struct RuleMask {
    int softImage = -1;
    int ruleGraph = -1;
};

const ScreenTransition& GetScreenTransition();
const RuleMask& GetFadeMask();
const RuleMask& GetTransitionMask();

// After every graph is gone: the previous-screen graph and the rule graphs
// set to none.
void ForgetTransitionGraphs();
// Starts transition n over the screen last composed (4: none, the script's
// run ends for this frame; 0: none, the run goes on; -1: nothing).
void StartTransition(int n);
// MFADE: a fade of `time` ms through the picture `name` as the fade mask.
void StartMaskFade(int time, std::string_view name);
// Replaces the fade mask by the picture (a loaded game, cleared graphics).
void LoadFadeMask(std::string_view name);
// Builds the game-size transition mask from pattern 0-9.
void MakeTransitionMask(int pattern);
// One frame of the running transition, drawn over the composed scene.
void StepTransition();
// A click ends the running transition.
void CutTransitionShort();
// Runs modal frames until no blocking effect is left or the window closes.
void WaitTransitionEnd();

}  // namespace tsuzuri
