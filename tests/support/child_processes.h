// Child processes for the real-display check and the whole-engine
// benchmarks: a spawned program ended when its guard goes, a shell
// command's output, a wait with a timeout, and a virtual X server (Xvfb) on
// a display number it picks itself.
//
// Header only and free of test libraries: the benchmarks include it too.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace child_processes {

using Clock = std::chrono::steady_clock;

// A child process, ended (SIGTERM, then SIGKILL) when the guard goes.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Stop(); }

    // Output and errors go to `logFile`; `passFd` becomes descriptor 3.
    bool Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& folder,
               const std::string& logFile, int passFd = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        std::vector<char*> args, envs;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env) envs.push_back(const_cast<char*>(e.c_str()));
        envs.push_back(nullptr);
        const int failed = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envs.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed) pid_ = -1;
        return !failed;
    }

    pid_t pid() const { return pid_; }
    bool Running() {
        if (pid_ <= 0 || exited_) return false;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }
    // The exit status after a polite stop; -1 when it had to be killed.
    int Stop() {
        if (pid_ <= 0) return -1;
        if (Running()) {
            kill(pid_, SIGTERM);
            const auto end = Clock::now() + std::chrono::seconds(10);
            while (Running() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (Running()) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status_, 0);
                exited_ = true;
                pid_ = -1;
                return -1;
            }
        }
        pid_ = -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

// This environment with the names in `set` given those values and the names
// in `drop` left out.
inline std::vector<std::string> Environment(const std::map<std::string, std::string>& set, const std::vector<std::string>& drop) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool dropped = set.count(name) > 0;
        for (const std::string& d : drop) dropped = dropped || name == d;
        if (!dropped) out.push_back(entry);
    }
    for (const auto& [name, value] : set) out.push_back(name + "=" + value);
    return out;
}

// Starts `program` in the folder `game` on the X display `display` as a
// player starts it: SDL's silent audio driver, the XDG folders inside
// `folder` (its "runtime" folder made beforehand), no headless switch, no
// leak report at the end; its output to `log`.
inline bool SpawnOnDisplay(Child& child, const std::string& program, const std::string& folder, const std::string& game,
                           const std::string& display, const std::string& log) {
    return child.Spawn({program},
                       Environment({{"DISPLAY", display},
                                    {"SDL_AUDIODRIVER", "dummy"},
                                    {"ASAN_OPTIONS", "detect_leaks=0"},
                                    {"XDG_RUNTIME_DIR", folder + "/runtime"},
                                    {"XDG_CONFIG_HOME", folder + "/config"},
                                    {"XDG_CACHE_HOME", folder + "/cache"},
                                    {"XDG_DATA_HOME", folder + "/data"}},
                                   {"TSUZURI_HEADLESS", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}),
                       game, log);
}

// What a child wrote to its log file so far ("" when there is none).
inline std::string LogText(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// A shell command's output; `ok` says whether it exited with status 0.
inline std::string Output(const std::string& command, bool* ok = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (ok) *ok = false;
        return out;
    }
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    if (ok) *ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// Whether a program of that name is on the search path.
inline bool ProgramOnPath(const std::string& name) {
    bool ok = false;
    Output("command -v '" + name + "' >/dev/null 2>&1", &ok);
    return ok;
}

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

// A virtual X server on a display number it picks itself.
class XServer {
public:
    bool Start(const std::string& logFile, std::string& error) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error = "no pipe";
            return false;
        }
        const bool spawned = server_.Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                                           Environment({}, {}), "", logFile, fds[1]);
        close(fds[1]);
        std::string number;
        if (spawned) {
            pollfd p{fds[0], POLLIN, 0};
            const auto end = Clock::now() + std::chrono::seconds(30);
            while (number.find('\n') == std::string::npos && Clock::now() < end) {
                if (poll(&p, 1, 100) <= 0) continue;
                char c[16];
                const ssize_t n = read(fds[0], c, sizeof c);
                if (n <= 0) break;
                number.append(c, static_cast<std::size_t>(n));
            }
        }
        close(fds[0]);
        if (!spawned || number.find('\n') == std::string::npos) {
            error = spawned ? "Xvfb gave no display number within 30 s" : "Xvfb could not be started (scripts/setup.sh installs it)";
            return false;
        }
        display_ = ":" + number.substr(0, number.find('\n'));
        return true;
    }
    const std::string& display() const { return display_; }

private:
    Child server_;
    std::string display_;
};

}  // namespace child_processes
