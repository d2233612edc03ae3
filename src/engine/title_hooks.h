// The per-title hooks that script commands reach.
#pragma once

namespace tsuzuri {

void RunSpecialCommand(int number);    // SPECIAL
void ShowDictionaryEntry(int number);  // DICT

}  // namespace tsuzuri
