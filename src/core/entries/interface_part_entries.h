// Interface parts: the quick buttons, the text-window modes, the interface
// pictures and the panic picture. Registered by their owner; until then the
// rows do nothing and no button takes a click.
#pragma once

namespace tsuzuri {

struct InterfacePartEntries {
    void (*loadSystemImages)() = [] {};                                      // `LoadSystemImages`
    void (*openTextWindow)(int ms) = [](int) {};                             // `OpenTextWindow`
    void (*setTextWindowMode)(int mode) = [](int) {};                        // `SetTextWindowMode`
    bool (*isTextWindowFading)() = [] { return false; };                     // the window's fade has frames left
    bool (*clickQuickButton)(int flags) = [](int) { return false; };         // `ClickQuickButton`
    void (*releaseQuickButton)() = [] {};                                    // `ReleaseQuickButton`
    void (*executeQuickButton)(int action) = [](int) {};                     // `ExecuteQuickButton`
    void (*updateQuickButtonHover)() = [] {};                                // `UpdateQuickButtonHover`
    void (*deletePanicPicture)() = [] {};                                    // the panic picture's graph is deleted
};

InterfacePartEntries& GetInterfacePartEntries();

}  // namespace tsuzuri
