// Text choices, registered by their owner; until then the rows do nothing
// and no choice has a cancel target.
#pragma once

namespace tsuzuri {

struct ChoiceEntries {
    void (*openChoiceMenu)() = [] {};                                        // `OpenChoiceMenu`
    void (*closeChoiceMenu)() = [] {};                                       // `CloseChoiceMenu`
    bool (*choiceHasCancelTarget)() = [] { return false; };                  // the open choice has a cancel target
    void (*decideChoice)(int flags) = [](int) {};                            // `DecideChoice`
    void (*updateChoiceHover)() = [] {};                                     // `UpdateChoiceHover`
};

ChoiceEntries& GetChoiceEntries();

}  // namespace tsuzuri
