/*
 * Storage for the two expanded set lists; both start empty.
 */
#include "engine/set_definitions.h"

namespace tsuzuri {

std::vector<std::string> SpriteSetList;
std::vector<std::string> BgSetList;

}  // namespace tsuzuri
