/*
 * Holds the one ModeWords record every layer shares, created on first use.
 */
#include "core/mode_words.h"

namespace tsuzuri {

ModeWords& GetModeWords() {
    static ModeWords words;
    return words;
}

}  // namespace tsuzuri
