// The built demo game, started once per process as the program starts it
// (headless, on the virtual clock) in a folder of its own and played to its
// second stopping point: the study, Shiori, her line in the window. Targets
// that feed bytes through paths only a running game reaches (loading a save,
// reading the system data) start from here, as a player's load does. The
// folder goes when the process exits.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../bench/bench_demo.h"

namespace started_demo {

inline std::string& Folder() {
    static std::string folder;
    return folder;
}

inline void RemoveFolder() {
    std::error_code ec;
    if (!Folder().empty()) std::filesystem::remove_all(Folder(), ec);
}

// Starts the demo on the first call; aborts when it cannot, since a target
// that fuzzes a game that never started would look busy while testing
// nothing.
inline void Start() {
    if (!Folder().empty()) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tsuzuri-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        std::fprintf(stderr, "started_demo: no temporary folder\n");
        std::abort();
    }
    Folder() = name.data();
    std::atexit(RemoveFolder);
    const std::string game = Folder() + "/game";
    std::error_code ec;
    std::filesystem::copy(std::string(TSUZURI_BINARY_DIR) + "/demo-game", game,
                          std::filesystem::copy_options::recursive, ec);
    bench_demo::SetQuietEnvironment(Folder());
    if (ec || !bench_demo::StartEngine(game, true)) {
        std::fprintf(stderr, "started_demo: the demo game in %s/demo-game did not start\n", TSUZURI_BINARY_DIR);
        std::abort();
    }
    bench_demo::RunSteps(demo_checkpoints::StoryTo(2));
    if (tsuzuri::GetEngineRuntime().quitRequested != 0) {
        std::fprintf(stderr, "started_demo: the demo quit before its second stop\n");
        std::abort();
    }
}

// Frames as the frame loop runs them; a script that asked the game to quit
// is let go on, so the next input still finds a running game.
inline void RunFrames(int count) {
    tsuzuri::GetEngineRuntime().quitRequested = 0;
    bench_demo::RunFrames(count);
    tsuzuri::GetEngineRuntime().quitRequested = 0;
}

}  // namespace started_demo

namespace started_demo {

// The file a target loads: the input itself when it has the file's size
// (a whole save from the seeds), else the game's own file with the input
// laid over it from the offset its first two bytes pick, so a short input
// damages a real file anywhere instead of failing the size check.
inline std::vector<std::uint8_t> FileFromInput(const std::uint8_t* data, std::size_t size,
                                               const std::vector<std::uint8_t>& base) {
    if (size == base.size() || size < 2) return std::vector<std::uint8_t>(data, data + size);
    std::vector<std::uint8_t> file = base;
    const std::size_t at = (static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8) * base.size() / 65536;
    for (std::size_t i = 2; i < size && at + i - 2 < file.size(); ++i) file[at + i - 2] = data[i];
    return file;
}

// Replaces the file at an engine path; no flush, since nothing outlives
// the run.
inline void WriteEngineFile(const std::string& enginePath, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(kit::ToHostPath(enginePath).c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "started_demo: cannot write %s\n", enginePath.c_str());
        std::abort();
    }
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::vector<std::uint8_t> ReadEngineFile(const std::string& enginePath) {
    std::vector<std::uint8_t> bytes;
    if (!kit::ReadWholeFile(enginePath, bytes) || bytes.empty()) {
        std::fprintf(stderr, "started_demo: cannot read %s\n", enginePath.c_str());
        std::abort();
    }
    return bytes;
}

// The file the started game writes by `write` at its second stop: the base
// every short input is laid over.
template <typename Write>
std::vector<std::uint8_t> FileTheGameWrites(Write write, const std::string& enginePath) {
    Start();
    write();
    return ReadEngineFile(enginePath);
}

}  // namespace started_demo
