// The blocking message box of start-up: a grey box with white lines in the
// default font, shown until the player presses a key.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

// The text split into lines at "\n" (the script's two-character escape, or a
// line feed), by character; once maxLines - 1 breaks are taken the rest is
// the last line.
std::vector<std::string> SplitMessageLines(std::string_view text, int maxLines);

// One line cut into pieces no wider than maxWidth pixels as measure gives
// them, by character; where a piece can end at a blank it does, and that
// blank is dropped. Every piece holds at least one character; an empty line
// is one empty piece.
std::vector<std::string> WrapMessageLine(std::string_view line, int maxWidth,
                                         const std::function<int(std::string_view)>& measure);

// Where the box and its lines go in the back buffer. The box lies inside
// the game area: lines too wide for it are wrapped, and when the lines are
// too many for its height the font gets smaller (down to 10 pixels).
struct MessageBoxLayout {
    int fontSize = 0;
    std::vector<std::string> lines;  // Shift-JIS
    std::vector<int> lineX;          // left of each line
    std::vector<int> lineY;          // top of each line
    int left = 0;                    // the box, right and bottom excluded
    int top = 0;
    int right = 0;
    int bottom = 0;
};
MessageBoxLayout LayOutMessageBox(std::string_view text);

// Writes the text to standard error, draws it on a cleared back buffer,
// shows it and waits for a key.
void ShowBlockingMessageBox(std::string_view text);

}  // namespace tsuzuri
