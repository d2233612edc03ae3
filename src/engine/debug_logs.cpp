/*
 * Keeps the error and sequence logs as line lists that exist only when CreateDebugLogs switches
 * them on. Callers append through the raw pointers the getters return. SaveDebugLogs writes each
 * existing list with an atomic file write and reports a failed write only on stderr.
 */
#include "engine/debug_logs.h"

#include <memory>

#include "kit/files.h"
#include "kit/system.h"

namespace tsuzuri {

namespace {

std::unique_ptr<std::vector<std::string>> g_errorLog;
std::unique_ptr<std::vector<std::string>> g_sequenceLog;

constexpr std::string_view kErrorLogFile = "_LOG_ERR.TXT";
constexpr std::string_view kSequenceLogFile = "_LOG_SEQ.TXT";

void SaveLog(const std::vector<std::string>* log, std::string_view path) {
    // A log whose switch is off writes nothing and leaves any older file in place.
    if (log == nullptr) return;
    if (!WriteTextLines(path, *log)) kit::LogToStderr(std::string("The log file could not be written: ") + std::string(path));
}

}  // namespace

void CreateDebugLogs(bool errorLog, bool sequenceLog) {
    // A second call drops the earlier lists, so a pointer fetched before it refers to the dropped
    // list.
    g_errorLog = errorLog ? std::make_unique<std::vector<std::string>>() : nullptr;
    g_sequenceLog = sequenceLog ? std::make_unique<std::vector<std::string>>() : nullptr;
}

std::vector<std::string>* GetErrorLog() { return g_errorLog.get(); }
std::vector<std::string>* GetSequenceLog() { return g_sequenceLog.get(); }

void SaveDebugLogs() {
    SaveLog(g_errorLog.get(), kErrorLogFile);
    SaveLog(g_sequenceLog.get(), kSequenceLogFile);
}

void RemoveDebugLogLeftovers() { kit::RemoveAtomicWriteLeftovers("", {kErrorLogFile, kSequenceLogFile}); }

// An empty list writes an empty file. Every line, including the last, ends in CR LF.
bool WriteTextLines(std::string_view enginePath, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return kit::WriteFileAtomic(enginePath, text.data(), text.size());
}

}  // namespace tsuzuri
