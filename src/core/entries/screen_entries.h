// The system screens as the layers below them reach them: the quick buttons
// and the interpreter open a screen, a menu or a map, the end of a replay
// goes back to the gallery, the background layer marks a picture seen, and
// the quick buttons ask for a confirmation text. Each owner fills its row at
// start-up; until then a row opens nothing and finds nothing.
#pragma once

#include <string>
#include <string_view>

namespace tsuzuri {

struct ScreenEntries {
    void (*openTextBacklog)() = [] {};                                       // `OpenTextBacklog`
    void (*openConfigScreen)(int withoutTransition) = [](int) {};            // `OpenConfigScreen`
    void (*openSaveLoadScreen)(int isSave, int withoutTransition) = [](int, int) {};  // `OpenSaveLoadScreen`
    void (*openConfirmPanel)(std::string_view text, int kind) = [](std::string_view, int) {};  // `OpenConfirmPanel`
    // The confirmation text of a key such as "CONFIRM_EXIT"; "" for another key.
    std::string (*getConfirmText)(std::string_view key) = [](std::string_view) { return std::string(); };  // `GetConfirmText`
    void (*openChoiceMenu)() = [] {};                                        // `OpenChoiceMenu`
    void (*loadClickMap)(std::string_view name) = [](std::string_view) {};   // `LoadClickMap`
    void (*returnToGallery)() = [] {};                                       // `ReturnToGallery`
    void (*markPictureSeen)(std::string_view name) = [](std::string_view) {};  // `MarkPictureSeen`
};

ScreenEntries& GetScreenEntries();

}  // namespace tsuzuri
