/*
 * Builds a game folder from a test's GameSources and runs the engine headless inside it, the way
 * the program would. Build writes the configuration record first, because the script compiler
 * reads its settings from that record. It then adds the script archive, the picture archive, any
 * extra files and the registry values. A Scenario either owns a temporary root or uses a shared
 * one, and with a shared root it points the XDG variables into that root until the destructor.
 * Start runs after Build or CopyGame. After Start come input calls, which queue events, and
 * RunFrames, which consumes them one frame break at a time. Stop or the destructor runs the
 * program's exit steps.
 */
#include "support/scenario.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/engine_runtime.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/configuration.h"
#include "data/data_archive.h"
#include "engine/capability_registration.h"
#include "engine/debug_logs.h"
#include "engine/diagnostics.h"
#include "engine/frame_loop.h"
#include "engine/scene_resets.h"
#include "engine/startup.h"
#include "kit/archive_file_layer.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/files.h"
#include "kit/headless.h"
#include "kit/png_writer.h"
#include "kit/registry.h"
#include "kit/sjis.h"
#include "kit/window.h"
#include "kit/window_menu.h"
#include "presentation/font_atlas.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "screens/save_files.h"
#include "screens/window_menu.h"
#include "support/engine_reset.h"
#include "support/entry_defaults.h"
#include "support/temp_folder.h"
#include "writers/config_writer.h"
#include "writers/picture_archive_writer.h"
#include "writers/script_build.h"

namespace scenario_testing {

using namespace tsuzuri;
namespace fs = std::filesystem;

// The root is either the owned TempFolder's path or the shared root given to the constructor, and
// the game folder is always its "game" subfolder.
struct Scenario::Folders {
    std::unique_ptr<testing_support::TempFolder> own;  // none when the root is shared
    // What a shared root's folders replaced, put back when the run ends.
    std::optional<testing_support::XdgFolders> oldXdg;
    std::string root;
    std::string game() const { return root + "/game"; }
};

namespace {

// Creates any missing parent folders first, so names with subfolders in GameSources::files work.
// Returns false when the stream failed to open or to write.
bool WriteHostFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// Everything a run leaves in the engine's records, back to a fresh start;
// a run's reports stay off standard error.
void ForgetEngineState() {
    testing_support::ResetEngineRecords();
    SetScriptMessagesQuiet(true);
}

// The kit's set-up as the program entry does it before the start-up
// sequence.
void SetUpKitAsTheProgramDoes() {
    const ConfigurationState& state = GetConfigurationState();
    kit::SetFolderArchiveExtension("TRN");
    // Reads the configuration state, so it only gives real sizes after LoadConfiguration has
    // succeeded, as Start ensures.
    kit::SetDisplayResolution(state.graphicsWidth, state.graphicsHeight, 32, 60);
    kit::SelectDrawTarget(kit::BackBufferTarget);
    kit::ChangeWindowMode(1);
    kit::SetRunWhileInactive(1);
    kit::SetMainWindowTitle(GetGameConfig().windowCaption);
    BuildWindowMenuBar(1);
}

::testing::AssertionResult BuildScripts(const GameSources& game, const std::string& sourceFolder,
                                        const std::string& archive, const std::string& configPath) {
    // Each script becomes "<name>.S" with CR LF line ends, so {"!V1=5", "@JMP NEXT"} under
    // "_start" is written as "!V1=5\r\n@JMP NEXT\r\n" to _start.S.
    for (const auto& [name, lines] : game.scripts) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        WriteHostFile(sourceFolder + "/" + name + ".S", text);
    }
    std::string error;
    if (!writers::ListScriptSources(sourceFolder, error))
        return ::testing::AssertionFailure() << "listing the sources: " << error;
    CompilerSettings settings;
    // The settings come from the configuration record Build has just written. The encoding is then
    // forced to UTF-8 because the test's lines are written as given.
    if (!writers::ReadCompilerSettingsFromConfig(configPath, settings))
        return ::testing::AssertionFailure() << "reading the compiler settings from " << configPath;
    settings.encoding = SourceEncoding::kUtf8;
    // Cleared so that a failure lists only this compile's messages.
    ClearRecentScriptMessages();
    writers::ScriptBuild build = writers::CompileListedScripts(settings);
    // The name and path lists are emptied whatever the outcome, so a later build in the same
    // process starts with none.
    ScriptNameList.clear();
    ScriptPathList.clear();
    // A source that could not be read fails the build even when no line had an error.
    if (build.errorCount > 0 || !build.unreadable.empty()) {
        auto failure = ::testing::AssertionFailure() << build.errorCount << " script line(s) failed to compile";
        for (const ScriptMessage& m : GetRecentScriptMessages()) failure << "\n  " << kit::Cp932ToUtf8Lossy(m.text);
        return failure;
    }
    if (!writers::WriteDataArchive(archive, writers::DataArchiveWriteKind::ScriptPlain, build.members, error))
        return ::testing::AssertionFailure() << "writing the script archive: " << error;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult BuildPictures(const GameSources& game, const std::string& pictureFolder,
                                         const std::string& archive) {
    // A game without pictures gets no picture folder and no tn_gra.trn at all.
    if (game.pictures.empty()) return ::testing::AssertionSuccess();
    fs::create_directories(pictureFolder);
    for (const ScenarioPicture& p : game.pictures) {
        // The pixel count must equal width times height, so a 4x3 picture needs exactly 12 pixels.
        // The product is taken in size_t.
        if (p.width <= 0 || p.height <= 0 || p.pixels.size() != static_cast<std::size_t>(p.width) * p.height)
            return ::testing::AssertionFailure() << "picture " << p.name << " has the wrong pixel count";
        // The stride passed is the width, as the pixels are packed row by row without padding.
        if (!kit::SaveArgbPixelsAsPng(pictureFolder + "/" + p.name + ".png", p.pixels.data(), p.width, p.height, p.width))
            return ::testing::AssertionFailure() << "writing picture " << p.name;
    }
    writers::CompressedImageEncodeOptions options;
    options.flags = 0;  // quick to encode; the decoder reads every kind alike
    writers::PicturePackReport report;
    std::string error;
    if (!writers::PackPictureFolder(pictureFolder, archive, options, report, error))
        return ::testing::AssertionFailure() << "packing the pictures: " << error;
    return ::testing::AssertionSuccess();
}

// Each line is converted on its own. Bytes that are not valid Shift-JIS go through the lossy
// conversion rather than failing.
std::vector<std::string> ToUtf8(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back(kit::Cp932ToUtf8Lossy(line));
    return out;
}

}  // namespace

// Records the current folder so the destructor can return to it, and sets the headless variable,
// overwriting any value already there.
Scenario::Scenario() : folders_(std::make_unique<Folders>()), oldFolder_(kit::GetCurrentFolderPath()) {
    folders_->own = std::make_unique<testing_support::TempFolder>();
    folders_->root = folders_->own->path();
    ::setenv("TSUZURI_HEADLESS", "1", 1);
}

// Captures the current XDG folders before pointing them into the shared root, so the destructor
// can put them back.
Scenario::Scenario(const std::string& root) : folders_(std::make_unique<Folders>()), oldFolder_(kit::GetCurrentFolderPath()) {
    folders_->root = root;
    folders_->oldXdg = testing_support::XdgFolders::Now();
    testing_support::XdgFolders::PointInto(root);
    ::setenv("TSUZURI_HEADLESS", "1", 1);
}

// Stop comes first, while the current folder is still the game folder, so its save and log files
// land there. Only then are the kit reset and the old folder and XDG variables restored.
Scenario::~Scenario() {
    Stop();
    kit::HeadlessReset();
    kit::SetCurrentFolderPath(oldFolder_);
    if (folders_->oldXdg) folders_->oldXdg->Restore();
}

::testing::AssertionResult Scenario::Build(const GameSources& game) {
    const std::string gameFolder = folders_->game();
    fs::create_directories(gameFolder);
    std::vector<std::uint8_t> record;
    std::string error;
    // The text is turned into record bytes, which are stored as _CONFIG.TRN. Scripts are built
    // only after that, since BuildScripts reads the compiler settings from this file.
    if (!tools::ParseConfigText(game.config, record, error))
        return ::testing::AssertionFailure() << "configuration text: " << error;
    const std::string configPath = gameFolder + "/_CONFIG.TRN";
    WriteHostFile(configPath, std::string(record.begin(), record.end()));
    if (game.scriptArchive) {
        auto built = BuildScripts(game, folders_->root + "/scripts", gameFolder + "/tn_scr.trn", configPath);
        if (!built) return built;
    }
    auto pictures = BuildPictures(game, folders_->root + "/pictures", gameFolder + "/tn_gra.trn");
    if (!pictures) return pictures;
    for (const auto& [name, bytes] : game.files) WriteHostFile(gameFolder + "/" + name, bytes);

    // Registry values: the game's key comes from the record, so it is read
    // once to learn it.
    ForgetEngineState();
    kit::SetCurrentFolderPath(gameFolder);
    // LoadConfiguration signals failure with a nonzero result.
    if (LoadConfiguration()) return ::testing::AssertionFailure() << "the engine cannot read the configuration";
    for (const auto& [name, value] : game.gameRegistry) WriteGameRegistryInt(name, value);
    // Engine-wide values go under the fixed engine settings key rather than the game's key.
    for (const auto& [name, value] : game.engineRegistry)
        kit::WriteRegistryInt(kEngineSettingsKey, kEngineSettingsSection, name, value);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Scenario::CopyGame(const std::string& hostFolder) {
    if (!fs::is_directory(hostFolder)) return ::testing::AssertionFailure() << "no game folder at " << hostFolder;
    std::error_code ec;
    fs::create_directories(folders_->game(), ec);
    // Existing files are overwritten. Files already in this scenario's game folder that the host
    // folder lacks stay.
    fs::copy(hostFolder, folders_->game(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) return ::testing::AssertionFailure() << "copying " << hostFolder << ": " << ec.message();
    return ::testing::AssertionSuccess();
}

bool Scenario::Start() {
    // Ends any earlier run first, so calling Start twice restarts the engine from a fresh state.
    Stop();
    kit::HeadlessReset();
    ForgetEngineState();
    RegisterCapabilityEntries();
    kit::SetCurrentFolderPath(folders_->game());
    // Set before the configuration is read, so that after a failed start Stop still shuts the kit
    // down.
    running_ = true;
    if (LoadConfiguration()) {
        // Marks the run as quitting, so Quit() tells the test that start-up stopped here.
        GetEngineRuntime().quitRequested = 1;
        return false;
    }
    SetUpKitAsTheProgramDoes();
    if (!keysAtStart_.empty()) {
        // The keys are down when the window opens.
        kit::InitializeKit();
        for (int key : keysAtStart_) kit::HeadlessPushKey(key, true);
        kit::PumpWindowMessages();
    }
    // Runs after RegisterCapabilityEntries, so a test's rows can replace the registered ones, and
    // before the start-up sequence uses them.
    if (beforeStart) beforeStart();
    InitializeEngine();
    MeasureRefreshRate();
    return GetEngineRuntime().quitRequested == 0;
}

// Returns 0 when Start was not called. If the engine asks to quit during the second of three
// requested frames, the loop stops after it and returns 2.
int Scenario::RunFrames(int count) {
    if (!running_) return 0;
    const FrameLoopServices services = DefaultFrameLoopServices();
    int run = 0;
    while (run < count && GetEngineRuntime().quitRequested == 0) {
        if (!RunFrameLoopPass(services)) break;
        ++run;
    }
    return run;
}

bool Scenario::JumpTo(const std::string& target) {
    // A nonzero result from the jump means the target could not be loaded, and the scene mode is
    // then left unchanged.
    if (JumpToScriptLabel(target, 0) != 0) return false;
    GetModeWords().sceneMode = kSceneScript;
    return true;
}

// Checks before each frame, reading the mode words live. A script already waiting, or a timed wait
// still pending, gives 0 frames run.
int Scenario::RunUntilScriptWaits(int maxFrames) {
    int run = 0;
    const ModeWords& modes = GetModeWords();
    while (run < maxFrames && !Quit() && modes.sceneMode == kSceneScript && modes.scriptWaitState == kWaitNone &&
           modes.timedWaitMs == 0) {
        if (RunFrames(1) == 0) break;
        ++run;
    }
    return run;
}

void Scenario::Stop() {
    // Cleared first, so a second Stop, such as the destructor's after an explicit one, does
    // nothing.
    if (!running_) return;
    running_ = false;
    // As the program's exit steps: a font build still running is left.
    StopFontAtlasBuild();
    SaveDebugLogs();
    // The save file in slot 0 is written only when start-up got as far as reading the system data.
    if (GetStartupState().systemDataRead) WriteSaveFile(0);
    kit::ShutDownKit();
}

void Scenario::MoveMouse(int x, int y) {
    int wx = 0, wy = 0;
    // Game coordinates are mapped to window coordinates. The frame break that follows closes the
    // frame in which the event is seen.
    kit::HeadlessBackBufferToWindow(x, y, &wx, &wy);
    kit::HeadlessPushMouseMove(wx, wy);
    kit::HeadlessPushFrameBreak();
}

// With holdFrames 1 the button goes down in one frame and up in the next. With 0 both events fall
// in the same frame.
void Scenario::Click(int x, int y, int button, int holdFrames) {
    int wx = 0, wy = 0;
    kit::HeadlessBackBufferToWindow(x, y, &wx, &wy);
    kit::HeadlessPushMouseMove(wx, wy);
    kit::HeadlessPushMouseButton(wx, wy, button, true);
    for (int i = 0; i < holdFrames; ++i) kit::HeadlessPushFrameBreak();
    kit::HeadlessPushMouseButton(wx, wy, button, false);
    kit::HeadlessPushFrameBreak();
}

// The key is down for exactly one frame and up in the following one.
void Scenario::PressKey(int scanCode) {
    kit::HeadlessPushKey(scanCode, true);
    kit::HeadlessPushFrameBreak();
    kit::HeadlessPushKey(scanCode, false);
    kit::HeadlessPushFrameBreak();
}

void Scenario::TurnWheel(int notches) {
    kit::HeadlessPushWheel(notches);
    kit::HeadlessPushFrameBreak();
}

void Scenario::CommitText(const std::string& utf8) {
    kit::HeadlessPushTextCommit(utf8);
    kit::HeadlessPushFrameBreak();
}

bool Scenario::Quit() const { return GetEngineRuntime().quitRequested != 0; }
// at() throws std::out_of_range for a variable number outside the bank.
std::int32_t Scenario::V(int n) const { return GetScriptVariables().bankV.at(static_cast<std::size_t>(n)); }
std::int32_t Scenario::S(int n) const { return GetEngineStateWord(n); }
std::int32_t Scenario::SceneMode() const { return GetModeWords().sceneMode; }
std::int32_t Scenario::WaitState() const { return GetModeWords().scriptWaitState; }
std::string Scenario::MainScriptName() const { return kit::Cp932ToUtf8Lossy(GetScriptSlot(kMainSlot).scriptName); }

std::vector<std::string> Scenario::StartupLog() const { return ToUtf8(GetStartupState().logLines); }
std::string Scenario::StartupMessage() const { return kit::Cp932ToUtf8Lossy(GetStartupState().failureMessage); }

std::vector<std::string> Scenario::Reports() const {
    std::vector<std::string> out;
    for (const ScriptMessage& m : GetRecentScriptMessages()) out.push_back(kit::Cp932ToUtf8Lossy(m.text));
    return out;
}

bool Scenario::Reported(const std::string& utf8Fragment) const {
    for (const std::string& text : Reports())
        if (text.find(utf8Fragment) != std::string::npos) return true;
    return false;
}

// Copies only width pixels per row and skips the padding up to the pitch, which is counted in
// pixel elements, so the result is exactly width times height.
std::vector<std::uint32_t> Scenario::Frame(int* width, int* height) const {
    kit::BackBufferView bb = kit::GetBackBuffer();
    if (width) *width = bb.width;
    if (height) *height = bb.height;
    std::vector<std::uint32_t> out;
    // A negative height is clamped to 0 here, so the reserve size cannot wrap around.
    out.reserve(static_cast<std::size_t>(bb.width) * static_cast<std::size_t>(std::max(bb.height, 0)));
    for (int y = 0; y < bb.height; ++y)
        out.insert(out.end(), bb.pixels + static_cast<std::ptrdiff_t>(y) * bb.pitch,
                   bb.pixels + static_cast<std::ptrdiff_t>(y) * bb.pitch + bb.width);
    return out;
}

std::string Scenario::GameFolder() const { return folders_->game(); }
std::string Scenario::GameFile(const std::string& name) const { return folders_->game() + "/" + name; }
bool Scenario::HasGameFile(const std::string& name) const { return fs::exists(GameFile(name)); }
std::string Scenario::ReadGameFile(const std::string& name) const {
    std::ifstream in(GameFile(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

::testing::AssertionResult Scenario::PickWindowMenuItem(const std::string& utf8Label) {
    kit::WindowMenuBox box{};
    // The label is looked up in Shift-JIS, and a nonzero result means no such item is shown.
    if (kit::GetWindowMenuItemBox(kit::Sj(utf8Label), &box) != 0)
        return ::testing::AssertionFailure() << "the window menu shows no " << utf8Label;
    // Clicks the item's centre. Menu boxes are already in window coordinates, so no mapping is
    // done, unlike in Click.
    const int x = box.x + box.width / 2, y = box.y + box.height / 2;
    kit::HeadlessPushMouseMove(x, y);
    kit::HeadlessPushMouseButton(x, y, 1, true);
    kit::HeadlessPushMouseButton(x, y, 1, false);
    kit::HeadlessPushFrameBreak();
    RunFrames(2);
    return ::testing::AssertionSuccess();
}

// Splits at CR LF. A last line without CR LF is kept, and a trailing CR LF adds no empty line, so
// "a\r\n\r\nb" gives {"a", "", "b"} and a missing file gives none.
std::vector<std::string> Scenario::ReadGameFileLines(const std::string& name) const {
    const std::string bytes = ReadGameFile(name);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(kit::Cp932ToUtf8Lossy(bytes.substr(start, end - start)));
        start = end + 2;
    }
    return lines;
}

}  // namespace scenario_testing
