// The settings screen, registered by its owner; until then the rows do
// nothing.
#pragma once

namespace tsuzuri {

struct ConfigScreenEntries {
    void (*openConfigScreen)(int withoutTransition) = [](int) {};            // `OpenConfigScreen`
    // Cancel 1 drops the changes.
    void (*closeConfigScreen)(int cancel) = [](int) {};                      // `CloseConfigScreen`
    void (*stepConfigScreen)() = [] {};                                      // `StepConfigScreen`
    void (*handleConfigScreenClick)(int flags) = [](int) {};                 // `HandleConfigScreenClick`
    void (*releaseConfigScreenButton)() = [] {};                             // `ReleaseConfigScreenButton`
    void (*updateConfigScreenHover)() = [] {};                               // `UpdateConfigScreenHover`
};

ConfigScreenEntries& GetConfigScreenEntries();

}  // namespace tsuzuri
