/*
 * Sets each entry table back to a default-built one, drops the screen steps, the desktop opener
 * and the registered command handlers, then reruns the program's capability registration so that
 * its rows come back.
 */
#include "support/entry_defaults.h"

#include "core/entries/driver_entries.h"
#include "core/entries/presentation_entries.h"
#include "core/entries/save_entries.h"
#include "core/entries/screen_entries.h"
#include "core/entries/staff_roll_entries.h"
#include "core/entries/system_menu_entries.h"
#include "engine/capability_registration.h"
#include "presentation/screen_steps.h"
#include "script/desktop_opener.h"
#include "script/interpreter_commands.h"

namespace testing_support {

void RestoreEntryDefaults() {
    using namespace tsuzuri;
    GetDriverEntries() = DriverEntries{};
    GetPresentationEntries() = PresentationEntries{};
    GetSaveEntries() = SaveEntries{};
    GetScreenEntries() = ScreenEntries{};
    GetStaffRollEntries() = StaffRollEntries{};
    GetSystemMenuEntries() = SystemMenuEntries{};
    ForgetScreenSteps();
    SetDesktopOpener(nullptr);
    // Cleared before the registration below, so that what remains afterwards is what
    // RegisterCapabilityEntries adds.
    ForgetRegisteredCommandHandlers();
    // What the program registers before the engine starts.
    RegisterCapabilityEntries();
}

}  // namespace testing_support
