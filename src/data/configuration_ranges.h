// The ranges a layout record's values must keep for the engine to work with
// them. One table serves the start, which corrects a value outside its range
// and says so, and the configuration tool, which refuses a record with a
// value that cannot work and warns about one the start corrects into
// something that still works; so the two never disagree.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/game_config.h"

namespace tsuzuri {

// The largest game side the engine accepts; a record asking for a size that
// is not positive or above this is refused in favour of 640 x 480.
constexpr int kMaxGameSide = 8192;
// The largest message font size whose glyph maps (body and outline) fit the
// 64 KB work buffers of the glyph renderer.
constexpr int kMaxMessageFontSize = 164;

// One value found outside its range, and what the start made of it.
struct ConfigRangeFinding {
    const char* field = "";      // its name in the tool's text form
    bool refused = false;        // the tool refuses it; else the tool warns
    std::string problem;         // the value and its range
    std::string correction;      // what the start does, as "use 1"
    std::string advice;          // what the author does about it
    std::vector<int> offsets;    // the record bytes that hold the value
};

// A row of the table: a field, whether the tool refuses or warns, and the
// check, which finds a value outside the range and corrects the
// configuration as the start does.
struct ConfigRange {
    const char* field;
    bool refused;
    bool (*check)(GameConfig& config, ConfigRangeFinding& finding);
};

std::span<const ConfigRange> GetConfigRanges();

// Checks a decoded configuration row by row in the table's order (the game
// size first: the window checks measure against it), correcting every value
// outside its range. The game size must already follow the size preset.
std::vector<ConfigRangeFinding> CorrectConfigRanges(GameConfig& config);

// How the start says a finding: "FIELD: PROBLEM; the engine will CORRECTION".
std::string DescribeConfigCorrection(const ConfigRangeFinding& finding);

}  // namespace tsuzuri
