// Manga symbols: small picture animations beside the characters, one per
// sprite slot 0 to 4. A definition ("_object", else "_manpu") names the
// pictures and options and is compiled into a byte program that runs once
// per logic step and is drawn under or over the sprites.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

inline constexpr int kManpuSlotCount = 5;
inline constexpr int kManpuFrameMax = 255;
inline constexpr int kManpuProgramSize = 1000;
inline constexpr int kManpuTableCount = 10;
inline constexpr int kManpuTableMax = 200;
inline constexpr int kManpuVariableCount = 10;
inline constexpr int kManpuParticleCount = 10;
inline constexpr int kManpuSoundCount = 10;
inline constexpr int kManpuStepLimit = 1000;  // fast-forward bound

struct ManpuFrame {
    int graph = -1;
    int width = 0;
    int height = 0;
    std::string name;
    // A cell of a sheet picture: its number and the sheet's columns and rows;
    // -1 for a picture of its own.
    int cell = -1;
    int columns = 0;
    int rows = 0;
};

struct ManpuTable {
    std::vector<std::int32_t> values;
    int cursor = 0;
    int loopStart = 0;
};

struct ManpuParticle {
    int frame = 0;  // 1-based, 0 not drawn
    int x = 0;
    int y = 0;
    int alpha = 255;
    int scale = 1000;
    int angle = 0;
};

struct ManpuSlot {
    std::string name;  // loaded definition
    int state = 0;     // 0 empty, 1 running, 2 halted
    std::vector<ManpuFrame> frames;
    std::array<std::uint8_t, kManpuProgramSize> program{};
    int compilePosition = 0;
    int programCounter = 0;
    std::array<int, 2> loopBody{};
    std::array<int, 2> loopCounter{};
    std::array<ManpuTable, kManpuTableCount> tables;
    std::array<std::string, kManpuSoundCount> sounds;
    std::string chain;
    int layer = 1;
    int anchorX = 0;
    int anchorY = 0;
    int abs2 = 0;
    int offMem = 0;
    int frame = 0;
    int x = 0;
    int y = 0;
    int r = 0;
    int ry = 0;
    int rx = 0;
    int f = 255;
    int wait = 0;
    int t = 2;
    int m = 1000;
    int d = 1000;
    std::array<std::int32_t, kManpuVariableCount> variables{};
    std::array<ManpuParticle, kManpuParticleCount> particles;
    int loadedFrame = 0;   // OFF_MEM: the one frame whose graph is held
    bool refused = false;  // the definition broke a limit while compiling
    std::string currentLine;
};

std::array<ManpuSlot, kManpuSlotCount>& GetManpuSlots();

// Starts the named definition in the slot; "" clears the slot, the loaded
// name again does nothing. With the run flag a waiting (DEVOTE or CLICK)
// animation is run to its end or halt at once.
void LoadManpu(std::string_view name, int slot, int flag);
// Compiles the definition's section out of the given definition-script lines
// into the slot (LoadManpu's work once the script is read). False when the
// section is missing (the slot is left as it was) or the definition was
// refused for breaking a limit (the slot is emptied, with a report).
bool CompileManpuDefinition(const std::vector<std::string>& lines, std::string_view name, int slot);
// Appends one instruction; false when it could not be compiled.
bool CompileManpuCommand(std::string_view command, int slot);
// Appends an operand of size 1 or 2; the form: 0 absolute, 1 relative, 2
// table or variable.
int CompileManpuOperand(std::string_view text, int size, int defaultValue, int slot);
// The graphs of one slot's pictures, -1 for every running slot.
void CreateManpuGraphs(int slot);

// One logic step of every slot (1 + catch-up steps times).
void StepManpuSlots();
// 0 continue, 1 frame shown or wait set, 2 step ends, 3 ended.
int ExecManpuInstruction(int slot);
// The next value of the slot's table; 0 for an empty or unknown table.
std::int32_t TakeNextManpuTableValue(int slot, int table);
// Ends the slot (its CHAIN follower starts), or -1 every slot (no followers:
// a scene reset).
void ClearManpu(int slot);
void ResetManpuSlot(int slot);
void ResetAllManpuSlots();
// A click while the interpreter waits for an animation runs it to its end.
void SkipManpuOnClick();

// The symbols of one drawing depth (0 under the sprites, 1 over them).
void DrawManpuLayer(int layer);

}  // namespace tsuzuri
