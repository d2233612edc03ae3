#include "kit/system.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "kit/sjis.h"

extern char** environ;

namespace kit {

namespace {
int g_lockFd = -1;
std::string g_lockPath;

volatile std::sig_atomic_t g_terminationRequested = 0;
volatile std::sig_atomic_t g_catchingSignals = 0;
void OnTerminationSignal(int) { g_terminationRequested = 1; }
}  // namespace

void CatchTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    g_catchingSignals = 1;
    for (int signal : kTerminationSignals) ::sigaction(signal, &action, nullptr);
}

bool HandOverTerminationSignals() {
    if (g_catchingSignals == 0) return false;
    g_catchingSignals = 0;
    // A signal in the few instructions until the window's handler is in
    // place still takes the default action.
    for (int signal : kTerminationSignals) std::signal(signal, SIG_DFL);
    const bool requested = g_terminationRequested != 0;
    g_terminationRequested = 0;
    return requested;
}

void StopAtEntryForTest() {
    const char* v = std::getenv("TSUZURI_STOP_AT_ENTRY");
    if (v && std::string_view(v) == "1") ::raise(SIGSTOP);
}

bool IsHeadless() {
    const char* v = std::getenv("TSUZURI_HEADLESS");
    return v && std::string_view(v) == "1";
}

std::string GetTempFolder() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? std::string(t) : std::string("/tmp");
}

std::string GetUserCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/tsuzuri";
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.cache/tsuzuri" : std::string();
}

std::string GetUserDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/tsuzuri";
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.local/share/tsuzuri" : std::string();
}

InstanceLock AcquireInstanceLock(std::string_view name) {
    if (g_lockFd >= 0) return InstanceLock::Acquired;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = run && *run ? std::string(run) : GetTempFolder();
    std::string utf8;
    if (!Cp932ToUtf8(name, utf8)) return InstanceLock::Failed;
    for (char& c : utf8)
        if (c == '/' || c == '\\') c = '_';
    // The user's id in the name: the temporary folder is shared, and a file
    // another user left under a common name would stop this user's lock (or
    // let one user's copy keep another's from starting).
    const uid_t uid = ::geteuid();
    std::string path = folder + "/tsuzuri-" + std::to_string(uid) + "-" + utf8 + ".lock";
    // A symbolic link planted at the name is not followed, so the lock never
    // creates or truncates a file somewhere else.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return InstanceLock::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != uid) {
        // Not a plain file of this user's own: someone else could hold it.
        ::close(fd);
        return InstanceLock::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? InstanceLock::HeldElsewhere : InstanceLock::Failed;
    }
    g_lockFd = fd;
    g_lockPath = path;
    return InstanceLock::Acquired;
}

void ReleaseInstanceLock() {
    if (g_lockFd < 0) return;
    ::flock(g_lockFd, LOCK_UN);
    ::close(g_lockFd);
    g_lockFd = -1;
}

int OpenWithDesktop(std::string_view sjisText) {
    std::string utf8;
    if (!Cp932ToUtf8(sjisText, utf8) || utf8.empty()) return -1;
    char prog[] = "xdg-open";
    char* argv[] = {prog, utf8.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) return -1;
    // xdg-open hands the address to the desktop and exits; reap it so no
    // zombie stays behind, without blocking the frame loop.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return 0;
}

namespace {
std::mutex g_stderrLock;
int g_keptStderr = -1;  // standard error while a library's chatter is set aside
}  // namespace

void SetStandardErrorAside(bool aside) {
    std::lock_guard lock(g_stderrLock);
    std::fflush(stderr);
    if (aside && g_keptStderr < 0) {
        g_keptStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (g_keptStderr >= 0 && sink >= 0) ::dup2(sink, STDERR_FILENO);
        if (sink >= 0) ::close(sink);
    } else if (!aside && g_keptStderr >= 0) {
        ::dup2(g_keptStderr, STDERR_FILENO);
        ::close(g_keptStderr);
        g_keptStderr = -1;
    }
}

void LogToStderr(std::string_view sjisText) {
    const std::string line = Cp932ToUtf8Lossy(sjisText) + "\n";
    std::lock_guard lock(g_stderrLock);
    if (g_keptStderr < 0) {
        std::fputs(line.c_str(), stderr);
        return;
    }
    // The kit's own words still reach the player while the chatter is aside.
    for (std::size_t at = 0; at < line.size();) {
        const ssize_t n = ::write(g_keptStderr, line.data() + at, line.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
}

}  // namespace kit
