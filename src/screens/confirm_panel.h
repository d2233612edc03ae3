// The confirmation panel: the engine's one modal dialog. A picture panel
// centred on the game area shows a message (text lines or a picture) with
// yes and no buttons or a single OK button, over an optional dimmer; it also
// shows the quick-save notice that fades by itself and hosts the name entry.
// While it is open (`ConfirmPanelKind` not 0) every click and mouse move is
// routed to it and the frame's other work waits.
//
// Button offsets come from the configuration record: cell 197 button 1 x,
// 198 button 2 x, 199 button 1 y, 200 button 2 y; cell 203 is the top of the
// text lines (0: a quarter of the panel's height).
#pragma once

#include <string>
#include <string_view>

#include "script/interpreter_step.h"

namespace tsuzuri {

// `ConfirmPanelKind` values (0 none).
enum ConfirmPanelKindValue : int {
    kPanelNone = 0,
    kPanelChangeName = 1,  // name entry, OK button only
    kPanelExit = 2,
    kPanelReturnToTitle = 3,
    kPanelOverwriteSave = 4,
    kPanelDeleteSave = 5,
    kPanelQuickSaved = 6,  // notice without buttons that fades by itself
    kPanelLoadSave = 7,
    kPanelEndRecollection = 8,
    kPanelOverwriteCopy = 9,
    kPanelCannotSave = 10,  // notice with an OK button
};

inline constexpr int kCellPanelButton1X = 197;
inline constexpr int kCellPanelButton2X = 198;
inline constexpr int kCellPanelButton1Y = 199;
inline constexpr int kCellPanelButton2Y = 200;
inline constexpr int kCellConfirmTextTop = 203;

// `ConfirmPanel.state` values.
enum ConfirmPanelState : int {
    kPanelIdle = 0,
    kPanelOpening = 1,
    kPanelClosing = 2,        // the chosen button blinks
    kPanelLeavingToTitle = 3, // the title's transition runs
};

// A soft image and the graph made from it.
struct PanelPicture {
    int image = -1;
    int graph = -1;
};

struct ConfirmPanel {
    int state = kPanelIdle;
    int counter = 0;       // frames of the opening or closing animation
    int noticeFrames = 0;  // frames shown of a kind-6 notice
    int hover = 0;         // 0 none, 1 button 1 (yes), 2 button 2 (no, or OK)
    PanelPicture dimmer;   // "sys_panel_back", optional
    PanelPicture panel;    // "sys_panel"
    PanelPicture ok[2];    // "sys_panel_o1", "sys_panel_o2": normal, hovered
    PanelPicture yes[2];   // "sys_panel_y1", "sys_panel_y2"
    PanelPicture no[2];    // "sys_panel_n1", "sys_panel_n2"
    PanelPicture message;  // the text lines, or the message picture
    bool pictureMessage = false;
    std::string text;      // the message as the caller gave it
    int width = 0;         // the panel's size
    int height = 0;
    int buttonWidth = 0;   // the size of "sys_panel_n1"
    int buttonHeight = 0;
    int x = 0;             // game coordinates
    int y = 0;
    int button1X = 0;
    int button1Y = 0;
    int button2X = 0;
    int button2Y = 0;
    int textInput = -1;    // the kit text input of a name entry
};

ConfirmPanel& GetConfirmPanel();

// Opens the panel of the kind with the message; "\n" breaks lines and a
// last line ">name" shows the picture "name" instead of text.
void OpenConfirmPanel(std::string_view message, int kind);
// Composer step while a kind is set; also runs the panel's own timing (the
// opening, the blink, the notice's fade, the name entry's input).
void DrawConfirmPanel();
// True when no panel is open, or the open one waits for the player: not a
// notice fading by itself, nor a panel opening or blinking its answer.
bool ConfirmPanelHoldsStill();
// Mouse moves while a kind is set.
void UpdateConfirmPanelHover();
// Every click while a kind is set: bit 0 left, bit 1 right.
void HandleConfirmPanelClick(int flags);
void CloseConfirmPanel();
// Every graph made again from its soft image (after the graphs were lost).
void CreateConfirmPanelGraphs();

// EXITGAME: the system data is written and the exit confirmation opens.
CommandExit HandleExitGame(CommandStep& step);

// Start-up registration: the panel's screen steps, its commands and the row
// that lower layers open it through.
void RegisterConfirmPanel();

}  // namespace tsuzuri
