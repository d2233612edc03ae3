// The developer's logs: the error log and the sequence log, kept in memory
// while their engine-wide switches ("TN_LOG_ERR", "TN_LOG_SEQ") are on and
// written once, when the program ends, to "_LOG_ERR.TXT" and "_LOG_SEQ.TXT"
// in the data folder. Neither is ever trimmed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

// Start-up: a log exists from here on only when its switch is on; an older
// log of the run is dropped.
void CreateDebugLogs(bool errorLog, bool sequenceLog);
// Null while the log's switch is off.
std::vector<std::string>* GetErrorLog();
std::vector<std::string>* GetSequenceLog();

// Writes each log that exists, replacing an older file.
void SaveDebugLogs();
// Start-up: removes what a write of either log that a stop cut short left
// in the data folder.
void RemoveDebugLogLeftovers();

// A list written as text, one line per entry with CR LF after each, through
// an atomic write; false when it could not be written.
bool WriteTextLines(std::string_view enginePath, const std::vector<std::string>& lines);

}  // namespace tsuzuri
