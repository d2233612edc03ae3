// The program entry: a second start leaves silently while the first runs, a
// start runs the loop until the window closes and then its exit steps, and
// an exception that reaches the entry is shown rather than thrown on.
#include "engine/program_entry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/game_config.h"
#include "core/script_message.h"
#include "data/configuration.h"
#include "engine/screen_modes.h"
#include "engine/startup.h"
#include "frame_test_support.h"
#include "kit/headless.h"
#include "kit/registry.h"
#include "kit/sjis.h"
#include "kit/system.h"
#include "kit/window.h"
#include "support/temp_folder.h"
#include "writers/config_writer.h"
#include "writers/data_archive_writer.h"

using namespace tsuzuri;

namespace {

// A game folder with a layout record as the current folder, the kit headless
// and every entry recorded.
class ProgramEntry : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        std::vector<std::uint8_t> record;
        std::string error;
        ASSERT_TRUE(tools::ParseConfigText("title = \"テスト\"\ncaption = \"テストの窓\"\n"
                                           "registry_key = \"Tsuzuri\\\\Entry\"\nregistry_section = \"SEC\"\n"
                                           "size_preset = 1\n",
                                           record, error))
            << error;
        dir_.write("_CONFIG.TRN", std::string(record.begin(), record.end()));
        kit::HeadlessReset();
        frame_test::ResetFrameWorld();
        GetEngineRuntime() = EngineRuntime{};
        SetScriptMessagesQuiet(true);
    }
    void TearDown() override {
        kit::HeadlessReset();
        frame_test::LeaveFrameWorld();
        std::filesystem::current_path(old_);
        SetScriptMessagesQuiet(false);
    }

    testing_support::TempFolder dir_;
    std::filesystem::path old_;
};

}  // namespace

TEST_F(ProgramEntry, ASecondStartLeavesSilentlyWhileTheFirstRuns) {
    // The child is forked before the first instance takes the lock, so that
    // it shares no lock with it and starts like a second program.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    if (pid == 0) {
        char c;
        close(go[1]);
        if (read(go[0], &c, 1) != 1) _exit(2);
        kit::HeadlessPushClose();  // were it to start, it would end at once
        const int status = WinMain("");
        // Nothing read, no window opened, no system data written, and the
        // first still holds its lock.
        bool silent = GetEngineRuntime().gameWidth == 0 && !kit::IsKitInitialized() &&
                      kit::GetHeadlessWindowState().presents == 0 && frame_test::Calls().empty();
        bool firstUntouched = kit::AcquireInstanceLock(kInstanceLockName) == kit::InstanceLock::HeldElsewhere;
        _exit(silent && firstUntouched && status == kExitAlreadyRunning ? 0 : 1);
    }
    close(go[0]);
    ASSERT_EQ(kit::AcquireInstanceLock(kInstanceLockName), kit::InstanceLock::Acquired);
    ASSERT_EQ(write(go[1], "x", 1), 1);
    close(go[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    kit::ReleaseInstanceLock();
}

TEST_F(ProgramEntry, AStartRunsUntilTheWindowClosesThenTheExitSteps) {
    // Start-up needs the script archive and a start script to get as far as
    // the frame loop.
    std::string error;
    std::vector<std::uint8_t> archive = writers::BuildDataArchive(writers::DataArchiveWriteKind::ScriptPlain, {}, error);
    dir_.write("tn_scr.trn", std::string(archive.begin(), archive.end()));
    kit::HeadlessPushClose();
    EXPECT_EQ(WinMain("-debug x"), kExitQuit);
    EXPECT_EQ(GetCommandLine(), "-DEBUG X");
    EXPECT_EQ(GetEngineRuntime().gameWidth, 800);
    EXPECT_EQ(GetEngineRuntime().refreshRate, 60);
    EXPECT_EQ(GetEngineRuntime().pacingClass, 2);
    EXPECT_EQ(kit::GetHeadlessWindowState().titleUtf8, "テストの窓");
    EXPECT_FALSE(kit::IsKitInitialized());
    // Start-up read the two system tables, loaded the start script and the
    // two set scripts; one frame ran before the close was seen; the system
    // data was written. Start-up left the scene running the script, so the
    // frame stepped it.
    EXPECT_EQ(frame_test::CallText(),
              "loadScript(_START,0) "
              "loadScript(_SPRSET,1) loadScript(_BGSET,1) "
              "executeScriptStep(0)");
    EXPECT_TRUE(std::filesystem::exists(dir_.file("save/save00.sav")));
    // The lock was given back.
    EXPECT_EQ(kit::AcquireInstanceLock(kInstanceLockName), kit::InstanceLock::Acquired);
    kit::ReleaseInstanceLock();
}

TEST_F(ProgramEntry, ALockThatCannotBeMadeDoesNotStopTheStart) {
    std::string runtimeDir = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", (dir_.path() + "/no/such/folder").c_str(), 1);
    kit::HeadlessPushClose();
    WinMain("");
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    EXPECT_EQ(GetEngineRuntime().gameWidth, 800);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("save/save00.sav")));  // the exit steps ran
}

TEST_F(ProgramEntry, NoLayoutRecordEndsBeforeAnyWindow) {
    std::filesystem::remove("_CONFIG.TRN");
    EXPECT_EQ(WinMain(""), kExitStartFailed);
    EXPECT_EQ(kit::GetHeadlessWindowState().presents, 0u);
    EXPECT_EQ(frame_test::CallText(), "");
}

TEST_F(ProgramEntry, QuittingFromFullScreenComesBackInFullScreen) {
    ASSERT_TRUE(kit::WriteRegistryInt("Software\\Tsuzuri\\Entry", "SEC", "CFG_SCR", 1));
    kit::HeadlessPushClose();
    WinMain("");
    EXPECT_EQ(GetConfigurationState().screenMode, 0);  // the window was switched back
    EXPECT_EQ(kit::ReadRegistryInt("Software\\Tsuzuri\\Entry", "SEC", "CFG_SCR", -1), 1);
}

TEST_F(ProgramEntry, ScreenModeStoresThatFailAreReported) {
    ASSERT_TRUE(kit::WriteRegistryInt("Software\\Tsuzuri\\Entry", "SEC", "CFG_SCR", 1));
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    // The settings are read from the registry as it was loaded; from then on
    // its folder cannot be made.
    ASSERT_EQ(kit::ReadRegistryInt("Software\\Tsuzuri\\Entry", "SEC", "CFG_SCR", -1), 1);
    setenv("XDG_CONFIG_HOME", "/dev/null/config", 1);
    ClearRecentScriptMessages();
    kit::HeadlessPushClose();
    WinMain("");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Full screen at start, the window at exit, and full screen kept for the
    // next start: each store fails and each says so.
    int failures = 0;
    for (const ScriptMessage& m : GetRecentScriptMessages())
        failures += m.text == "CFG_SCR could not be stored in the registry" ? 1 : 0;
    EXPECT_EQ(failures, 3);
}

TEST_F(ProgramEntry, AnExceptionIsShownAndTheEntryReturns) {
    // Start-up goes to full screen, where listing the display's modes throws.
    ASSERT_TRUE(kit::WriteRegistryInt("Software\\Tsuzuri\\Entry", "SEC", "CFG_SCR", 1));
    ScreenModeBackend backend = KitScreenModeBackend();
    backend.listDisplayModes = []() -> std::vector<DisplayMode> { throw std::runtime_error("display broke"); };
    SetScreenModeBackend(backend);
    testing::internal::CaptureStderr();
    const int status = WinMain("");
    SetScreenModeBackend(KitScreenModeBackend());
    EXPECT_EQ(status, kExitError);
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("display broke"), std::string::npos);
    EXPECT_FALSE(kit::IsKitInitialized());
    EXPECT_EQ(kit::AcquireInstanceLock(kInstanceLockName), kit::InstanceLock::Acquired);
    kit::ReleaseInstanceLock();
}
