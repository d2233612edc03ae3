// The confirmation texts of the system definitions, reached from the quick
// buttons below their owner; until it registers, every text is empty.
#pragma once

#include <string>
#include <string_view>

namespace tsuzuri {

struct SystemDefinitionEntries {
    // The confirmation text of a key such as "CONFIRM_EXIT"; "" for another key.
    std::string (*getConfirmText)(std::string_view key) = [](std::string_view) { return std::string(); };  // `GetConfirmText`
};

SystemDefinitionEntries& GetSystemDefinitionEntries();

}  // namespace tsuzuri
