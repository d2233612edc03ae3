#include "kit/system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/clock.h"
#include "support/temp_folder.h"

using namespace kit;

TEST(System, SecondInstanceLockIsRefusedWhileTheFirstHoldsIt) {
    testing_support::TempFolder dir;
    // The child is forked before the lock is taken, so it shares no
    // descriptor with the holder and competes like a second start.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    if (pid == 0) {
        char c;
        close(go[1]);
        if (read(go[0], &c, 1) != 1) _exit(2);
        _exit(AcquireInstanceLock("TARN_EXEC") == InstanceLock::HeldElsewhere ? 0 : 1);
    }
    close(go[0]);
    ASSERT_EQ(AcquireInstanceLock("TARN_EXEC"), InstanceLock::Acquired);
    ASSERT_EQ(write(go[1], "x", 1), 1);
    close(go[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ReleaseInstanceLock();
    EXPECT_EQ(AcquireInstanceLock("TARN_EXEC"), InstanceLock::Acquired);
    ReleaseInstanceLock();
}

// The lock's file is the user's own even in the shared temporary folder:
// what another user (or anyone) put at the common name stops nothing, and
// what stands at this user's name is never followed or borrowed.
TEST(System, InstanceLockIsPerUserAndFollowsNoLink) {
    const std::string uidName = "tsuzuri-" + std::to_string(::geteuid()) + "-TARN_EXEC.lock";
    enum Plant { kNothing, kFolderAtCommonName, kLinkAtCommonName, kLinkAtUserName, kOtherUsersFileAtUserName };
    struct Case {
        const char* what;
        bool runtimeSet;
        Plant plant;
        InstanceLock expected;
    };
    const Case cases[] = {
        {"runtime folder", true, kNothing, InstanceLock::Acquired},
        {"temporary folder", false, kNothing, InstanceLock::Acquired},
        {"temporary folder, the common name taken", false, kFolderAtCommonName, InstanceLock::Acquired},
        {"temporary folder, a link at the common name", false, kLinkAtCommonName, InstanceLock::Acquired},
        {"temporary folder, a link at the user's name", false, kLinkAtUserName, InstanceLock::Failed},
        {"runtime folder, a link at the user's name", true, kLinkAtUserName, InstanceLock::Failed},
        {"temporary folder, another user's file at the user's name", false, kOtherUsersFileAtUserName,
         InstanceLock::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempFolder dir;
        const std::string tmp = dir.file("tmp");
        std::filesystem::create_directories(tmp);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        if (!c.runtimeSet) ::unsetenv("XDG_RUNTIME_DIR");
        const std::string folder = c.runtimeSet ? dir.file("runtime") : tmp;
        // Where a followed link would make a file.
        const std::string target = dir.file("elsewhere.lock");
        switch (c.plant) {
        case kNothing: break;
        case kFolderAtCommonName:
            // Something this user cannot open, as another user's private file.
            std::filesystem::create_directories(folder + "/tsuzuri-TARN_EXEC.lock");
            break;
        case kLinkAtCommonName: std::filesystem::create_symlink(target, folder + "/tsuzuri-TARN_EXEC.lock"); break;
        case kLinkAtUserName: std::filesystem::create_symlink(target, folder + "/" + uidName); break;
        case kOtherUsersFileAtUserName:
            dir.write(c.runtimeSet ? "runtime/" + uidName : "tmp/" + uidName, "");
            if (::chown((folder + "/" + uidName).c_str(), ::geteuid() + 1, ::getegid()) != 0) {
                ::unsetenv("TMPDIR");
                continue;  // only a privileged run can give a file away
            }
            break;
        }
        const InstanceLock got = AcquireInstanceLock("TARN_EXEC");
        EXPECT_EQ(got, c.expected);
        EXPECT_FALSE(std::filesystem::exists(target)) << "a link was followed";
        if (c.expected == InstanceLock::Acquired) {
            struct stat st {};
            ASSERT_EQ(::lstat((folder + "/" + uidName).c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        if (got == InstanceLock::Acquired) ReleaseInstanceLock();
        ::unsetenv("TMPDIR");
    }
}

TEST(Clock, VirtualClockMovesOnlyWhenToldAndWrapsSafely) {
    UseVirtualClock(true);
    SetVirtualClockMs(0xFFFFFFF0u);
    std::uint32_t start = GetNowMs();
    SleepMs(32);
    EXPECT_EQ(MsBetween(start, GetNowMs()), 32);
    EXPECT_TRUE(MsReached(GetNowMs(), start + 20));
    EXPECT_FALSE(MsReached(start, start + 20));
    UseVirtualClock(false);
}

TEST(System, TempFolderAndDesktop) {
    EXPECT_FALSE(GetTempFolder().empty());
    EXPECT_EQ(OpenWithDesktop(""), -1);
}
