// The start-up sequence: everything between the kit's set-up and the first
// frame (the kit's initialisation, folders, system data, archives, scripts,
// fonts, the first scene). A failure sets EngineRuntime::quitRequested.
#pragma once

namespace tsuzuri {

// Its result is not used: failures are reported through quitRequested.
int InitializeEngine();

}  // namespace tsuzuri
