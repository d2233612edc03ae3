// The debug panes: five line lists that script loading feeds (pane 4 the
// call path of every script loaded into the main slot, copied to the
// sequence log; pane 1 script errors, copied to the error log). Each would
// be shown in a tinted picture with a scroll bar; in this configuration the
// panes have no size, so only their lines are kept and nothing is drawn.
// Also the debugger's cursor and button pictures that CreateDebugPanes makes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

inline constexpr int kDebugPaneCount = 5;
inline constexpr int kDebugButtonCount = 25;

struct DebugPane {
    std::vector<std::string> lines;
    int softImage = -1;
    int width = 0;
    int height = 0;
    int graph = -1;
    int visibleLines = 0;  // height / 16
    int topLine = 0;
    int shownCount = 0;    // the line count before the last append
    int scrollBarShown = 0;
    int thumbPosition = 0;
    int thumbLength = 0;
    int redrawn = 0;
};

// All five exist from the first AppendDebugLog or LoadDebugSourcePane on.
bool DebugPanesExist();
// Pane 0 to 4 (a number outside them gives pane 0); creates the panes.
DebugPane& GetDebugPane(int pane);
// Forgets the panes and the debugger pictures (tests start afresh with it).
void ResetDebugPanes();


void AppendDebugLog(int pane, std::string_view text);
// Pane 0 gets the main slot's source lines (after a saved game is restored).
void LoadDebugSourcePane(const std::vector<std::string>& mainSlotSourceLines);
// The script line map is the identity.
int MapScriptLine(int line);
void RedrawDebugPane(int pane);

struct ScrollBarState {
    int shown = 0;
    int thumbPosition = 0;
    int thumbLength = 0;
};
void DrawDebugScrollBar(int x, int y, int barWidth, int picture, int flag, int visible, int count, int top,
                        int height, ScrollBarState& state);

// The pane pictures of the current size, and the debugger's cursor and
// buttons.
void CreateDebugPanes();
// After every graph is gone: the panes' graphs set to none (their soft
// images stay).
void ForgetDebugPaneGraphs();

struct DebuggerPictures {
    int cursorImage = -1;
    int cursorGraph = -1;
    std::array<int, kDebugButtonCount> buttonImages{};
    std::array<int, kDebugButtonCount> buttonGraphs{};
};
const DebuggerPictures& GetDebuggerPictures();

}  // namespace tsuzuri
