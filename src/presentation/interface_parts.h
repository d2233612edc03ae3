// Interface parts, quick buttons and text-window modes. Not built yet: what
// the graph re-creation calls of them is here, and does nothing until the
// module is written.
#pragma once

namespace tsuzuri {

// The "sys_tw2" and "sys_tw_face" window variants that have soft images.
void CreateTextWindowVariantGraphs();
// The state images of the present quick buttons, and "SYS_QB_ON" and
// "SYS_QB_ON2" in quick-button style 1.
void CreateQuickButtonGraphs();
// The click-wait strip "sys_clickw".
void CreateClickWaitGraph();

void DrawQuickButtons();
// `TextWindowMode`.
int GetTextWindowMode();
// The click-wait strip and the size of one of its frames.
struct ClickWaitStrip {
    int graph = -1;
    int frameWidth = 0;
    int frameHeight = 0;
};
ClickWaitStrip GetClickWaitStrip();

// Body pending in its own module.
// The choice-button frame "sys_sel" (built from the window parts when the
// picture is missing) and the hover frame "sys_sel2": soft images that the
// interface parts own, -1 when none.
struct ChoiceFrameImages {
    int frame = -1;
    int hoverFrame = -1;
};
ChoiceFrameImages GetChoiceFrameImages();

}  // namespace tsuzuri
