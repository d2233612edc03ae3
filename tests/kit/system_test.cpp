#include "kit/system.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
