// Interface parts as the interpreter and the variable space below them reach
// them: the window-mode change, the window fade and the quick buttons'
// hover. Registered by their owner at start-up; until then the rows do
// nothing.
#pragma once

namespace tsuzuri {

struct InterfacePartEntries {
    void (*setTextWindowMode)(int mode) = [](int) {};                        // `SetTextWindowMode`
    bool (*isTextWindowFading)() = [] { return false; };                     // the window's fade has frames left
    void (*updateQuickButtonHover)() = [] {};                                // `UpdateQuickButtonHover`
};

InterfacePartEntries& GetInterfacePartEntries();

}  // namespace tsuzuri
