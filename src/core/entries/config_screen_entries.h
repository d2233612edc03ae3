// The settings screen opened from below its owner (the quick button, the
// CONFIG command), filled at start-up; until then the row does nothing.
#pragma once

namespace tsuzuri {

struct ConfigScreenEntries {
    void (*openConfigScreen)(int withoutTransition) = [](int) {};  // `OpenConfigScreen`
};

ConfigScreenEntries& GetConfigScreenEntries();

}  // namespace tsuzuri
