#include "core/title_hooks.h"

#include "kit/draw.h"

namespace tsuzuri {

// This title keeps no state of its own and adds nothing at these points.
void InitTitleHook() {}
void DrawTitleHook() {}
void CreateTitleHookGraphs() {}
void ResetTitleHook() {}

int HandleTitleHookScreenClick(int flags) { return flags; }
void ReleaseTitleHookScreenButton() {}
void UpdateTitleHookScreenHover() {}
void ScrollTitleHookScreenByWheel() {}
void StepTitleHookScreen() {}
// The panel and menu drawn after this screen expect plain alpha blending.
void DrawTitleHookScreen() { kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255); }
void CreateTitleHookScreenGraphs() {}

void DrawTitleHookScene() {}
int HandleTitleHookSceneClick(int flags) { return flags; }

void StepBattleGame() {}
void ScrollBattleGameByWheel() {}

void ShowDictionaryEntry(int number) {}
void RunSpecialCommand(int number) {}
void RunTitleHookButton() {}

}  // namespace tsuzuri
