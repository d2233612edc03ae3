// Each entry table is one object for the whole run; its rows start as the
// defaults and are set by their owners.
#include "core/entries/driver_entries.h"
#include "core/entries/presentation_entries.h"
#include "core/entries/save_entries.h"
#include "core/entries/screen_entries.h"
#include "core/entries/staff_roll_entries.h"
#include "core/entries/system_menu_entries.h"

namespace tsuzuri {

DriverEntries& GetDriverEntries() {
    static DriverEntries entries;
    return entries;
}

PresentationEntries& GetPresentationEntries() {
    static PresentationEntries entries;
    return entries;
}

SaveEntries& GetSaveEntries() {
    static SaveEntries entries;
    return entries;
}

ScreenEntries& GetScreenEntries() {
    static ScreenEntries entries;
    return entries;
}

StaffRollEntries& GetStaffRollEntries() {
    static StaffRollEntries entries;
    return entries;
}

SystemMenuEntries& GetSystemMenuEntries() {
    static SystemMenuEntries entries;
    return entries;
}

}  // namespace tsuzuri
