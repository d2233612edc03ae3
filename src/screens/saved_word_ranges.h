// The meaningful range of every engine state word that a loaded save hands
// to arithmetic, layout or an index. A save is anyone's file: a word outside
// its range would overflow a sum or reach past an array, so the load brings
// each one into range before the running game takes it. A file written by
// the engine lies inside every range and loads unchanged.
#pragma once

#include <cstdint>
#include <span>

#include "core/script_variables.h"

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

}  // namespace tsuzuri
