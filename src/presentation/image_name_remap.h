// Picture names of the background, sprite and face commands pass through
// here before the lookup: upper-cased, then at most one variant word swapped
// for the one the script's selector chooses (a costume, a time of day), by
// the NameReplaceKeys tables of the set definitions and the selector words
// EngineState 700 to 799.
#pragma once

#include <string>
#include <string_view>

namespace tsuzuri {

// Kinds of name: the result does not depend on them.
inline constexpr int kRemapBackground = 1;
inline constexpr int kRemapSprite = 2;
inline constexpr int kRemapFace = 3;

// Only the first this many keys take part.
inline constexpr int kNameReplaceKeyLimit = 100;

// The name upper-cased (single-byte letters only), then through
// ApplyNameReplaceTables; an empty name comes back empty.
std::string RemapImageName(int kind, std::string_view name);

// The first key (in table order) whose selector is set and which occurs in
// the name chooses: its first variant word found in the name is replaced, at
// its first place, by the variant the selector numbers (from 1). Words match
// only where a character starts; a selector outside the list, or no variant
// in the name, leaves the name as it is.
std::string ApplyNameReplaceTables(std::string_view name);

}  // namespace tsuzuri
