// Saves survive the program being killed at any moment: a child process
// (this test program again, running the child half below) writes saves of
// every kind in a loop, each carrying its own version in its banks, and
// kills itself with SIGKILL after a number of file-change steps the parent
// chose (the kit's step hook: a temporary file made, each part written, a
// rename, a deletion), so every kill lands at a moment that can be named
// again. The parent checks that every save file and the system data file
// holds one whole version the child wrote and that the quick save page
// still runs newest first, starts the child again where it stopped (its
// start finishes a save the kill interrupted, as the engine's does), and at
// the end loads everything in a fresh engine.
//
// The moments come from a seed, printed with any failure; TSUZURI_SAVE_KILL_SEED
// runs the same moments again. TSUZURI_SAVE_KILL_SAVES sets how many saves
// the parent asks for: 150 by default, which keeps the run short under the
// sanitizers; the full check is TSUZURI_SAVE_KILL_SAVES=1000.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "kit/files.h"
#include "kit/headless.h"
#include "kit/window.h"
#include "screens/save_files.h"
#include "script/crc32.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "support/child_processes.h"
#include "support/engine_reset.h"
#include "support/temp_folder.h"

namespace {

using namespace tsuzuri;
namespace fs = std::filesystem;
namespace es = engine_state;

constexpr const char* kFolderVariable = "TSUZURI_SAVE_KILL_FOLDER";
constexpr const char* kFirstVariable = "TSUZURI_SAVE_KILL_FIRST";
constexpr const char* kStepVariable = "TSUZURI_SAVE_KILL_STEP";
constexpr int kThumbW = 64, kThumbH = 36;
constexpr int kQuickFirst = 21;   // page 3 of 5 x 2 slots
constexpr int kAutoFirst = 11;    // page 2
constexpr int kOrdinarySlots = 3; // files 1 to 3

// A small headless game whose saves go to folder/save.
void SetUpSavingGame(const std::string& folder) {
    kit::HeadlessReset();
    kit::SetDisplayResolution(320, 180, 32, 60);
    kit::InitializeKit();
    SetScriptMessagesQuiet(true);
    GetEngineRuntime().gameWidth = 320;
    GetEngineRuntime().gameHeight = 180;
    GameConfig& config = GetGameConfig();
    config.cells[kCellSaveThumbWidth] = kThumbW;
    config.cells[kCellSaveThumbHeight] = kThumbH;
    config.cells[kCellSaveSlotColumns] = 5;
    config.cells[kCellSaveSlotRows] = 2;
    config.cells[kCellSavePageCount] = 10;
    config.cells[kCellAutoSavePage] = 2;
    config.cells[kCellQuickSavePage] = 3;
    SetSaveDirectory(ChooseSaveDirectory(folder));
    FinishStagedSaves();  // as the engine's start does
    SetEngineStateWord(es::kGameMode, 1);
    GetModeWords().sceneMode = kSceneScript;
    // The game runs the script "GAME"; an empty script stands in for it.
    SetCompiledScriptLoader([](std::string_view name, int slot) {
        ScriptSlot& s = GetScriptSlot(slot);
        s = ScriptSlot{};
        s.scriptName = std::string(name);
        return 0;
    });
    GetScriptSlot(kMainSlot).scriptName = "GAME";
}

// Version v of everything a save holds of the player's: bank V, the
// persistent bytes and a settings word all follow from v, so a file that
// mixed two versions, or was cut short, shows.
std::int16_t VWord(int v, int k) { return static_cast<std::int16_t>((v + 3 * k) & 0x7FFF); }
std::uint8_t PersistentByte(int v, int k) { return static_cast<std::uint8_t>(v * 7 + k); }

void FillVersion(int v) {
    ScriptVariables& vars = GetScriptVariables();
    for (int k = 0; k < kBankVCount; ++k) vars.bankV[k] = VWord(v, k);
    for (int k = kPersistentByteFirst; k < kBankBCount; ++k) vars.bankB[k] = PersistentByte(v, k);
    vars.userConfiguration[99] = v;
}

// The child half: saves from version TSUZURI_SAVE_KILL_FIRST on, one kind
// after another, writing each finished version to standard output, until it
// kills itself at file-change step TSUZURI_SAVE_KILL_STEP. Skipped when not
// started by the parent.
TEST(SaveKillChild, WritesSavesUntilKilled) {
    const char* folder = std::getenv(kFolderVariable);
    const char* first = std::getenv(kFirstVariable);
    const char* step = std::getenv(kStepVariable);
    if (folder == nullptr || first == nullptr || step == nullptr)
        GTEST_SKIP() << "the child half of SaveKill runs only when started by it";
    SetUpSavingGame(folder);
    kit::SetKillAtFileStepForTest(std::atoll(step));
    for (int v = std::atoi(first);; ++v) {
        FillVersion(v);
        switch (v % 4) {
            case 0: WriteSaveFile(1 + v / 4 % kOrdinarySlots); break;
            case 1: GetModeWords().loadedFromSave = {0, 0}; WriteAutoSave(); break;
            case 2: WriteQuickSave(); break;
            default: WriteSystemData(); break;
        }
        std::cout << v << std::endl;
    }
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::uint32_t U32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + i])) << (8 * i);
    return v;
}

// The version a save file holds, or -1 when it is not one whole version.
int SaveVersion(const std::string& bytes) {
    const std::size_t size = 100018 + kThumbW * kThumbH * 4;
    if (bytes.size() != size) return -1;
    if (!CheckSaveFileBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})) return -1;
    const std::size_t bankV = 32768 + kThumbW * kThumbH * 4;
    const auto word = [&](int k) {
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[bankV + 2 * k]) |
                                         static_cast<std::uint8_t>(bytes[bankV + 2 * k + 1]) << 8);
    };
    const int v = word(0);
    for (int k = 0; k < kBankVCount; ++k) {
        if (word(k) != VWord(v, k)) return -1;
    }
    return v;
}

// The version the system data file holds, or -1.
int SystemDataVersion(const std::string& bytes) {
    if (bytes.size() != 78629u) return -1;
    if (UpdateCrc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), 68625, 0) != U32(bytes, 68625)) return -1;
    const int v = static_cast<int>(U32(bytes, 68225 + 4 * 99));
    for (int k = kPersistentByteFirst; k < kBankBCount; ++k) {
        if (static_cast<std::uint8_t>(bytes[68629 + (k - kPersistentByteFirst)]) != PersistentByte(v, k)) return -1;
    }
    return v;
}

int LastLine(const std::string& log) {
    int last = -1;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) last = std::atoi(line.c_str());
    }
    return last;
}

TEST(SaveKill, EveryFileIsOneWholeVersionAfterAKillAtAnyMoment) {
    const char* asked = std::getenv("TSUZURI_SAVE_KILL_SAVES");
    const int total = asked != nullptr ? std::max(8, std::atoi(asked)) : 150;
    const char* seedText = std::getenv("TSUZURI_SAVE_KILL_SEED");
    const std::uint32_t seed =
        seedText != nullptr ? static_cast<std::uint32_t>(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("TSUZURI_SAVE_KILL_SEED=" + std::to_string(seed) + " runs these moments again");
    testing_support::TempFolder temp;
    const std::string folder = temp.path() + "/game";
    const fs::path saves = fs::path(folder) / "save";
    fs::create_directories(folder);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::mt19937 random(seed);
    SetUpSavingGame(folder);  // the same thumbnail size for the checks

    int next = 0, kills = 0;
    std::array<int, 4> newestOfKind = {-1, -1, -1, -1};  // the newest finished version of each kind
    while (next < total) {
        const std::string log = temp.path() + "/child.log";
        // A save takes from 4 steps (the system data alone) to about 20 (a
        // full rotating page): the kill comes after a few dozen saves at
        // most, at any step of one.
        const int step = std::uniform_int_distribution<int>(1, 800)(random);
        SCOPED_TRACE("kill " + std::to_string(kills + 1) + " at step " + std::to_string(step) + " from version " +
                     std::to_string(next));
        child_processes::Child child;
        ASSERT_TRUE(child.Spawn({self, "--gtest_filter=SaveKillChild.WritesSavesUntilKilled"},
                                child_processes::Environment({{kFolderVariable, folder},
                                                              {kFirstVariable, std::to_string(next)},
                                                              {kStepVariable, std::to_string(step)},
                                                              {"ASAN_OPTIONS", "detect_leaks=0"},
                                                              // A killed child cannot remove its own
                                                              // folders: they go with this test's.
                                                              {"TMPDIR", temp.path()}},
                                                             {}),
                                "", log));
        const bool ended = child_processes::WaitUntil([&] { return !child.Running(); }, std::chrono::seconds(120));
        if (!ended) kill(child.pid(), SIGKILL);
        child.Stop();
        ASSERT_TRUE(ended) << "the child never reached its step\n" << ReadAll(log);
        ++kills;
        const int done = std::max(LastLine(ReadAll(log)), next - 1);

        // Every file whole, of a version written so far (the one in
        // progress may have landed before its line was written).
        const int highest = done + 1;
        for (const auto& entry : fs::directory_iterator(saves)) {
            const std::string name = entry.path().filename().string();
            if (name.size() != 10 || name.rfind("save", 0) != 0 || name.substr(6) != ".sav") continue;
            const int number = std::stoi(name.substr(4, 2));
            const std::string bytes = ReadAll(entry.path());
            SCOPED_TRACE(name);
            if (number == 0) {
                const int v = SystemDataVersion(bytes);
                ASSERT_GE(v, 0);
                EXPECT_LE(v, highest);
            } else {
                const int v = SaveVersion(bytes);
                ASSERT_GE(v, 0);
                EXPECT_LE(v, highest);
            }
        }
        // The quick page runs newest first: the versions fall from file to
        // file, skipping gaps.
        int previous = -1;
        for (int n = kQuickFirst; n < kQuickFirst + 10; ++n) {
            char name[24];
            std::snprintf(name, sizeof name, "save%02d.sav", n);
            if (!fs::exists(saves / name)) continue;
            const int v = SaveVersion(ReadAll(saves / name));
            if (previous >= 0) {
                EXPECT_LT(v, previous) << name;
            }
            previous = v;
        }
        // As the next start finds them, once it has finished a save the kill
        // interrupted: the newest automatic and quick saves the child
        // finished are on their pages' first files (or a newer one, the
        // interrupted save itself).
        for (int v = next; v <= done; ++v) newestOfKind[v % 4] = v;
        FinishStagedSaves();
        for (const auto& [first, kind] : {std::pair{kAutoFirst, 1}, std::pair{kQuickFirst, 2}}) {
            if (newestOfKind[kind] < 0) continue;
            char name[24];
            std::snprintf(name, sizeof name, "save%02d.sav", first);
            EXPECT_GE(SaveVersion(ReadAll(saves / name)), newestOfKind[kind]) << name;
        }
        if (testing::Test::HasFatalFailure()) return;
        // The interrupted version is not written again: it may have landed,
        // and a page holding it twice would not run newest first.
        next = done + 2;
    }
    RecordProperty("kills", kills);

    // A fresh engine reads the system data as whole and loads every save.
    testing_support::ResetEngineForTest();
    SetUpSavingGame(folder);
    LoadSaveFile(0);
    EXPECT_FALSE(GetConfigurationState().systemDataDefaulted);
    EXPECT_FALSE(fs::exists(saves / "save00.sav.damaged0"));
    int loaded = 0;
    for (int n : {1, 2, 3, kAutoFirst, kQuickFirst}) {
        char name[24];
        std::snprintf(name, sizeof name, "save%02d.sav", n);
        if (!fs::exists(saves / name)) continue;
        GetScriptVariables().bankV.fill(-1);
        LoadSaveFile(n);
        EXPECT_NE(GetScriptVariables().bankV[1], -1) << name;
        ++loaded;
    }
    EXPECT_EQ(loaded, 5);
    std::cout << total << " saves, killed " << kills << " times\n";
}

}  // namespace
