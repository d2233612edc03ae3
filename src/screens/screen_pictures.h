// The system pictures without which a screen or panel opens invisibly, for
// the screens this game offers: one table, checked once at start-up so that
// an author hears of a missing sheet before a player meets a blank screen.
#pragma once

#include <string>
#include <vector>

namespace tsuzuri {

struct MissingScreenPictures {
    std::string screen;                 // as the player knows it, in English ("save and load screen")
    std::vector<std::string> pictures;  // upper-cased names, in the table's order
};

// The screens the game offers (by its configuration and system definitions)
// whose pictures are in none of its archives, each with the pictures it
// lacks. Reads the archive indexes, so it runs after they are loaded.
std::vector<MissingScreenPictures> FindMissingScreenPictures();

}  // namespace tsuzuri
