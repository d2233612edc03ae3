// Screen modes: window (0), full screen (1), maximised borderless (2).
#pragma once

namespace tsuzuri {

// 0 when the mode is set or was already current, 1 when it was not set.
int SetScreenMode(int mode);

}  // namespace tsuzuri
