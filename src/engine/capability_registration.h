// The one place where the capabilities register what lower layers call: the
// command handlers of the families above the interpreter join its dispatch
// table, and the driver fills the rows the interpreter's commands call up
// through. The program and the scenario tests call it before the engine
// starts; calling it again changes nothing.
#pragma once

namespace tsuzuri {

void RegisterCapabilityEntries();

}  // namespace tsuzuri
