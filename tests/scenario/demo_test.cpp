// The demo game, built from its own sources in demo/, starts, runs its start
// script and waits for the player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>

#include "data/configuration.h"
#include "data/set_definitions.h"
#include "engine/screen_modes.h"
#include "kit/registry.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace scenario_testing;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

GameSources DemoSources() {
    const fs::path demo = fs::path(TSUZURI_SOURCE_DIR) / "demo";
    GameSources game;
    game.config = ReadText(demo / "config.txt");
    for (const auto& entry : fs::directory_iterator(demo / "scripts")) {
        if (entry.path().extension() != ".s") continue;
        std::vector<std::string> lines;
        std::istringstream text(ReadText(entry.path()));
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        game.scripts[entry.path().stem().string()] = lines;
    }
    return game;
}

TEST(DemoGame, StartsRunsItsStartScriptAndWaitsForThePlayer) {
    Scenario s;
    ASSERT_TRUE(s.Build(DemoSources()));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    EXPECT_FALSE(tsuzuri::SpriteSetList.empty());
    EXPECT_FALSE(tsuzuri::BgSetList.empty());
    s.RunFrames(30);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_EQ(s.MainScriptName(), "_START");  // still waiting for the click
    EXPECT_FALSE(s.Quit());
    s.Click(400, 300, 1, 4);  // held for four frames, as a player clicks
    s.RunFrames(10);
    EXPECT_EQ(s.MainScriptName(), "TITLE");
    s.Click(400, 300, 1, 4);  // held for four frames, as a player clicks
    s.RunFrames(10);
    EXPECT_EQ(s.V(2), 1);  // the title counts the clicks
    EXPECT_EQ(s.SceneMode(), 1);
}

TEST(DemoGame, ItsSettingsSurviveARestart) {
    Scenario s;
    ASSERT_TRUE(s.Build(DemoSources()));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    ASSERT_EQ(tsuzuri::SetScreenMode(tsuzuri::kMaximizedMode), 0);
    s.Stop();
    kit::ReloadRegistry();  // a new run knows only the file
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    EXPECT_EQ(tsuzuri::GetConfigurationState().screenMode, tsuzuri::kMaximizedMode);
}

// The engine program on the demo, as a shell starts it: its exit status and
// what it says on standard error.
TEST(DemoGame, TheProgramsExitStatusSaysHowItEnded) {
    Scenario s;
    ASSERT_TRUE(s.Build(DemoSources()));
    const std::string folder = s.GameFolder();
    const std::string runtimeDir = folder + "/run";
    fs::create_directories(runtimeDir);
    const std::string env = "ASAN_OPTIONS=detect_leaks=0 XDG_RUNTIME_DIR=" + runtimeDir + " XDG_CONFIG_HOME=" + folder +
                            "/config XDG_DATA_HOME=" + folder + "/data ";
    const std::string engine = std::string(TSUZURI_BINARY_DIR) + "/tsuzuri";
    const std::string lockHolder = "flock " + runtimeDir + "/tsuzuri-TARN_EXEC.lock ";
    struct Case {
        const char* what;
        std::string command;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"no display, no headless request", "env -u DISPLAY -u WAYLAND_DISPLAY -u TSUZURI_HEADLESS " + env + engine,
         1, "TSUZURI_HEADLESS=1"},
        // Headless, a person ends the run with Ctrl+C: a normal quit.
        {"quit", "env " + env + "TSUZURI_HEADLESS=1 timeout --preserve-status -s INT 3 " + engine, 0, ""},
        {"second copy", lockHolder + "env " + env + "TSUZURI_HEADLESS=1 " + engine, 2, "already running"},
    };
    for (const Case& c : cases) {
        const std::string command = "cd '" + folder + "' && " + c.command + " 2>'" + folder + "/stderr.txt'";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.what;
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.what;
        const std::string said = ReadText(fs::path(folder) / "stderr.txt");
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
    }
}

}  // namespace
