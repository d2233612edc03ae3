// The system definition tables, registered by their owner; until then
// nothing is loaded, texts are empty, there is no text- or auto-speed table
// and the quick buttons have style 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tsuzuri {

struct SystemDefinitionEntries {
    void (*loadSystemDefinitions)() = [] {};                                 // `LoadSystemDefinitions`
    // The confirmation text of a key such as "CONFIRM_EXIT".
    std::string (*getConfirmText)(std::string_view key) = [](std::string_view) { return std::string(); };  // `GetConfirmText`
    // The "TEXT_SPD" table; false when the definitions give none.
    bool (*getTextSpeedTable)(std::array<std::int32_t, 5>& table) = [](std::array<std::int32_t, 5>&) { return false; };  // `GetTextSpeedTable`
    // The "AUTO_SPD" table; false when the definitions give none.
    bool (*getAutoSpeedTable)(std::array<std::int32_t, 5>& table) = [](std::array<std::int32_t, 5>&) { return false; };  // `SystemLayout.autoSpeedValues`
    // QB_TYPE, then QB_OM_OFS dx and dy; all 0 when not given.
    std::array<std::int32_t, 3> (*getQuickButtonLayout)() = [] { return std::array<std::int32_t, 3>{}; };  // `SystemLayout.quickButtonType`
};

SystemDefinitionEntries& GetSystemDefinitionEntries();

}  // namespace tsuzuri
