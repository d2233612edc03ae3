// The expanded sprite and background set definitions: string lists whose
// lines beginning with '#' name composite pictures, each followed by its
// layer lines (a picture name, optionally "," x "," y). Filled at start-up
// from the definition scripts "_sprset" and "_bgset"; and NameReplaceKeys,
// the body names of each prefix that the image-name remapping reads.
#pragma once

#include <string>
#include <vector>

namespace tsuzuri {

extern std::vector<std::string> SpriteSetList;
extern std::vector<std::string> BgSetList;

// Room reserved in each list.
inline constexpr int kSetListReserve = 50000;
// At most this many prefixes, and bodies, faces, parts or second parts in a
// block.
inline constexpr int kSetDefinitionLimit = 300;

struct NameReplaceKey {
    std::string prefix;               // upper-cased
    std::vector<std::string> bodies;  // upper-cased, in the order read
};
extern std::vector<NameReplaceKey> NameReplaceKeys;

// Empties both set lists and NameReplaceKeys, with room reserved.
void CreateSetLists();

}  // namespace tsuzuri
