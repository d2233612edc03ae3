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
// Shows the text window, fading over the time unless it is short or skipping.
void OpenTextWindow(int milliseconds);
// After a message is cleared and after a mode change; does nothing.
void NotifyTextWindowChanged();
// The name box: a transparent soft image of the name-plate size (-1 none),
// and its graph made again from it.
int GetNameBoxImage();
void CreateNameBoxGraph();
// The window image and name plate graphs from their soft images.
void CreateTextWindowGraphs();
// Advances the window fade by one frame and gives the window alpha and the
// text level; false when the window is neither shown nor fading.
bool StepTextWindowFade(int& windowAlpha, int& textLevel);
// The window picture of the current mode at the window alpha.
void DrawTextWindowImage(int windowAlpha);
// What lies over the glyphs and the face: the face frame, the second window
// picture, the name plate and the name box.
void DrawTextWindowDecorations(int windowAlpha, int textLevel);
// End of the block pending in its own module.

}  // namespace tsuzuri
