/*
 * Turns a script's picture name into the name used for lookup. The name is upper-cased, then
 * passed through the selector-driven replacement tables. Each key in those tables pairs a prefix
 * word with a list of variant words. The engine-state word at the same index chooses which variant
 * takes the place of the one already in the name.
 */
#include "presentation/image_name_remap.h"

#include <algorithm>
#include <cstddef>

#include "core/engine_state.h"
#include "core/script_variables.h"
#include "data/set_definitions.h"
#include "kit/sjis.h"

namespace tsuzuri {

namespace {

// An empty word would be found everywhere; a table line without text names
// nothing.
bool Occurs(std::string_view name, const std::string& word) {
    return !word.empty() && kit::FindSjis(name, word) != std::string_view::npos;
}

}  // namespace

// The kind is never read, so every kind of name gets the same result.
std::string RemapImageName(int kind, std::string_view name) {
    std::string upper = kit::UpperSjis(name);
    if (upper.empty()) return upper;
    return ApplyNameReplaceTables(upper);
}

std::string ApplyNameReplaceTables(std::string_view name) {
    // Key i reads its selector from engine-state word kImageNameSelectors + i. The limit keeps a
    // longer table from reading words past that block.
    const int keys = std::min(static_cast<int>(NameReplaceKeys.size()), kNameReplaceKeyLimit);
    for (int i = 0; i < keys; ++i) {
        const std::int32_t selector = GetEngineStateWord(engine_state::kImageNameSelectors + i);
        const NameReplaceKey& key = NameReplaceKeys[static_cast<std::size_t>(i)];
        if (selector == 0 || !Occurs(name, key.prefix)) continue;
        // Only the first key that applies is looked at, even when it changes
        // nothing.
        if (selector < 1 || selector > static_cast<std::int32_t>(key.bodies.size())) return std::string(name);
        for (const std::string& variant : key.bodies) {
            if (variant.empty()) continue;
            const std::size_t at = kit::FindSjis(name, variant);
            if (at == std::string_view::npos) continue;
            // Take the name "AYA_SUMMER_01", prefix "AYA", bodies {"SUMMER", "WINTER"} and
            // selector 2. "SUMMER" is found at byte 4, so the result is "AYA" + "WINTER" + "_01".
            std::string result(name.substr(0, at));
            result += key.bodies[static_cast<std::size_t>(selector - 1)];
            result += name.substr(at + variant.size());
            return result;
        }
        return std::string(name);
    }
    return std::string(name);
}

}  // namespace tsuzuri
