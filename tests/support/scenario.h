// The scenario harness: a small game described in a test (configuration
// text, script sources, pictures) is built into a game folder with the
// project's own writers and compiler, the engine is started headless in it
// as the program starts it (private XDG folders, virtual clock), frames are
// advanced with scripted input, and the test reads variables, engine state,
// the start-up log, reports and the composed frame.
//
//   scenario_testing::GameSources game;
//   game.config = "title = \"テスト\"\nsize_preset = 0\n";
//   game.scripts["_start"] = {"!V1=5", "@JMP NEXT"};
//   game.scripts["next"] = {"!V2=V1+1", "@END"};
//   scenario_testing::Scenario s;
//   ASSERT_TRUE(s.Build(game));
//   ASSERT_TRUE(s.Start());
//   s.RunFrames(3);
//   EXPECT_EQ(s.V(2), 6);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace scenario_testing {

// A picture of the game: 0xAARRGGBB pixels, row by row. It is written as a
// PNG and packed into the picture archive "tn_gra.trn" under its name.
struct ScenarioPicture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

struct GameSources {
    // The configuration record's text form (UTF-8), as tsuzuri-config reads it.
    std::string config = "title = \"Scenario\"\ncaption = \"Scenario\"\nsize_preset = 0\n";
    // Script sources by name (UTF-8 lines), compiled into "tn_scr.trn".
    std::map<std::string, std::vector<std::string>> scripts;
    std::vector<ScenarioPicture> pictures;
    // Registry values set before the engine starts: the game's own key
    // (e.g. "INIT_LOG") and the engine-wide one (e.g. "TN_LOG_SEQ").
    std::map<std::string, int> gameRegistry;
    std::map<std::string, int> engineRegistry;
    // False: the game folder gets no script archive at all.
    bool scriptArchive = true;
    // Extra files of the game folder by name (engine bytes as given).
    std::map<std::string, std::string> files;
};

class Scenario {
public:
    Scenario();
    // A scenario whose folders (the game folder, and the settings and
    // caches the XDG variables point to) live under `root` and outlive it:
    // two runs of the program, one after the other, share them.
    explicit Scenario(const std::string& root);
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Builds the game folder; a failure says what failed to build.
    ::testing::AssertionResult Build(const GameSources& game);
    // Uses a game folder built elsewhere (the demo's, by demo/build.sh): its
    // files are copied into this scenario's own game folder, so a run never
    // changes the original.
    ::testing::AssertionResult CopyGame(const std::string& hostFolder);
    // Starts the engine in the game folder as the program does: the
    // configuration, the kit's set-up and the start-up sequence. True when
    // start-up ran to its end; false when it stopped (Quit() then tells).
    bool Start();
    // Keys held while the window opens (the safe-mode key, say): pass before
    // Start.
    void HoldKeyAtStart(int scanCode) { keysAtStart_.push_back(scanCode); }
    // Runs after the layers have registered their entry functions and before
    // the start-up sequence: tests put in their own rows to watch calls or
    // to stand in for capabilities.
    std::function<void()> beforeStart;

    // Runs frames as the frame loop does (frame, message pump, pacing);
    // stops early when the engine quits. Returns the frames run.
    int RunFrames(int count);
    // Frames until the main script stops or waits (at most maxFrames).
    int RunUntilScriptWaits(int maxFrames = 100);
    // Moves the main script to "NAME" or "NAME:LABEL" and back into the
    // script scene, so the next frame runs it; false when it cannot load.
    bool JumpTo(const std::string& target);
    // The exit steps of the program (logs, system data, the kit). Also run
    // by the destructor when the engine is still running.
    void Stop();

    // Scripted input, in game coordinates; each event takes effect at the
    // next frame.
    void MoveMouse(int x, int y);
    // The button stays down for holdFrames frames (a player's click lasts
    // a few); 0 presses and releases it within one frame, as a touchpad tap.
    void Click(int x, int y, int button = 1, int holdFrames = 1);
    void PressKey(int scanCode);
    // The wheel turned (notches, positive away from the player) and text the
    // input method commits (UTF-8).
    void TurnWheel(int notches);
    void CommitText(const std::string& utf8);
    // A player's click on the window menu's item of that label (UTF-8), then
    // two frames; fails when the menu shows no such item.
    ::testing::AssertionResult PickWindowMenuItem(const std::string& utf8Label);

    // What the test reads.
    bool Quit() const;
    std::int32_t V(int n) const;
    std::int32_t S(int n) const;
    std::int32_t SceneMode() const;
    std::int32_t WaitState() const;
    std::string MainScriptName() const;  // upper-cased, UTF-8
    // The start-up log's lines of this run (UTF-8), and the message of the
    // failure that stopped start-up ("" when none).
    std::vector<std::string> StartupLog() const;
    std::string StartupMessage() const;
    // Problem reports since the engine started (UTF-8).
    std::vector<std::string> Reports() const;
    bool Reported(const std::string& utf8Fragment) const;
    // The last composed frame: width x height pixels, 0xAARRGGBB.
    std::vector<std::uint32_t> Frame(int* width = nullptr, int* height = nullptr) const;

    // Host path of the game folder and of a file in it; a file's bytes.
    std::string GameFolder() const;
    std::string GameFile(const std::string& name) const;
    bool HasGameFile(const std::string& name) const;
    std::string ReadGameFile(const std::string& name) const;
    // A Shift-JIS text file of the game folder with CR LF line ends (the
    // logs), as UTF-8 lines.
    std::vector<std::string> ReadGameFileLines(const std::string& name) const;

private:
    struct Folders;
    std::unique_ptr<Folders> folders_;
    std::vector<int> keysAtStart_;
    bool running_ = false;
    std::string oldFolder_;
};

// Scan codes the tests use.
inline constexpr int kKeyEnter = 0x1C;
inline constexpr int kKeyLeftShift = 0x2A;
inline constexpr int kKeyRightShift = 0x36;
inline constexpr int kKeyCtrl = 0x1D;
inline constexpr int kKeySpace = 0x39;

}  // namespace scenario_testing
