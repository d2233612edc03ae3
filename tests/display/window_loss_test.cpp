// The engine's window taken away by another X client, as a desktop's tools
// do: destroyed outright, or its whole connection cut. Xlib's own handlers
// would end the process from inside the call that met the error and then
// abort or hang in its exit. The engine must end by itself, with a status,
// and a destroyed window must close the game as a player's close does. So
// must the hang-up (SIGHUP) of the terminal the game was started from.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "support/child_processes.h"
#include "support/demo_game.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace child_processes;
using namespace testing_support;

struct WindowLoss {
    const char* name;
    const char* xdotoolCommand;  // or nothing, and the signal below
    int signal;
    int status;            // the engine's exit status
    const char* said;      // in its report
    bool writesItsSave;    // the save a close writes
};

void PrintTo(const WindowLoss& loss, std::ostream* out) { *out << loss.name; }

class WindowLost : public ::testing::TestWithParam<WindowLoss> {};

TEST_P(WindowLost, TheEngineEndsByItself) {
    const WindowLoss& c = GetParam();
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
    auto engineSaid = [&] { return LogText(engineLog); };
    const std::string display = "DISPLAY=" + x.display() + " ";
    bool found = false;
    const std::string ids = Output(display + "timeout 60 xdotool search --sync --onlyvisible --pid " +
                                       std::to_string(engine.pid()) + " 2>/dev/null",
                                   &found);
    ASSERT_TRUE(found && !ids.empty()) << "the engine's window did not appear; it said:\n" << engineSaid();
    // The logo is running: the engine is inside its frames, drawing.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    if (c.signal != 0) {
        ::kill(engine.pid(), c.signal);
    } else {
        bool done = false;
        Output(display + "xdotool " + c.xdotoolCommand + " " + ids.substr(0, ids.find('\n')) + " 2>&1", &done);
        ASSERT_TRUE(done) << "xdotool " << c.xdotoolCommand << " failed";
    }
    const bool ended = WaitUntil([&] { return !engine.Running(); }, std::chrono::seconds(30));
    const int status = engine.Stop();  // -1 for a signal, or when it had to be killed
    EXPECT_TRUE(ended) << "the engine still ran 30 s later; it said:\n" << engineSaid();
    EXPECT_EQ(status, c.status) << "it said:\n" << engineSaid();
    EXPECT_NE(engineSaid().find(c.said), std::string::npos) << engineSaid();
    EXPECT_EQ(fs::exists(game + "/save/save00.sav"), c.writesItsSave);
}

INSTANTIATE_TEST_SUITE_P(
    ByAnotherClient, WindowLost,
    ::testing::Values(WindowLoss{"Destroyed", "windowclose", 0, 0, "the window was destroyed by another program", true},
                      WindowLoss{"ConnectionCut", "windowkill", 0, 1, "the connection to the display was lost", false},
                      WindowLoss{"HangUp", "", SIGHUP, 0, "", true}),
    [](const ::testing::TestParamInfo<WindowLoss>& loss) { return std::string(loss.param.name); });

}  // namespace
