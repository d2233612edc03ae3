// The engine program ended by a signal, as Ctrl+C, a polite kill or the
// hang-up of a closed terminal sends it: the game ends through its exit
// steps (status 0, the settings written), whether the signal comes at the
// program's first instant or once the game runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "kit/sjis.h"
#include "support/child_processes.h"
#include "support/scenario.h"

namespace {

using namespace scenario_testing;
namespace fs = std::filesystem;

constexpr auto kPatience = std::chrono::seconds(120);  // a loaded machine's slowest start

// A game that idles until it is closed, with the start-up log on, so a test
// can tell when the start is over.
GameSources WaitingGame() {
    GameSources game;
    game.scripts["_start"] = {":IDLE", "@VSYNC", "@GO IDLE"};
    game.gameRegistry["INIT_LOG"] = 1;
    return game;
}

// The engine program in the game folder, headless, with the test's own
// folders (inherited); its output goes to `log`. With atEntry it stops itself
// as main begins, before any of the engine's own work.
bool SpawnEngine(child_processes::Child& engine, const std::string& game, const std::string& log, bool atEntry) {
    return engine.Spawn({std::string(TSUZURI_BINARY_DIR) + "/tsuzuri"},
                        child_processes::Environment({{"ASAN_OPTIONS", "detect_leaks=0"},
                                                      {"TSUZURI_HEADLESS", "1"},
                                                      {"TSUZURI_STOP_AT_ENTRY", atEntry ? "1" : "0"}},
                                                     {}),
                        game, log);
}

struct Case {
    const char* what;
    int signal;
    bool atEntry;  // else once the start is over
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class TerminationSignal : public ::testing::TestWithParam<Case> {};

TEST_P(TerminationSignal, EndsTheGameThroughItsExitSteps) {
    const Case& c = GetParam();
    Scenario s;
    ASSERT_TRUE(s.Build(WaitingGame()));
    const std::string log = s.GameFolder() + "/../engine.log";
    child_processes::Child engine;
    ASSERT_TRUE(SpawnEngine(engine, s.GameFolder(), log, c.atEntry));
    if (c.atEntry) {
        int status = 0;
        ASSERT_EQ(::waitpid(engine.pid(), &status, WUNTRACED), engine.pid());
        ASSERT_TRUE(WIFSTOPPED(status)) << child_processes::LogText(log);
        ::kill(engine.pid(), c.signal);
        ::kill(engine.pid(), SIGCONT);
    } else {
        ASSERT_TRUE(child_processes::WaitUntil(
            [&] { return !engine.Running() || s.ReadGameFile("起動ログ.txt").find(kit::Sj("初期化完了")) != std::string::npos; },
            kPatience));
        ASSERT_TRUE(engine.Running()) << "it ended by itself: " << child_processes::LogText(log);
        // Whatever the start wrote goes: only the exit steps bring it back.
        fs::remove(s.GameFile("save/save00.sav"));
        ::kill(engine.pid(), c.signal);
    }
    ASSERT_TRUE(child_processes::WaitUntil([&] { return !engine.Running(); }, kPatience))
        << "it did not end: " << child_processes::LogText(log);
    EXPECT_EQ(engine.Stop(), 0) << "ended by the signal itself, or with another status: "
                                << child_processes::LogText(log);
    EXPECT_TRUE(s.HasGameFile("save/save00.sav"));
}

INSTANTIATE_TEST_SUITE_P(
    SentToTheProgram, TerminationSignal,
    ::testing::Values(Case{"TermAtEntry", SIGTERM, true}, Case{"InterruptAtEntry", SIGINT, true},
                      Case{"HangUpAtEntry", SIGHUP, true}, Case{"HangUpOnceRunning", SIGHUP, false}),
    [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.what); });

}  // namespace
