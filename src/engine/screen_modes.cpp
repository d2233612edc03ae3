#include "engine/screen_modes.h"

namespace tsuzuri {

// The screen modes are not built yet: the window is the only mode.
int SetScreenMode(int mode) { return 0; }

}  // namespace tsuzuri
