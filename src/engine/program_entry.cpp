#include "engine/program_entry.h"

#include <exception>

#include "core/engine_runtime.h"
#include "core/game_config.h"
#include "data/configuration.h"
#include "engine/debug_logs.h"
#include "engine/frame_loop.h"
#include "engine/screen_modes.h"
#include "engine/startup.h"
#include "kit/archive_file_layer.h"
#include "kit/draw.h"
#include "kit/font_rasterizer.h"
#include "kit/process_memory.h"
#include "kit/message_box.h"
#include "kit/sjis.h"
#include "kit/system.h"
#include "kit/window.h"
#include "presentation/font_atlas.h"
#include "presentation/graphics_restore.h"
#include "screens/window_menu.h"
#include "screens/save_files.h"

namespace tsuzuri {

namespace {

constexpr int kWindowIconResource = 169;
// The window frame and caption take about this much beside the game's height.
constexpr int kWindowFrameAllowance = 64;

std::string g_commandLine;

// Steps 4 to 12: settings the kit records until it is initialised.
void SetUpKit() {
    const GameConfig& config = GetGameConfig();
    const ConfigurationState& state = GetConfigurationState();
    EngineRuntime& runtime = GetEngineRuntime();

    // The kit writes no log of its own, so there is nothing to switch off.
    kit::SetFolderArchiveExtension("TRN");
    kit::SetDisplayResolution(state.graphicsWidth, state.graphicsHeight, 32, 60);
    kit::SelectDrawTarget(kit::BackBufferTarget);
    int sizeMode = config.Cell(kCellWindowSizeMode);
    kit::SetWindowResizable(sizeMode == 1 ? 0 : 1, 1);
    kit::EnableDialogBoxMode(1);
    kit::SetFullScreenMenuAutoShow(0);
    kit::SetWindowIconResource(kWindowIconResource);

    // A free-size window that would not fit the work area is scaled down so
    // that it fits with its frame.
    runtime.windowExtendRate = 1.0;
    int workHeight = 0;
    kit::GetDesktopWorkArea(nullptr, nullptr, nullptr, &workHeight);
    if (sizeMode == 0 && workHeight < runtime.gameHeight + kWindowFrameAllowance) {
        runtime.windowExtendRate =
            static_cast<double>(workHeight) / static_cast<double>(runtime.gameHeight + kWindowFrameAllowance);
        kit::SetWindowDisplayScale(runtime.windowExtendRate, -1.0);
    }

    kit::ChangeWindowMode(1);
    kit::SetRunWhileInactive(1);
    kit::SetMainWindowTitle(config.windowCaption);
    BuildWindowMenuBar(1);
}

// Steps 17 to 21.
void RunExitSteps() {
    // A font build still running at the exit is left for the next start.
    StopFontAtlasBuild();
    SaveDebugLogs();
    // The next start comes back in full screen, although this one leaves it
    // first so that the desktop is as it was.
    if (GetConfigurationState().screenMode == kFullScreenMode) {
        SetScreenMode(kWindowMode);
        StoreScreenMode(kFullScreenMode);
    }
    // Settings never read are not stored over the player's file.
    if (GetStartupState().systemDataRead) WriteSaveFile(0);
    // The desktop's bars need no restoring here: the window never hid them.
    kit::ShutDownKit();
}

int RunProgram() {
    kit::KeepFreedPictureMemory();
    // The fonts are first looked up well after the window opens.
    kit::StartReadingFontConfiguration();
    if (LoadConfiguration()) {
        kit::LogToStderr("The game could not start: its configuration file (_CONFIG.TRN) is not in the current folder.");
        return kExitStartFailed;
    }
    SetUpKit();
    const bool started = InitializeEngine() == 0;
    kit::SetGraphicsRestoreCallback(OnGraphicsLost);
    MeasureRefreshRate();
    RunFrameLoop(DefaultFrameLoopServices());
    RunExitSteps();
    if (started) return kExitQuit;
    kit::LogToStderr("The game could not start; the messages above say why.");
    return kExitStartFailed;
}

std::string ExceptionTitle() {
    const std::string& caption = GetGameConfig().windowCaption;
    return caption.empty() ? std::string("Tsuzuri") : caption;
}

}  // namespace

const std::string& GetCommandLine() { return g_commandLine; }

int WinMain(std::string_view commandLine) {
    g_commandLine = kit::UpperSjis(commandLine);
    // Only a lock that another running instance holds ends the start; when
    // the lock cannot be made at all, this instance runs without one.
    kit::InstanceLock lock = kit::AcquireInstanceLock(kInstanceLockName);
    if (lock == kit::InstanceLock::HeldElsewhere) {
        // No window, and the first copy is left alone; only the shell hears of it.
        kit::LogToStderr("The game is already running (another copy holds its lock); this copy ends.");
        return kExitAlreadyRunning;
    }
    if (lock == kit::InstanceLock::Failed)
        kit::LogToStderr("The single-instance lock could not be made; starting without it.");
    int status = kExitError;
    try {
        status = RunProgram();
    } catch (const std::exception& error) {
        kit::ShowMessageBox(ExceptionTitle(), "", std::string("The game stopped on an error: ") + error.what());
    } catch (...) {
        kit::ShowMessageBox(ExceptionTitle(), "", "The game stopped on an error.");
    }
    // An error that skipped the exit steps leaves the font build to end
    // here, before the statics it reads go with the program.
    StopFontAtlasBuild();
    kit::ShutDownKit();  // does nothing when the exit steps already ended it
    if (lock == kit::InstanceLock::Acquired) kit::ReleaseInstanceLock();
    return status;
}

}  // namespace tsuzuri
