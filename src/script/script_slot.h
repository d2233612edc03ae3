// ScriptSlot: one of the four places a compiled script is loaded into. Slot 0
// holds the main script, slot 1 CALL2 sub-scripts and definition tables, slot
// 2 is unused and slot 3 is the scratch slot of the run-time condition test.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

inline constexpr int kScriptSlotCount = 4;
inline constexpr int kMainSlot = 0;
inline constexpr int kSubScriptSlot = 1;
inline constexpr int kConditionSlot = 3;
inline constexpr int kSlotCodeCapacity = 60000;
inline constexpr int kSlotLabelCapacity = 256;

struct ScriptSlot {
    // The code area: records, then the end byte 0. Only the first codeSize
    // bytes are the script's; every reader stays below codeSize and below
    // code.size().
    std::vector<std::uint8_t> code;
    std::int32_t codeSize = 0;
    std::vector<std::string> stringPool;   // Shift-JIS texts
    std::vector<std::string> labelNames;
    std::array<std::int32_t, kSlotLabelCapacity> labelOffsets{};
    std::int32_t programCounter = 0;
    std::string scriptName;                 // upper-cased name of the loaded script
    std::int32_t currentLine = 0;           // source line of the record being executed
    std::vector<std::string> sourceLines;   // read only by the debug panes
};

// Slot by number; a number outside 0 to 3 gives slot 3, the scratch slot, so
// a bad number never touches the main script.
ScriptSlot& GetScriptSlot(int slot);

// The working program counter, one for all slots: during a step it is the
// read position inside the current record.
std::int32_t& WorkingProgramCounter();

// Text of the string pool at index; "" for -1 or any index outside the pool.
std::string_view SlotString(const ScriptSlot& slot, int index);

// Index of the label named name, compared without regard to letter case;
// -1 when the slot has no such label.
int FindSlotLabel(const ScriptSlot& slot, std::string_view name);

// Code offset of the label at index; -1 when the index is not a label.
std::int32_t SlotLabelOffset(const ScriptSlot& slot, int index);

}  // namespace tsuzuri
