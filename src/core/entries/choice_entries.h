// Text choices: the interpreter's SELECT opens the menu from below it; the
// choice module registers the row, until then no menu opens.
#pragma once

namespace tsuzuri {

struct ChoiceEntries {
    void (*openChoiceMenu)() = [] {};                                        // `OpenChoiceMenu`
};

ChoiceEntries& GetChoiceEntries();

}  // namespace tsuzuri
