// Every entry table and the interpreter's dispatch table back to what the
// program's start-up registration leaves (the other rows at their defaults,
// the desktop opener the desktop's), so that a test leaves no rows of its
// own behind for the next one.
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
