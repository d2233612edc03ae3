// The screen composer: one complete picture of the game per frame, in a
// fixed order (full-screen media, the panic picture, the mode screens, the
// scene layers, the message window, the system screens, the running
// transition, the letterbox bars). Also the shake, the click-wait icon and
// the capture of the screen for thumbnails.
#pragma once

#include "presentation/background_layer.h"

namespace tsuzuri {

// `ShakeState`: type 0 none, 1 horizontal, 2 vertical, 3 random in both, 4
// random, background only; amplitude in pixels; steps left and initial
// steps; the sub-counter makes each step last three drawn frames.
struct ShakeState {
    int type = 0;
    int amplitude = 1;
    int stepsLeft = 0;
    int initialSteps = 1;
    int subCounter = 0;
};
ShakeState& GetShakeState();

// The click-wait icon's frame counter and frame index, both from 0.
struct ClickWaitIconState {
    int counter = 0;
    int index = 0;
};
ClickWaitIconState& GetClickWaitIconState();

// Draws the frame into the back buffer; the caller presents it. A frame in
// which nothing changed and nothing animates is left as it was, so that
// neither composing nor the present costs anything; a waiting click-wait
// icon steps on and has the frame drawn only when its picture changes.
void ComposeFrame();
// Whether the last ComposeFrame found nothing changed and composed nothing.
bool LastComposeLeftFrame();

// Nothing in the scene moves by itself: no text being revealed, effect,
// transition, shake, movie, sequence, moving view or picture, running manga
// symbol or fading window. Open screens are not looked at here.
bool SceneHoldsStill();

// How many coming frames (up to limit) show the click-wait icon's picture
// as the last frame did; limit when it does not animate.
int ClickWaitIconFramesUnchanged(int limit);
// The offsets of this drawn scene; steps the shake.
ShakeOffsets UpdateShake();
// The frame of the click-wait strip shown this call, -1 when it is not shown.
int DrawClickWaitIcon();
// The icon's counter and index moved on by one call, without drawing; the
// frame it shows, -1 when the icon is not shown.
int StepClickWaitIcon();
// `ScreenCaptureImage` replaced by a copy of the game area; the kit's result.
int CaptureScreenToSoftImage();
int GetScreenCaptureImage();

}  // namespace tsuzuri
