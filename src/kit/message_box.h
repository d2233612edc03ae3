// The kit's blocking message box: drawn into the game window with the
// default font, so its Japanese shows wherever a Japanese face is installed
// (a system dialog depends on the desktop's own fonts), with an English line
// beneath for a machine that has none. It waits for a key, a click or the
// window's close; Ctrl+C, SIGTERM and SIGHUP close the window, so they end
// it too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kit {

// The lines the box shows, UTF-8: the Shift-JIS text split at "\n" (at most
// five lines, the rest kept in the fifth; none for an empty text), then the
// English line (UTF-8) when there is one.
std::vector<std::string> MessageBoxLines(std::string_view sjisText, std::string_view englishLine);

// Draws the box over a cleared back buffer: a grey panel centred on it with
// the lines in white, centred, in the largest default-font size up to 24
// pixels at which the widest line fits.
void DrawMessageBox(const std::vector<std::string>& utf8Lines);

// Writes "[title] text" to standard error (the text, then the English line)
// and, when the kit runs, shows the box and waits. Shift-JIS title and text.
// Returns 0.
int ShowMessageBox(std::string_view sjisTitle, std::string_view sjisText, std::string_view englishLine = {});

}  // namespace kit
