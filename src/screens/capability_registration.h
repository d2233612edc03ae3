// Every subsystem above the engine core registers its entry functions in the
// engine's tables here, in one place: the program and the scenario tests
// call it before the engine starts.
#pragma once

namespace tsuzuri {

void RegisterCapabilityEntries();

}  // namespace tsuzuri
