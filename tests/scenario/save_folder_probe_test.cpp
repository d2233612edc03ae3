// The start tests that the game's save folder can be written by making a
// file there and removing it. The engine program killed in between (a
// player who ends it from the task manager, a machine that goes down)
// leaves that file; the next start removes it.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_processes.h"
#include "support/scenario.h"
#include "support/traced_kill.h"

namespace {

using namespace scenario_testing;
namespace fs = std::filesystem;

std::vector<std::string> SaveFolderNames(const Scenario& s) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(s.GameFile("save"))) names.push_back(e.path().filename());
    return names;
}

TEST(SaveFolderProbe, AStartKilledDuringTheWriteTestLeavesAFileTheNextStartRemoves) {
    GameSources game;
    game.scripts["_start"] = {":IDLE", "@VSYNC", "@GO IDLE"};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    // Killed as it closes the file it made, before it removes it.
    const std::string log = s.GameFolder() + "/../engine.log";
    const traced_kill::Outcome kill = traced_kill::RunAndKillAtCall(
        {std::string(TSUZURI_BINARY_DIR) + "/tsuzuri"},
        child_processes::Environment({{"ASAN_OPTIONS", "detect_leaks=0"}, {"TSUZURI_HEADLESS", "1"}}, {}),
        s.GameFolder(), log, SYS_close, "/save/.write-test-", std::chrono::seconds(120));
    ASSERT_TRUE(kill.killed) << kill.failure << "\n" << child_processes::LogText(log);
    const std::vector<std::string> left = SaveFolderNames(s);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(s.GameFile("save/" + left[0]), kill.file);
    ASSERT_EQ(left[0].size(), std::string(".write-test-").size() + 6) << left[0];
    ASSERT_TRUE(left[0].starts_with(".write-test-")) << left[0];

    ASSERT_TRUE(s.Start());
    EXPECT_FALSE(fs::exists(s.GameFile("save/" + left[0]))) << left[0] << " is left for good";
}

}  // namespace
