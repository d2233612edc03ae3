// The presentation as the interpreter and the variable space below it reach
// it: the wait for the text window's fade, the quick buttons' hover when the
// current line's read state changes, and the graph re-creation of JMP. Their
// owners fill the rows at start-up; until then they do nothing.
#pragma once

namespace tsuzuri {

struct PresentationEntries {
    bool (*isTextWindowFading)() = [] { return false; };                     // the window's fade has frames left
    void (*updateQuickButtonHover)() = [] {};                                // `UpdateQuickButtonHover`
    void (*recreateGraphics)(int full) = [](int) {};                         // `RecreateGraphics`
};

PresentationEntries& GetPresentationEntries();

}  // namespace tsuzuri
