// Every entry table of the engine back to its defaults, with the other
// registered functions (the desktop opener, the debug panes' line reader),
// so that a test leaves no rows of its own behind for the next one.
#pragma once

namespace testing_support {

void RestoreEntryDefaults();

// Restores the defaults when it goes out of scope (and when it is made).
class EntryDefaults {
public:
    EntryDefaults() { RestoreEntryDefaults(); }
    ~EntryDefaults() { RestoreEntryDefaults(); }
    EntryDefaults(const EntryDefaults&) = delete;
    EntryDefaults& operator=(const EntryDefaults&) = delete;
};

}  // namespace testing_support
