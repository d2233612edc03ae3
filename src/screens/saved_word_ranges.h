// The meaningful range of every value that a loaded save hands to
// arithmetic, layout or an index: the engine state words (those the load
// copies into the mode words among them) and the values the header keeps as
// text. A save is anyone's file: a value outside its range would overflow a
// sum or reach past an array, so the load brings each one into range before
// the running game takes it. A file written by the engine lies inside every
// range and loads unchanged.
#pragma once

#include <cstdint>
#include <span>

#include "core/script_variables.h"
#include "presentation/sprites.h"

namespace tsuzuri {

struct SavedWordRange {
    int first;  // engine state word numbers, both included
    int last;
    std::int32_t low;
    std::int32_t high;
};

std::span<const SavedWordRange> SavedEngineStateRanges();

// Brings the words into their ranges; a zoom and pan that could not run
// its course without leaving them ends at its target. Returns how many
// words changed.
int BringSavedWordsIntoRange(std::span<std::int32_t, kEngineStateCount> words);

// The free-placement positions of the sprite slots past the words, kept as
// text: each into the pixel range of the sprite layout words. Returns how
// many changed.
int BringSavedPositionsIntoRange(std::span<SpritePosition> positions);

// A stored block depth that the blocks can hold (0 to the deepest block).
bool SavedBlockDepthInRange(std::int32_t depth);

}  // namespace tsuzuri
