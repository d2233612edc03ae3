// The start-up sequence: everything between the kit's set-up and the first
// frame (the kit's initialisation, folders, system data, the safe-mode key,
// the screen mode, archives, scripts, fonts, the first scene and the set
// definitions), each step traced in the start-up log when it is switched
// on. A failure shows its message and sets EngineRuntime::quitRequested.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

// Its result is not used: failures are reported through quitRequested.
// 0 when the sequence ran to its end, -1 when it stopped.
int InitializeEngine();

// The start-up log file, in the data folder (Shift-JIS where it is used).
inline constexpr std::string_view kStartupLogFileUtf8 = "起動ログ.txt";

// Folders and facts the sequence records for the rest of the run.
struct StartupState {
    std::string startupDirectory;    // the data folder
    std::string saveDirectory;       // startupDirectory + "\save"
    std::string mediaTempDirectory;  // the temporary folder as an engine path, with a trailing separator
    std::uint32_t randomSeed = 0;
    // Set once the player's system data has been read: only then may the
    // exit write it back.
    bool systemDataRead = false;
    // The message of the failure that stopped the sequence (Shift-JIS), or "".
    std::string failureMessage;
    // What the start told of the game's missing archives and pictures
    // (English, one line each).
    std::vector<std::string> notices;
    // The start-up log's lines of this run, kept whether or not it is written.
    std::vector<std::string> logLines;
};
StartupState& GetStartupState();

// Day of the month x 86400 + hour x 3600 + minute x 60 + second.
std::uint32_t StartupRandomSeed();

}  // namespace tsuzuri
