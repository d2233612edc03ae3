// The expanded sprite and background set definitions: string lists whose
// lines beginning with '#' name composite pictures, each followed by its
// layer lines. Filled at start-up from the definition scripts "_sprset" and
// "_bgset"; until that expansion is built they stay empty.
#pragma once

#include <string>
#include <vector>

namespace tsuzuri {

extern std::vector<std::string> SpriteSetList;
extern std::vector<std::string> BgSetList;

}  // namespace tsuzuri
