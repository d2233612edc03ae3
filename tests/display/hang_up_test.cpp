// The terminal a game was started from closed while its window is open: the
// hang-up (SIGHUP) closes the window as a player's close does, so the game
// writes its settings and ends with status 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/child_processes.h"
#include "support/demo_game.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace child_processes;
using namespace testing_support;

TEST(HangUp, ClosesTheWindowAndTheGameEndsThroughItsExitSteps) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!ProgramOnPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh)";
    TempFolder folder;
    const std::string game = folder.path() + "/game";
    fs::copy(DemoGameFolder(), game, fs::copy_options::recursive);
    fs::create_directories(folder.path() + "/runtime");
    XServer x;
    std::string error;
    ASSERT_TRUE(x.Start(folder.path() + "/xvfb.log", error)) << error;

    Child engine;
    const std::string engineLog = folder.path() + "/engine.log";
    ASSERT_TRUE(SpawnOnDisplay(engine, std::string(TSUZURI_BINARY_DIR) + "/tsuzuri", folder.path(), game, x.display(),
                               engineLog));
    bool found = false;
    const std::string ids = Output("DISPLAY=" + x.display() + " timeout 60 xdotool search --sync --onlyvisible --pid " +
                                       std::to_string(engine.pid()) + " 2>/dev/null",
                                   &found);
    ASSERT_TRUE(found && !ids.empty()) << "the engine's window did not appear; it said:\n" << LogText(engineLog);

    ::kill(engine.pid(), SIGHUP);
    const bool ended = WaitUntil([&] { return !engine.Running(); }, std::chrono::seconds(30));
    const int status = engine.Stop();  // -1 for a signal, or when it had to be killed
    EXPECT_TRUE(ended) << "the engine still ran 30 s later; it said:\n" << LogText(engineLog);
    EXPECT_EQ(status, 0) << "it said:\n" << LogText(engineLog);
    EXPECT_TRUE(fs::exists(game + "/save/save00.sav"));
}

}  // namespace
