/*
 * Defines the three start-up tables; CreateSetLists empties them and reserves room only in the two
 * set lists.
 */
#include "data/set_definitions.h"

namespace tsuzuri {

std::vector<std::string> SpriteSetList;
std::vector<std::string> BgSetList;
std::vector<NameReplaceKey> NameReplaceKeys;

void CreateSetLists() {
    SpriteSetList.clear();
    BgSetList.clear();
    NameReplaceKeys.clear();
    SpriteSetList.reserve(kSetListReserve);
    BgSetList.reserve(kSetListReserve);
}

}  // namespace tsuzuri
