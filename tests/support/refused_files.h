// Files the system refuses, made for real rather than faked inside the
// engine: a file the player may not read, and a disk with no room left.
#pragma once

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace testing_support {

// While it lives, the calling thread's reads and writes are checked against
// the permission bits also when the tests run as root: the two capabilities
// that pass over them are set aside, and taken back at the end. (Root reads
// a file of mode 000 otherwise, where a player could not.)
class PermissionBitsApply {
public:
    PermissionBitsApply() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, kept_) != 0) return;
        __user_cap_data_struct lowered[2] = {kept_[0], kept_[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~PermissionBitsApply() {
        if (lowered_) ::syscall(SYS_capset, &header_, kept_);
    }
    PermissionBitsApply(const PermissionBitsApply&) = delete;
    PermissionBitsApply& operator=(const PermissionBitsApply&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct kept_[2]{};
    bool lowered_ = false;
};

// While it lives, the disk takes no more bytes from this process: a write
// fails as on a full disk (the file size limit is 0; the signal it raises
// is ignored, so the write returns its error instead).
class NoRoomOnDisk {
public:
    NoRoomOnDisk() {
        ::getrlimit(RLIMIT_FSIZE, &kept_);
        keptSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = kept_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoomOnDisk() {
        ::setrlimit(RLIMIT_FSIZE, &kept_);
        std::signal(SIGXFSZ, keptSignal_);
    }
    NoRoomOnDisk(const NoRoomOnDisk&) = delete;
    NoRoomOnDisk& operator=(const NoRoomOnDisk&) = delete;

private:
    rlimit kept_{};
    void (*keptSignal_)(int) = SIG_DFL;
};

// Standard error caught through a pipe while it lives: a full disk refuses
// the file that Google Test's own capture writes to, but not a pipe. Keep
// what is said short of the pipe's buffer (64 KB).
class StderrThroughPipe {
public:
    StderrThroughPipe() {
        std::fflush(stderr);
        if (::pipe(pipe_) != 0) return;
        kept_ = ::dup(STDERR_FILENO);
        ::dup2(pipe_[1], STDERR_FILENO);
        ::close(pipe_[1]);
    }
    ~StderrThroughPipe() { Take(); }
    StderrThroughPipe(const StderrThroughPipe&) = delete;
    StderrThroughPipe& operator=(const StderrThroughPipe&) = delete;

    // What was said; standard error goes back where it went.
    std::string Take() {
        if (kept_ < 0) return said_;
        std::fflush(stderr);
        ::dup2(kept_, STDERR_FILENO);
        ::close(kept_);
        kept_ = -1;
        char buf[4096];
        for (ssize_t n; (n = ::read(pipe_[0], buf, sizeof buf)) > 0;) said_.append(buf, static_cast<std::size_t>(n));
        ::close(pipe_[0]);
        return said_;
    }

private:
    int pipe_[2] = {-1, -1};
    int kept_ = -1;
    std::string said_;
};

}  // namespace testing_support
