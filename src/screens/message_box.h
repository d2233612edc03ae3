// The blocking message box of start-up: a grey box with white lines in the
// default font, shown until the player presses a key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

// The text split into lines at "\n" (the script's two-character escape, or a
// line feed), by character; once maxLines - 1 breaks are taken the rest is
// the last line.
std::vector<std::string> SplitMessageLines(std::string_view text, int maxLines);

// Draws the text (at most five lines) on a cleared back buffer, shows it and
// waits for a key.
void ShowBlockingMessageBox(std::string_view text);

}  // namespace tsuzuri
