// The text backlog opened from below its owner (the quick button), filled
// at start-up; until then the row does nothing.
#pragma once

namespace tsuzuri {

struct BacklogEntries {
    void (*openTextBacklog)() = [] {};  // `OpenTextBacklog`
};

BacklogEntries& GetBacklogEntries();

}  // namespace tsuzuri
