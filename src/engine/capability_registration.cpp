#include "engine/capability_registration.h"

#include "core/entries/driver_entries.h"
#include "core/entries/image_cache_entries.h"
#include "core/entries/layer_entries.h"
#include "engine/diagnostics.h"
#include "engine/scene_resets.h"
#include "engine/screen_modes.h"
#include "presentation/background_layer.h"
#include "presentation/graphics_restore.h"
#include "presentation/picture_commands.h"
#include "presentation/text_commands.h"

namespace tsuzuri {

void RegisterCapabilityEntries() {
    RegisterPictureCommands();
    RegisterTextCommands();

    DriverEntries& driver = GetDriverEntries();
    driver.resetToScriptMode = ResetToScriptMode;
    driver.resetGameState = ResetGameState;
    driver.clearGraphicsMemory = ClearGraphicsMemory;
    driver.setScreenMode = SetScreenMode;
    driver.appendDebugLog = AppendDebugLog;
    driver.forgetDebugPaneGraphs = ForgetDebugPaneGraphs;

    GetImageCacheEntries().recreateGraphics = RecreateGraphics;
    GetLayerEntries().setOverlay = SetOverlay;
}

}  // namespace tsuzuri
