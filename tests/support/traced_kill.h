// A program run as a child under trace and killed (SIGKILL) as it enters a
// system call on a file of a given name: a kill at a moment a test can name,
// in a program the test does not build, with no timing to guess.
//
// Header only; Linux (PTRACE_GET_SYSCALL_INFO).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace traced_kill {

struct Outcome {
    bool killed = false;  // killed at the call
    std::string file;     // the host path of the call's file then
    std::string failure;  // why not, when not
};

// Runs argv (argv[0] a path) with exactly the environment env in folder,
// its output to logFile, and kills it as it enters the system call
// syscallNumber (SYS_close, SYS_fsync, ...) whose first argument is a
// descriptor of a file whose path holds pathPart. A program that has not
// got there within patience is killed too, and the outcome says so.
inline Outcome RunAndKillAtCall(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                const std::string& folder, const std::string& logFile, long syscallNumber,
                                const std::string& pathPart, std::chrono::seconds patience) {
    Outcome outcome;
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a child of a threaded process.
    std::vector<char*> args, envs;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envs.push_back(const_cast<char*>(e.c_str()));
    envs.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        outcome.failure = "no fork";
        return outcome;
    }
    if (pid == 0) {
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (log < 0 || none < 0 || ::dup2(none, 0) < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0) ::_exit(126);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
        ::execve(args[0], args.data(), envs.data());
        ::_exit(127);
    }
    // The child stops at its exec; from there on each system call stops it
    // twice (entry and exit), and a signal stops it on its way in.
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        outcome.failure = "the program did not start (status " + std::to_string(status) + ")";
        return outcome;
    }
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    std::atomic<bool> over{false};
    std::thread watchdog([&] {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (!over && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!over) ::kill(pid, SIGKILL);
    });
    int passOn = 0;  // a signal on its way to the program
    bool reaped = false;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, passOn) != 0 || ::waitpid(pid, &status, 0) != pid) {
            outcome.failure = "the trace was lost";
            break;
        }
        passOn = 0;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            reaped = true;
            outcome.failure = WIFEXITED(status) ? "the program ended (status " + std::to_string(WEXITSTATUS(status)) +
                                                      ") without the call"
                                                : "the program was killed before the call (too slow?)";
            break;
        }
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            if (WSTOPSIG(status) != SIGTRAP) passOn = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info call{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof call), &call) <= 0 ||
            call.op != PTRACE_SYSCALL_INFO_ENTRY || call.entry.nr != static_cast<std::uint64_t>(syscallNumber))
            continue;
        char target[4096];
        const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(call.entry.args[0]);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0 || std::string(target, static_cast<std::size_t>(n)).find(pathPart) == std::string::npos) continue;
        outcome.file.assign(target, static_cast<std::size_t>(n));
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) == pid && !WIFSIGNALED(status) && !WIFEXITED(status)) {
        }
        reaped = true;
        outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!outcome.killed) outcome.failure = "the kill did not end the program";
        break;
    }
    over = true;
    watchdog.join();
    if (!reaped) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return outcome;
}

}  // namespace traced_kill
