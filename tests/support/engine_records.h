// Keeps a copy of the engine's shared records (the configuration record and
// state, the runtime and the script variables) and puts it back when it
// goes out of scope, so that a test that loads a configuration or runs the
// program leaves the next test the records it found.
#pragma once

#include "core/engine_runtime.h"
#include "core/game_config.h"
#include "core/script_variables.h"
#include "data/configuration.h"

namespace testing_support {

class SavedEngineRecords {
public:
    SavedEngineRecords()
        : config_(tsuzuri::GetGameConfig()),
          state_(tsuzuri::GetConfigurationState()),
          runtime_(tsuzuri::GetEngineRuntime()),
          variables_(tsuzuri::GetScriptVariables()) {}
    ~SavedEngineRecords() {
        tsuzuri::GetGameConfig() = config_;
        tsuzuri::GetConfigurationState() = state_;
        tsuzuri::GetEngineRuntime() = runtime_;
        tsuzuri::GetScriptVariables() = variables_;
    }
    SavedEngineRecords(const SavedEngineRecords&) = delete;
    SavedEngineRecords& operator=(const SavedEngineRecords&) = delete;

private:
    tsuzuri::GameConfig config_;
    tsuzuri::ConfigurationState state_;
    tsuzuri::EngineRuntime runtime_;
    tsuzuri::ScriptVariables variables_;
};

}  // namespace testing_support
