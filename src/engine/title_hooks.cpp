#include "engine/title_hooks.h"

namespace tsuzuri {

// This title has no special commands and no dictionary.
void RunSpecialCommand(int number) {}
void ShowDictionaryEntry(int number) {}

}  // namespace tsuzuri
