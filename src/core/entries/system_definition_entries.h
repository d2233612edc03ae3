// The system definition tables, registered by their owner; until then
// nothing is loaded, texts are empty and there is no text-speed table.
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
};

SystemDefinitionEntries& GetSystemDefinitionEntries();

}  // namespace tsuzuri
