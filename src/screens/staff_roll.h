// The staff roll (scene mode 7): every text line of the script becomes a
// rendered line rising from below the screen, fading in and, near the top,
// fading out, over two cross-faded backgrounds. The roll pulls the script:
// it lets the frame run one record only when it asks for the next line.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "script/interpreter_step.h"

namespace tsuzuri {

inline constexpr int kStaffRollMaxSlots = 100;
inline constexpr int kStaffRollLineStartY = 600;   // where a new line starts, whatever the screen height
inline constexpr int kStaffRollTimerStep = 166;    // tenths of a millisecond counted per step
inline constexpr int kStaffRollFastSteps = 30;
inline constexpr int kStaffRollEndFrames = 256;

// One rendered line (image and graph -1 when the slot is empty).
struct StaffRollLine {
    int image = -1;
    int graph = -1;
    int x = 0;
    int y = 0;       // game coordinates of the top-left
    int alpha = 0;   // 0-255
};

struct StaffRollBackground {
    std::string name;  // remapped, for re-making the graph
    int image = -1;    // the image cache's, not owned
    int graph = -1;    // owned
    int fade = 0;      // 0-255
};

struct StaffRoll {
    std::array<StaffRollLine, kStaffRollMaxSlots> lines;
    int ringSize = 0;
    int cursor = 0;       // the slot last filled
    int centreX = 0;
    int lineHeight = 0;
    int interval = 0;     // ten times the interval in milliseconds
    int timer = 0;        // tenths of a millisecond
    bool paused = false;
    bool fast = false;
    int endCounter = 0;   // 0 running, 1 to 256 the end fade
    bool finishPending = false;  // the end fade reached 0; finished after the draw pass
    std::array<StaffRollBackground, 2> backgrounds;
    int current = 0;
};

StaffRoll& GetStaffRoll();

// ROLLMODE on. A line height of 0 is refused (reported) and the roll stays
// closed.
void OpenStaffRoll(int centreX, int interval, int lineHeight);
// ROLLMODE off: the lines stand still and everything fades over 256 frames.
void EndStaffRoll();
// A text line of the script; "" leaves one line height free.
void AddStaffRollLine(std::string_view text);
// BG, GRA and BGKEEP while the roll runs: the picture cross-fades in.
void SetStaffRollBackground(std::string_view name);
// SLEEP: the lines stop rising for the rest of the roll.
void PauseStaffRoll();
// Once a frame in scene mode 7.
void StepStaffRoll();
// Composer step in scene mode 7.
void DrawStaffRoll();
// A click: fast mode once the game has been cleared.
void HandleStaffRollClick(int flags);
// Scene reset: every line freed at once, back to scene mode 1.
void CloseStaffRoll();
// Every graph made again after the graphs were lost.
void CreateStaffRollGraphs();

CommandExit HandleRollMode(CommandStep& step);

// Start-up registration: the screen steps, ROLLMODE and the rows the script
// and text commands feed the roll through.
void RegisterStaffRoll();

}  // namespace tsuzuri
