// The per-title hook points: fixed places where a title's own code runs (its
// start-up work, an extra drawing pass, two script commands, two quick-button
// actions, a screen of its own in SystemScreenState 6, a scene of its own in
// SceneMode 10 and two steps of the battle mode). This title does nothing in
// them, except that the screen-drawing hook resets the blend mode.
#pragma once

namespace tsuzuri {

void InitTitleHook();               // start-up, after the title's log line
void DrawTitleHook();               // ComposeFrame, right after the message window
void CreateTitleHookGraphs();       // graph re-creation and a restored game
void ResetTitleHook();              // ResetToScriptMode in SystemScreenState 6

// The title's screen (SystemScreenState 6). The click hook gets the pressed
// button flags and returns them; its callers report the press as used
// whatever it returns.
int HandleTitleHookScreenClick(int flags);
void ReleaseTitleHookScreenButton();
void UpdateTitleHookScreenHover();
void ScrollTitleHookScreenByWheel();
void StepTitleHookScreen();
void DrawTitleHookScreen();
void CreateTitleHookScreenGraphs();

// The title's scene (SceneMode 10).
void DrawTitleHookScene();
int HandleTitleHookSceneClick(int flags);

// The battle mode (SceneMode 4): the battle itself advances while it is drawn.
void StepBattleGame();
void ScrollBattleGameByWheel();

void ShowDictionaryEntry(int number);  // DICT: the script carries on
void RunSpecialCommand(int number);    // SPECIAL: the frame's run then yields
void RunTitleHookButton();             // quick-button actions 12 and 13

}  // namespace tsuzuri
