/*
 * Owns the four script slots and the one working program counter that all slots share, and gives
 * bounds-checked reads of a slot's strings and labels.
 */
#include "script/script_slot.h"

#include <algorithm>

#include "kit/sjis.h"

namespace tsuzuri {

namespace {
std::array<ScriptSlot, kScriptSlotCount> g_slots;
std::int32_t g_workingProgramCounter = 0;
}  // namespace

ScriptSlot& GetScriptSlot(int slot) {
    // Any bad number, negative or 4 and up, is redirected to the scratch slot instead of indexing
    // out of range.
    if (slot < 0 || slot >= kScriptSlotCount) slot = kConditionSlot;
    return g_slots[static_cast<std::size_t>(slot)];
}

std::int32_t& WorkingProgramCounter() { return g_workingProgramCounter; }

std::string_view SlotString(const ScriptSlot& slot, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= slot.stringPool.size()) return {};
    return slot.stringPool[static_cast<std::size_t>(index)];
}

int FindSlotLabel(const ScriptSlot& slot, std::string_view name) {
    // labelOffsets always has kSlotLabelCapacity entries, so names past the 256th are never
    // searched.
    std::size_t count = std::min(slot.labelNames.size(), slot.labelOffsets.size());
    for (std::size_t i = 0; i < count; ++i)
        if (kit::EqualsSjisNoCase(slot.labelNames[i], name)) return static_cast<int>(i);
    return -1;
}

std::int32_t SlotLabelOffset(const ScriptSlot& slot, int index) {
    // Both bounds are needed: the names vector can be longer than the fixed offsets array. An
    // index within both returns whatever offset is stored, including 0.
    if (index < 0 || static_cast<std::size_t>(index) >= slot.labelNames.size() || index >= kSlotLabelCapacity)
        return -1;
    return slot.labelOffsets[static_cast<std::size_t>(index)];
}

}  // namespace tsuzuri
