/*
 * Holds the one frame entry table, a function-local static made on first use.
 */
#include "engine/frame_entries.h"

namespace tsuzuri {

FrameEntries& GetFrameEntries() {
    static FrameEntries entries;
    return entries;
}

}  // namespace tsuzuri
