/*
 * Runs small animated overlay effects in a fixed array of slots. A named definition is read from a
 * script's lines and compiled into a per-slot byte program along with its frames, tables, sounds
 * and particles; it then runs a few instructions per frame and is drawn on a chosen layer. The
 * compiler writes each opcode as a base plus an operand form (absolute, relative, table or
 * variable reference), and ExecManpuInstruction decodes that form back. StepManpuSlots drives the
 * timing through each slot's wait, and DrawManpuLayer draws the particles and the current frame.
 * Slot state 0 is empty, 1 running and 2 halted but still drawn; when a program ends its slot is
 * cleared, and that may start the slot's chained definition.
 */
#include "presentation/manpu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/engine_runtime.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/composer.h"
#include "presentation/image_cache.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "script/compiled_script_loader.h"
#include "script/fixed_scripts.h"
#include "script/source_compiler.h"

namespace tsuzuri {

namespace {

// State of every slot, indexed 0 to kManpuSlotCount - 1; each public entry point checks the index
// with ValidSlot.
std::array<ManpuSlot, kManpuSlotCount> g_slots;

// When this user configuration word is non-zero it counts as skipping, so the ':$' fast variant of
// a definition is chosen.
constexpr int kFastEffectsWord = 62;
// Particle value that means "leave the field as it is". kParticleTable + d and kParticleVariable +
// d encode a table or variable reference; all of these lie outside the -30000 to 30000 range of
// plain values.
constexpr int kParticleLeave = 32000;
constexpr int kParticleTable = 31000;
constexpr int kParticleVariable = 31010;

bool ValidSlot(int slot) { return slot >= 0 && slot < kManpuSlotCount; }

// The message is a fixed prefix, then the current source line, then the optional reason in
// parentheses.
void Report(ManpuSlot& s, std::string_view what) {
    ReportScriptMessage(kPlainMessage, "\x96\x9f\x95\x84\x83\x47\x83\x89\x81\x5b:" + s.currentLine +
                                           (what.empty() ? "" : " (" + std::string(what) + ")"));
}

// A broken limit refuses the whole definition: a half-compiled program
// would jump and read outside what was written.
void Refuse(ManpuSlot& s, std::string_view what) {
    // Only the first refusal is reported and later ones stay silent. refused stays set until
    // CompileManpuDefinition resets it for the next definition.
    if (!s.refused) Report(s, what);
    s.refused = true;
}

// Bytes are written only while they fit; a definition that outgrows the
// program is refused.
void PutByte(ManpuSlot& s, int position, int value) {
    // Any position outside 0 to kManpuProgramSize - 1 refuses the definition, so nothing is
    // written past the program array.
    if (position < 0 || position >= kManpuProgramSize) {
        Refuse(s, "program too long");
        return;
    }
    s.program[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(value & 0xFF);
}

// Little-endian: the low byte goes through PutByte, which refuses when out of range, and the high
// byte is written only when it fits.
void Put16(ManpuSlot& s, int position, int value) {
    PutByte(s, position, value);
    // The upper half of a byte operand is overwritten by what follows; it
    // may fall just past the end without harm.
    if (position + 1 < kManpuProgramSize) s.program[static_cast<std::size_t>(position + 1)] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading optional sign and decimal digits; false when there are no digits.
bool ParseNumber(std::string_view text, int& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || !IsDigit(text[i])) return false;
    long long v = 0;
    // Accumulation is capped at 2^31 so long digit runs cannot overflow. A positive result is then
    // cut to 0x7FFFFFFF, while a negative one may reach -2^31. Example: "-5x" gives -5 and stops
    // at 'x'.
    for (; i < text.size() && IsDigit(text[i]); ++i) v = std::min<long long>(v * 10 + (text[i] - '0'), 1LL << 31);
    value = static_cast<int>(negative ? -v : std::min<long long>(v, 0x7FFFFFFF));
    return true;
}

// ',' and ':' separate arguments; both are below every Shift-JIS trail
// byte, so splitting by byte never cuts a character.
std::vector<std::string_view> SplitArguments(std::string_view text, bool colonToo) {
    // An empty text yields one empty piece, and a trailing separator yields a trailing empty
    // piece. The table and GRA readers stop at the first empty piece.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',' || (colonToo && text[i] == ':')) {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

void FreeFrame(ManpuFrame& frame) {
    if (frame.graph != -1) kit::DeleteGraphHandle(frame.graph);
    frame.graph = -1;
}

// Deletes every graph and drops the frame list itself, names included.
void FreeFrames(ManpuSlot& s) {
    for (auto& frame : s.frames) FreeFrame(frame);
    s.frames.clear();
}

// The picture's graph and size (a sheet's cell cut out); -1 (nothing drawn)
// when it is missing.
void LoadFrameGraph(ManpuFrame& frame) {
    // A cell below 0 means a whole picture (GRA and GRA_C frames). Otherwise the frame is the
    // cell'th cell of a columns x rows sheet, counted row by row. Example: a 300 x 200 sheet of 3
    // columns and 2 rows gives 100 x 100 cells, and cell 4 is copied from (100, 100).
    FreeFrame(frame);
    int width = 0;
    int height = 0;
    const int image = LoadImageCached(frame.name, &width, &height);
    if (image == -1) return;
    if (frame.cell < 0) {
        frame.graph = kit::ConvertSoftImageToGraph(image);
        frame.width = width;
        frame.height = height;
        return;
    }
    const int cellW = frame.columns > 0 ? width / frame.columns : 0;
    const int cellH = frame.rows > 0 ? height / frame.rows : 0;
    if (cellW <= 0 || cellH <= 0) return;
    const int cell = kit::CreateArgbSoftImage(cellW, cellH);
    if (cell == -1) return;
    kit::TransferSoftImageRect(cell, 0, 0, image, (frame.cell % frame.columns) * cellW, (frame.cell / frame.columns) * cellH,
                               cellW, cellH);
    frame.graph = kit::ConvertSoftImageToGraph(cell);
    frame.width = cellW;
    frame.height = cellH;
    // The temporary cell image is deleted once it has been converted; the cached sheet image is
    // not freed here.
    kit::DeleteSoftImageHandle(cell);
}

// Zero-pads the number to the width of the count. With 12 frames, number 3 becomes base + "03";
// with 9 frames it becomes base + "3"; with 150 frames, base + "003".
std::string NumberedName(std::string_view base, int number, int count) {
    char digits[16];
    if (count < 10) {
        std::snprintf(digits, sizeof digits, "%d", number);
    } else if (count < 100) {
        std::snprintf(digits, sizeof digits, "%02d", number);
    } else {
        std::snprintf(digits, sizeof digits, "%03d", number);
    }
    return std::string(base) + digits;
}

// The line is "TABLE", then an optional table digit and flags up to the first comma, then the
// values. R appends the values back down without repeating either end, so 1,2,3 becomes 1,2,3,2. S
// makes the cycle restart at the last value, so the table holds there.
void ReadTableLine(ManpuSlot& s, std::string_view line) {
    std::string_view head = line.substr(5);
    const std::size_t comma = head.find(',');
    std::string_view flags = head.substr(0, comma);
    std::string_view rest = comma == std::string_view::npos ? std::string_view() : head.substr(comma + 1);
    int index = 0;
    if (!flags.empty() && IsDigit(flags[0])) {
        index = flags[0] - '0';
        flags.remove_prefix(1);
    }
    const bool back = flags.find('R') != std::string_view::npos;
    const bool stay = flags.find('S') != std::string_view::npos;
    ManpuTable& table = s.tables[static_cast<std::size_t>(index)];
    table = ManpuTable{};
    for (std::string_view text : SplitArguments(rest, false)) {
        int value = 0;
        // An empty piece ends the values, so "1,,2" keeps only 1.
        if (text.empty()) break;
        if (!ParseNumber(text, value)) {
            Refuse(s, "table value is not a number");
            return;
        }
        table.values.push_back(value);
    }
    if (back) {
        for (int i = static_cast<int>(table.values.size()) - 2; i >= 1; --i) table.values.push_back(table.values[static_cast<std::size_t>(i)]);
    }
    // The count is checked after R has doubled the list, so a mirrored table must fit
    // kManpuTableMax as a whole.
    if (static_cast<int>(table.values.size()) > kManpuTableMax) {
        Refuse(s, "too many table values");
        table = ManpuTable{};
        return;
    }
    if (stay && !table.values.empty()) table.loopStart = static_cast<int>(table.values.size()) - 1;
}

// A "#d" line (d the particle digit) compiles to opcode 33, then the particle number, then six
// 16-bit values for frame, x, y, alpha, scale and angle, the order in which opcode 33 stores them.
// The values start after the third character. A missing value becomes kParticleLeave, ">d" a table
// reference and "?d" a variable reference. A bad number is reported, stored as 0, and does not
// refuse the definition.
void CompileParticle(ManpuSlot& s, std::string_view line) {
    if (line.size() < 2 || !IsDigit(line[1])) {
        Refuse(s, "particle number");
        return;
    }
    PutByte(s, s.compilePosition++, 33);
    PutByte(s, s.compilePosition++, line[1] - '0');
    const std::vector<std::string_view> values = SplitArguments(line.size() > 3 ? line.substr(3) : std::string_view(), false);
    for (std::size_t i = 0; i < 6; ++i) {
        std::string_view text = i < values.size() ? values[i] : std::string_view();
        int value = kParticleLeave;
        if (text.empty()) {
        } else if (text[0] == '>' || text[0] == '?') {
            const int d = text.size() > 1 && IsDigit(text[1]) ? text[1] - '0' : 0;
            value = (text[0] == '>' ? kParticleTable : kParticleVariable) + d;
        } else if (!ParseNumber(text, value)) {
            Report(s, "particle value");
            value = 0;
        }
        Put16(s, s.compilePosition, value);
        s.compilePosition += 2;
    }
}

// Anchor at the top centre of the sprite's picture.
void AnchorTop(ManpuSlot& s, int slot) {
    // The manpu slot number is also used as the sprite slot number, so each manpu slot anchors to
    // the sprite with the same index.
    const SpriteSlot& sprite = GetSpriteSlots()[static_cast<std::size_t>(slot)];
    s.anchorX = sprite.left + sprite.halfWidth;
    s.anchorY = sprite.top;
}

// Anchor at the centre of the sprite's first part (its face), when it has one.
void AnchorFace(ManpuSlot& s, int slot) {
    const SpriteSlot& sprite = GetSpriteSlots()[static_cast<std::size_t>(slot)];
    const int entry = sprite.cache[1];
    // Without a second part or a valid part-cache entry, the anchor stays as it was.
    if (sprite.partCount < 2 || entry < 0 || entry >= kSpriteCacheSize) return;
    const LayerImageCacheEntry& part = GetSpritePartCache()[static_cast<std::size_t>(entry)];
    s.anchorX = sprite.left + sprite.partX[1] + part.width / 2;
    s.anchorY = sprite.top + sprite.partY[1] + part.height / 2;
}

bool Skipping() { return GetSkipState().skipMode != 0 || GetUserConfigurationWord(kFastEffectsWord) != 0; }

// Each line is upper-cased and compared whole, so the header must be the entire line, such as
// ":NAME".
int FindSection(const std::vector<std::string>& lines, std::string_view header) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (kit::UpperSjis(lines[i]) == header) return static_cast<int>(i);
    }
    return -1;
}

// The wait mode, the shake and the requested name are reset even for an empty slot. Freeing the
// frames, clearing the state and clearing the scene record happen only for a live slot. With
// runChain, a CHAIN name is loaded into this same slot with flag 0. The name is copied first
// because recompiling clears s.chain.
void ClearSlot(int slot, bool runChain) {
    ManpuSlot& s = g_slots[static_cast<std::size_t>(slot)];
    GetModeWords().manpuWaitMode = 0;
    GetShakeState().type = 0;
    s.name.clear();
    if (s.state == 0) return;
    FreeFrames(s);
    s.loadedFrame = 0;
    s.state = 0;
    GetSceneNames().manpu[static_cast<std::size_t>(slot)].clear();
    if (runChain && !s.chain.empty()) {
        const std::string chain = s.chain;
        LoadManpu(chain, slot, 0);
    }
}

// Operand of the form base+form: byte reads are unsigned when absolute and
// signed when relative; a table or variable reference is one byte.
int ReadByte(ManpuSlot& s) {
    // Reads outside the program give 0, which is the end opcode, and do not advance the counter.
    if (s.programCounter < 0 || s.programCounter >= kManpuProgramSize) return 0;
    return s.program[static_cast<std::size_t>(s.programCounter++)];
}

// Operands are little-endian and signed 16-bit: the bytes FF FF read as -1.
int Read16(ManpuSlot& s) {
    const int low = ReadByte(s);
    const int high = ReadByte(s);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// A b below kManpuTableCount names a table and takes its next value. The next kManpuVariableCount
// numbers name variables, the same numbering CompileManpuOperand writes. Anything higher reads 0.
int Reference(int slot, int b) {
    ManpuSlot& s = g_slots[static_cast<std::size_t>(slot)];
    if (b < kManpuTableCount) return TakeNextManpuTableValue(slot, b);
    if (b < kManpuTableCount + kManpuVariableCount) return s.variables[static_cast<std::size_t>(b - kManpuTableCount)];
    return 0;
}

// Form 0 is absolute, 1 relative and 2 a one-byte reference. Example: a byte operand 0xFE reads as
// -2 when relative and 254 when absolute.
int ReadOperand(int slot, int form, int size) {
    ManpuSlot& s = g_slots[static_cast<std::size_t>(slot)];
    if (form == 2) return Reference(slot, ReadByte(s));
    if (size == 2) return Read16(s);
    const int b = ReadByte(s);
    return form == 1 ? static_cast<std::int8_t>(b) : b;
}

void Apply(int& field, int form, int value) { field = form == 1 ? field + value : value; }

// Particle values pass through unchanged when they are plain, keep the old field for
// kParticleLeave, and resolve the table or variable encodings. Any other number gives 0.
int ParticleValue(int slot, int value, int old) {
    if (value == kParticleLeave) return old;
    if (value >= -30000 && value <= 30000) return value;
    if (value >= kParticleTable && value < kParticleTable + kManpuTableCount) return TakeNextManpuTableValue(slot, value - kParticleTable);
    if (value >= kParticleVariable && value < kParticleVariable + kManpuVariableCount) return Reference(slot, value - kParticleTable);
    return 0;
}

// The body address is read as unsigned. A counter of 0 loops forever and returns 2, so the slot
// yields each pass. A counter of n > 1 jumps back and counts down: started at 3, the body runs
// three times and the loop then falls through at 1.
int LoopEnd(ManpuSlot& s, int which) {
    const int body = static_cast<std::uint16_t>(Read16(s));
    int& counter = s.loopCounter[static_cast<std::size_t>(which)];
    if (counter != 1) s.programCounter = body;
    if (counter == 0) return 2;
    if (counter > 0) --counter;
    return 0;
}

// Frames are numbered from 1, so 0 or an out-of-range number means none; a frame whose graph is
// missing also gives null.
const ManpuFrame* FrameAt(const ManpuSlot& s, int frame) {
    if (frame < 1 || frame > static_cast<int>(s.frames.size())) return nullptr;
    const ManpuFrame& f = s.frames[static_cast<std::size_t>(frame - 1)];
    return f.graph == -1 ? nullptr : &f;
}

// In ABS2 slots a particle's x and y are its top-left corner. Otherwise the particle is centred on
// the anchor plus its offset, and it takes the rotate-scale path when its scale (in thousandths)
// is not 1000 or its angle (256 steps per turn) is not 0.
void DrawParticles(const ManpuSlot& s, int lx, int ly) {
    for (const ManpuParticle& p : s.particles) {
        const ManpuFrame* frame = FrameAt(s, p.frame);
        if (frame == nullptr) continue;
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, std::clamp(p.alpha, 0, 255));
        if (s.abs2 != 0) {
            kit::DrawGraphAt(lx + p.x, ly + p.y, frame->graph, 1);
        } else if (p.scale != 1000 || p.angle != 0) {
            kit::DrawGraphRotatedScaled(lx + p.x + s.anchorX, ly + p.y + s.anchorY, p.scale / 1000.0,
                                        p.angle * std::numbers::pi / 128, frame->graph, 1);
        } else {
            kit::DrawGraphAt(lx + p.x + s.anchorX - frame->width / 2, ly + p.y + s.anchorY - frame->height / 2,
                             frame->graph, 1);
        }
    }
}

// OFF_MEM slots hold only the frame on show.
void SwapLoadedFrame(ManpuSlot& s) {
    // Frees the graph of the previously shown frame before loading the new one, so at most one
    // frame graph exists for an OFF_MEM slot.
    if (s.offMem == 0 || s.frame == s.loadedFrame) return;
    if (s.loadedFrame >= 1 && s.loadedFrame <= static_cast<int>(s.frames.size())) FreeFrame(s.frames[static_cast<std::size_t>(s.loadedFrame - 1)]);
    if (s.frame >= 1 && s.frame <= static_cast<int>(s.frames.size())) LoadFrameGraph(s.frames[static_cast<std::size_t>(s.frame - 1)]);
    s.loadedFrame = s.frame;
}

// The frame's corners are scaled by m in thousandths (halved to half-sizes) and turned by r in the
// picture plane. They are then turned by ry about the vertical axis and by rx about the horizontal
// axis, and projected with the factor (d + z) / d. Example: m 1000 on a 200 x 100 frame gives
// corners at plus or minus 100 and plus or minus 50.
void DrawTurned3d(ManpuSlot& s, const ManpuFrame& frame, int ox, int oy) {
    const int c = frame.width * s.m / 2000;
    const int d = frame.height * s.m / 2000;
    const double theta = s.r * std::numbers::pi / 128;
    const double phi = s.ry * std::numbers::pi / 128;
    const double psi = s.rx * std::numbers::pi / 128;
    // A depth of 0 would divide by zero: drawn without perspective.
    const double depth = s.d == 0 ? 0 : s.d;
    const int corners[4][2] = {{-c, -d}, {c, -d}, {c, d}, {-c, d}};
    int px[4];
    int py[4];
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i][0];
        const double y = corners[i][1];
        const double x1 = x * std::cos(theta) - y * std::sin(theta);
        const double y1 = x * std::sin(theta) + y * std::cos(theta);
        const double x2 = x1 * std::cos(phi);
        const double z1 = -x1 * std::sin(phi);
        const double y2 = y1 * std::cos(psi) - z1 * std::sin(psi);
        const double z2 = y1 * std::sin(psi) + z1 * std::cos(psi);
        const double k = depth == 0 ? 1.0 : (depth + z2) / depth;
        px[i] = static_cast<int>(k * x2) + ox;
        py[i] = static_cast<int>(k * y2) + oy;
    }
    // Bit 1 of side is set when the projected top edge runs right to left, and bit 2 when the left
    // edge runs bottom to top. A one-axis flip draws the next frame as the back, with the corners
    // reordered to match.
    int side = (px[0] > px[1] ? 1 : 0) + (py[0] > py[3] ? 2 : 0);
    const ManpuFrame* back = FrameAt(s, s.frame + 1);
    // Without a next frame, a one-axis flip draws the front with its corners as projected. Side 3
    // always uses the front picture with its own corner order.
    if ((side == 1 || side == 2) && back == nullptr) side = 0;
    const int order[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}};
    const int graph = side == 1 || side == 2 ? back->graph : frame.graph;
    const int* o = order[side];
    kit::DrawGraphOnQuad(px[o[0]], py[o[0]], px[o[1]], py[o[1]], px[o[2]], py[o[2]], px[o[3]], py[o[3]], graph, 1);
}

}  // namespace

std::array<ManpuSlot, kManpuSlotCount>& GetManpuSlots() { return g_slots; }

// Returns the operand form (0 absolute, 1 relative, 2 reference), which the caller adds to the
// opcode base. '=' or a digit gives an absolute value, a sign a relative one, and ">d" or "?d" a
// one-byte reference; empty text stores the default. Put16 always writes two bytes, but size 1
// advances only one, so the next write covers the high byte. Example: "+5" with size 2 writes 05
// 00 and returns 1.
int CompileManpuOperand(std::string_view text, int size, int defaultValue, int slot) {
    if (!ValidSlot(slot)) return 0;
    ManpuSlot& s = g_slots[static_cast<std::size_t>(slot)];
    int value = defaultValue;
    int form = 0;
    if (text.empty()) {
    } else if (IsDigit(text[0]) || text[0] == '=') {
        if (!ParseNumber(text[0] == '=' ? text.substr(1) : text, value)) value = 0;
    } else if (text[0] == '+' || text[0] == '-') {
        if (!ParseNumber(text, value)) value = 0;
        form = 1;
    } else if (text[0] == '>' || text[0] == '?') {
        const bool hasDigit = text.size() > 1 && IsDigit(text[1]);
        const int b = text[0] == '>' ? (hasDigit ? text[1] - '0' : 0) : kManpuTableCount + (hasDigit ? text[1] - '0' : 0);
        PutByte(s, s.compilePosition++, b);
        return 2;
    } else {
        Report(s, "");
        value = 0;
    }
    Put16(s, s.compilePosition, value);
    s.compilePosition += size;
    return form;
}

// Each command is a letter and an operand. The opcode byte is reserved first and filled in once
// the operand form is known; a command that starts with a digit is taken as P (frame). Each row
// gives the base opcode, the operand size, the default, and whether relative or reference forms
// are allowed. Example: "X+10" writes opcode 5, then 0A 00.
bool CompileManpuCommand(std::string_view command, int slot) {
    if (!ValidSlot(slot)) return false;
    ManpuSlot& s = g_slots[static_cast<std::size_t>(slot)];
    if (command.empty()) return true;
    std::string withP;
    if (IsDigit(command[0])) {
        // Not "P" + command: GCC 12 warns falsely on that (-Wrestrict).
        withP.assign(1, 'P');
        withP += command;
        command = withP;
    }
    const int at = s.compilePosition++;
    PutByte(s, at, 0);
    struct Row {
        char letter;
        int base;
        int size;
        int defaultValue;
        bool forms;
    };
    static constexpr Row kRows[] = {
        {'P', 1, 1, 0, true},   {'X', 4, 2, 0, true},   {'Y', 7, 2, 0, true},  {'F', 10, 1, 0, true},
        {'W', 16, 1, 0, false}, {'T', 17, 1, 2, false}, {'M', 22, 2, 1000, true}, {'U', 27, 1, 0, false},
        {'Q', 28, 1, 0, false}, {'S', 29, 1, 0, false}, {'D', 40, 2, 0, false},
    };
    const char c = command[0];
    std::string_view rest = command.substr(1);
    auto compile = [&](int base, int size, int defaultValue, bool forms) {
        const int form = CompileManpuOperand(rest, size, defaultValue, slot);
        if (form != 0 && !forms) Refuse(s, "a plain number is needed");
        PutByte(s, at, base + form);
    };
    // R, RY and RX turn about the picture plane, the vertical axis and the horizontal axis, using
    // bases 13, 34 and 37.
    if (c == 'R') {
        int base = 13;
        if (!rest.empty() && (rest[0] == 'Y' || rest[0] == 'X')) {
            base = rest[0] == 'Y' ? 34 : 37;
            rest.remove_prefix(1);
        }
        compile(base, 1, 0, true);
        return !s.refused;
    }
    for (const Row& row : kRows) {
        if (row.letter != c) continue;
        compile(row.base, row.size, row.defaultValue, row.forms);
        if (c == 'S') {
            int n = 0;
            // Only a plain number is checked against kManpuSoundCount, and it is checked by its
            // low byte, the part the program stores.
            if (ParseNumber(rest, n) && (n & 0xFF) > kManpuSoundCount) Refuse(s, "sound number");
        }
        return !s.refused;
    }
    switch (c) {
        // E writes the end opcode 0, H writes 25 (halt but keep drawing), and ~ writes 26 (yield
        // for this frame).
        case 'E': PutByte(s, at, 0); break;
        case 'H': PutByte(s, at, 25); break;
        case '~': PutByte(s, at, 26); break;
        // '[' and '{' start the two loop kinds with a 16-bit count. The address just after the
        // count is kept, and the matching ']' or '}' writes it as its jump target. A second '['
        // before its ']' overwrites the kept address.
        case '[':
        case '{': {
            compile(c == '[' ? 18 : 20, 2, 0, false);
            s.loopBody[c == '[' ? 0 : 1] = s.compilePosition;
            break;
        }
        case ']':
        case '}': {
            PutByte(s, at, c == ']' ? 19 : 21);
            Put16(s, s.compilePosition, s.loopBody[c == ']' ? 0 : 1]);
            s.compilePosition += 2;
            break;
        }
        // "?d" sets variable d: it writes opcode 30 + form, then the variable digit, then a 16-bit
        // operand.
        case '?': {
            if (rest.empty() || !IsDigit(rest[0])) {
                Refuse(s, "variable number");
                break;
            }
            PutByte(s, s.compilePosition++, rest[0] - '0');
            rest.remove_prefix(1);
            compile(30, 2, 0, true);
            break;
        }
        // An unknown letter is reported and leaves an end opcode in its place, but it does not
        // refuse the definition.
        default:
            Report(s, "");
            PutByte(s, at, 0);
            return false;
    }
    return !s.refused;
}

// While skipping, a ":$NAME" section is preferred to ":NAME". The section runs up to the next line
// that begins with ':', and every line is upper-cased; "@END" and empty lines are skipped.
// Per-definition state is reset before reading, and the program always gets a closing 0 opcode.
bool CompileManpuDefinition(const std::vector<std::string>& lines, std::string_view name, int slot) {
    if (!ValidSlot(slot)) return false;
    ManpuSlot& s = g_slots[static_cast<std::size_t>(slot)];
    const std::string upper = kit::UpperSjis(name);
    int start = Skipping() ? FindSection(lines, ":$" + upper) : -1;
    if (start < 0) start = FindSection(lines, ":" + upper);
    if (start < 0) return false;

    s.compilePosition = 0;
    s.refused = false;
    s.loopBody = {};
    GetSceneNames().manpu[static_cast<std::size_t>(slot)] = upper;
    s.offMem = 0;
    s.chain.clear();
    bool abs2 = false;
    bool back = false;
    bool cont = false;
    bool typeSeen = false;
    for (std::size_t i = static_cast<std::size_t>(start) + 1; i < lines.size() && !s.refused; ++i) {
        const std::string line = kit::UpperSjis(lines[i]);
        if (!line.empty() && line[0] == ':') break;
        if (line.empty() || line == "@END") continue;
        s.currentLine = line;
        const std::string_view text(line);
        const bool gra = text.starts_with("GRA_C:") || text.starts_with("GRA_S:") || text.starts_with("GRA:");
        if (gra) {
            // A picture line after a TYPE line resets the slot's motion state unless TYPE held
            // CONT, so a new definition starts from the defaults while a continued one keeps its
            // position, scale and turns.
            if (typeSeen && !cont) ResetManpuSlot(slot);
            s.state = 1;
        }
        if (text.starts_with("GRA_C:")) {
            const auto args = SplitArguments(text.substr(6), true);
            int count = 0;
            if (args.size() > 1) ParseNumber(args[1], count);
            if (count < 0 || count > kManpuFrameMax) {
                Refuse(s, "too many frames");
                break;
            }
            FreeFrames(s);
            // GRA_C makes count numbered pictures, base1 to baseN. OFF_MEM stops the graphs here
            // only if its TYPE line came earlier in the section.
            for (int k = 1; k <= count; ++k) s.frames.push_back(ManpuFrame{-1, 0, 0, NumberedName(args[0], k, count)});
            if (s.offMem == 0) CreateManpuGraphs(slot);
        } else if (text.starts_with("GRA_S:")) {
            const auto args = SplitArguments(text.substr(6), true);
            int columns = 0;
            int rows = 0;
            if (args.size() > 2) {
                ParseNumber(args[1], columns);
                ParseNumber(args[2], rows);
            }
            // The product is computed in 64 bits so that large counts cannot overflow the check.
            if (columns < 0 || rows < 0 || static_cast<long long>(columns) * rows > kManpuFrameMax) {
                Refuse(s, "too many frames");
                break;
            }
            FreeFrames(s);
            for (int k = 0; k < columns * rows; ++k) {
                s.frames.push_back(ManpuFrame{-1, 0, 0, std::string(args.empty() ? std::string_view() : args[0]), k, columns, rows});
            }
            CreateManpuGraphs(slot);
        } else if (text.starts_with("GRA:")) {
            FreeFrames(s);
            for (std::string_view arg : SplitArguments(text.substr(4), true)) {
                if (arg.empty()) break;
                if (static_cast<int>(s.frames.size()) >= kManpuFrameMax) {
                    Refuse(s, "too many frames");
                    break;
                }
                s.frames.push_back(ManpuFrame{-1, 0, 0, std::string(arg)});
            }
            CreateManpuGraphs(slot);
        } else if (text.starts_with("TYPE:")) {
            typeSeen = true;
            const auto args = SplitArguments(text.substr(5), true);
            // Only the first three TYPE options are read, and unknown words are ignored. FACE and
            // TOP read the sprite's position at load time.
            for (std::size_t a = 0; a < args.size() && a < 3; ++a) {
                const std::string_view o = args[a];
                if (o == "ABS") {
                    s.anchorX = 0;
                    s.anchorY = 0;
                } else if (o == "ABS2") {
                    abs2 = true;
                } else if (o == "FACE") {
                    AnchorFace(s, slot);
                } else if (o == "TOP") {
                    AnchorTop(s, slot);
                } else if (o == "BACK") {
                    back = true;
                } else if (o == "DEVOTE") {
                    GetModeWords().manpuWaitMode = 1;
                } else if (o == "CLICK") {
                    GetModeWords().manpuWaitMode = 2;
                } else if (o == "CONT") {
                    cont = true;
                    s.state = 1;
                } else if (o == "OFF_MEM") {
                    s.offMem = 1;
                }
            }
        } else if (text.starts_with("SE:")) {
            const auto args = SplitArguments(text.substr(3), true);
            // More names than kManpuSoundCount refuse the definition. The names fill sound 1
            // onward, which opcode 29 plays by number.
            if (args.size() > static_cast<std::size_t>(kManpuSoundCount)) Refuse(s, "too many sounds");
            for (std::size_t a = 0; a < args.size() && a < s.sounds.size(); ++a) s.sounds[a] = std::string(args[a]);
        } else if (text.starts_with("TABLE")) {
            ReadTableLine(s, text);
        } else if (text.starts_with("CHAIN:")) {
            s.chain = std::string(text.substr(6));
        } else if (text[0] == '#') {
            CompileParticle(s, text);
        } else {
            for (std::string_view command : SplitArguments(text, false)) CompileManpuCommand(command, slot);
        }
    }
    // The closing 0 makes a program that falls off its last command end cleanly.
    PutByte(s, s.compilePosition++, 0);
    if (s.refused) {
        // Nothing of a refused definition runs or shows.
        FreeFrames(s);
        s.state = 0;
        s.program.fill(0);
        s.name.clear();
        GetSceneNames().manpu[static_cast<std::size_t>(slot)].clear();
        GetModeWords().manpuWaitMode = 0;
        return false;
    }
    s.programCounter = 0;
    // BACK moves the effect to layer 0; otherwise the layer stays at its reset value or whatever
    // the program sets.
    if (back) s.layer = 0;
    s.abs2 = abs2 ? 1 : 0;
    // A CONT definition leaves the recorded chain start as it was.
    if (!cont) GetSceneNames().manpuChainStart[static_cast<std::size_t>(slot)] = upper;
    return true;
}

// An empty name clears a live slot, and the slot's current name does nothing, so repeated requests
// do not restart an effect. The name is recorded before reading, so a failed load still blocks
// that name until the slot is cleared. With a non-zero flag and a DEVOTE or CLICK wait mode, the
// program runs ahead at once, for at most kManpuStepLimit instructions, until it halts or ends or
// the wait mode is cleared.
void LoadManpu(std::string_view name, int slot, int flag) {
    if (!ValidSlot(slot)) return;
    ManpuSlot& s = g_slots[static_cast<std::size_t>(slot)];
    const std::string upper = kit::UpperSjis(name);
    if (upper.empty()) {
        if (!s.name.empty()) ClearManpu(slot);
        return;
    }
    if (upper == s.name) return;
    s.name = upper;
    // Read as text, not into the sub-script slot: a CALL2 sub-script
    // running there goes on. A game ships the definitions compiled in its
    // script archive; a folder of sources (a developer's) has them as text.
    std::vector<std::string> lines;
    auto read = [&lines](std::string_view script) {
        return LoadCompiledScriptStrings(script, lines) || ReadScriptSourceLines(script, lines);
    };
    // The main definitions script is tried first, then the fallback; each is read first as a
    // compiled archive entry, then as source text.
    if (!read(kManpuScriptName) && !read(kManpuFallbackScriptName)) return;
    if (!CompileManpuDefinition(lines, upper, slot)) return;
    if (flag == 0) return;
    for (int i = 0; i < kManpuStepLimit && GetModeWords().manpuWaitMode != 0; ++i) {
        s.wait = 0;
        if (s.state != 1) break;
        ExecManpuInstruction(slot);
    }
}

// Slot -1 means every slot that is not empty.
void CreateManpuGraphs(int slot) {
    if (slot == -1) {
        for (int i = 0; i < kManpuSlotCount; ++i) {
            // Halted slots are still drawn, so they need their graphs too.
            if (g_slots[static_cast<std::size_t>(i)].state != 0) CreateManpuGraphs(i);
        }
        return;
    }
    if (!ValidSlot(slot)) return;
    ManpuSlot& s = g_slots[static_cast<std::size_t>(slot)];
    // Called after every graph was dropped (graphics re-creation) or with
    // fresh frames: the old handles are forgotten, never deleted, as their
    // numbers may already name other graphs.
    for (auto& frame : s.frames) frame.graph = -1;
    s.loadedFrame = 0;
    // OFF_MEM slots load a frame only when it is shown, in SwapLoadedFrame.
    if (s.offMem != 0) return;
    for (auto& frame : s.frames) LoadFrameGraph(frame);
}

// Cycles through the values, going back to loopStart after the last one (0 unless S was given).
// Example: the values 1,2,3 with S give 1, 2, 3, 3, 3 and so on. A cursor that is out of range
// also restarts at loopStart.
std::int32_t TakeNextManpuTableValue(int slot, int table) {
    if (!ValidSlot(slot) || table < 0 || table >= kManpuTableCount) return 0;
    ManpuTable& t = g_slots[static_cast<std::size_t>(slot)].tables[static_cast<std::size_t>(table)];
    if (t.values.empty()) return 0;
    if (t.cursor < 0 || t.cursor >= static_cast<int>(t.values.size())) t.cursor = t.loopStart;
    const std::int32_t value = t.values[static_cast<std::size_t>(t.cursor)];
    if (++t.cursor >= static_cast<int>(t.values.size())) t.cursor = t.loopStart;
    return value;
}

// Returns 0 to go on, 1 after setting a wait, 2 to yield or halt, 3 when the program ended or the
// slot is invalid, and 4 for an unknown opcode. StepManpuSlots keeps going only on 0.
int ExecManpuInstruction(int slot) {
    if (!ValidSlot(slot)) return 3;
    ManpuSlot& s = g_slots[static_cast<std::size_t>(slot)];
    // Past the end the program is over.
    const int op = s.programCounter >= 0 && s.programCounter < kManpuProgramSize ? ReadByte(s) : 0;
    // Ending clears the slot, which may load its CHAIN definition into this same slot.
    if (op == 0) {
        s.wait = 1;
        ClearManpu(slot);
        return 3;
    }
    // Opcodes 1 to 3 set the frame (absolute, relative or reference) and then wait T frames.
    if (op <= 3) {
        Apply(s.frame, op - 1, ReadOperand(slot, op - 1, 1));
        s.wait = s.t;
        return 1;
    }
    // Opcodes 4 to 6 set x and 7 to 9 set y, with the form (op - 4) % 3; opcode 8, for example, is
    // a relative y.
    if (op <= 9) {
        const int form = (op - 4) % 3;
        Apply(op <= 6 ? s.x : s.y, form, ReadOperand(slot, form, 2));
        return 0;
    }
    if (op <= 12) {
        Apply(s.f, op - 10, ReadOperand(slot, op - 10, 1));
        // Only relative and reference alpha values are clamped here; an absolute one is stored as
        // it is and clamped when drawn.
        if (op != 10) s.f = std::clamp(s.f, 0, 255);
        return 0;
    }
    // Relative turns wrap to 0 to 255, since a full turn is 256 steps.
    auto turn = [&](int& field, int form) {
        Apply(field, form, ReadOperand(slot, form, 1));
        if (form == 1) field &= 0xFF;
    };
    if (op <= 15) {
        turn(s.r, op - 13);
        return 0;
    }
    switch (op) {
        case 16:
            s.wait = ReadByte(s);
            // W0 waits the default T frames rather than nothing.
            if (s.wait == 0) s.wait = s.t;
            return 1;
        case 17: s.t = ReadByte(s); return 0;
        case 18: s.loopCounter[0] = Read16(s); return 0;
        case 19: return LoopEnd(s, 0);
        case 20: s.loopCounter[1] = Read16(s); return 0;
        case 21: return LoopEnd(s, 1);
        case 22:
        case 23:
        case 24: Apply(s.m, op - 22, ReadOperand(slot, op - 22, 2)); return 0;
        // Halting keeps the slot drawn (state 2) but stops its program, and releases any DEVOTE or
        // CLICK wait.
        case 25:
            GetModeWords().manpuWaitMode = 0;
            s.state = 2;
            s.wait = 1;
            return 2;
        case 26: return 2;
        case 27: s.layer = ReadByte(s); return 0;
        case 28: {
            const int on = ReadByte(s);
            // 0 stops the shake and 1 starts one of type 4 with amplitude 5; other values leave it
            // alone.
            if (on == 0) GetShakeState().type = 0;
            if (on == 1) {
                GetShakeState().type = 4;
                GetShakeState().amplitude = 5;
            }
            return 0;
        }
        case 29: {
            const int n = ReadByte(s);
            if (n >= 1 && n <= kManpuSoundCount && !s.sounds[static_cast<std::size_t>(n - 1)].empty()) PlayMultiSe(s.sounds[static_cast<std::size_t>(n - 1)]);
            return 0;
        }
        case 30:
        case 31:
        case 32: {
            const int d = ReadByte(s);
            const int value = ReadOperand(slot, op - 30, 2);
            // An out-of-range variable is ignored, but its operand has already been read, so the
            // program counter stays aligned.
            if (d < kManpuVariableCount) Apply(s.variables[static_cast<std::size_t>(d)], op - 30, value);
            return 0;
        }
        case 33: {
            const int d = ReadByte(s);
            int values[6];
            // All six values are read before the particle number is checked, so an invalid
            // particle still leaves the counter on the next opcode.
            for (int& v : values) v = Read16(s);
            if (d >= kManpuParticleCount) return 0;
            ManpuParticle& p = s.particles[static_cast<std::size_t>(d)];
            int* fields[6] = {&p.frame, &p.x, &p.y, &p.alpha, &p.scale, &p.angle};
            for (int i = 0; i < 6; ++i) *fields[i] = ParticleValue(slot, values[i], *fields[i]);
            return 0;
        }
        case 34:
        case 35:
        case 36: turn(s.ry, op - 34); return 0;
        case 37:
        case 38:
        case 39: turn(s.rx, op - 37); return 0;
        case 40: s.d = Read16(s); return 0;
        default: return 4;
    }
}

// Each slot is stepped once, plus catchUpSteps more to keep pace after slow frames. A slot counts
// its wait down; when the wait reaches 0, or was already 0, a running slot executes up to 10
// instructions and stops at the first one that waits, yields or ends.
void StepManpuSlots() {
    const int steps = 1 + std::max(0, GetEngineRuntime().catchUpSteps);
    for (int step = 0; step < steps; ++step) {
        for (int i = 0; i < kManpuSlotCount; ++i) {
            ManpuSlot& s = g_slots[static_cast<std::size_t>(i)];
            if (s.state == 0) continue;
            if (s.wait > 0 && --s.wait > 0) continue;
            if (s.state != 1) continue;
            for (int n = 0; n < 10 && s.state == 1; ++n) {
                if (ExecManpuInstruction(i) != 0) break;
            }
        }
    }
}

// Slot -1 clears every slot without running any chains.
void ClearManpu(int slot) {
    if (slot == -1) {
        for (int i = 0; i < kManpuSlotCount; ++i) ClearSlot(i, false);
        GetModeWords().manpuWaitMode = 0;
        GetShakeState().type = 0;
        return;
    }
    if (!ValidSlot(slot)) return;
    ClearSlot(slot, true);
}

// Defaults are alpha 255, T 2, scale and depth 1000, and layer 1. The name, state, program,
// tables, sounds, anchor and loop counters are left alone.
void ResetManpuSlot(int slot) {
    if (!ValidSlot(slot)) return;
    ManpuSlot& s = g_slots[static_cast<std::size_t>(slot)];
    FreeFrames(s);
    s.frame = 0;
    s.x = 0;
    s.y = 0;
    s.r = 0;
    s.ry = 0;
    s.rx = 0;
    s.f = 255;
    s.wait = 0;
    s.t = 2;
    s.m = 1000;
    s.d = 1000;
    s.layer = 1;
    s.abs2 = 0;
    s.variables = {};
    s.particles = {};
}

void ResetAllManpuSlots() {
    for (int i = 0; i < kManpuSlotCount; ++i) ResetManpuSlot(i);
}

// Steps whole frames until the wait mode clears, at most kManpuStepLimit times.
void SkipManpuOnClick() {
    for (int i = 0; i < kManpuStepLimit && GetModeWords().manpuWaitMode != 0; ++i) StepManpuSlots();
}

// Every live slot on the layer is drawn, halted ones included: particles first, then the current
// frame centred on the anchor plus x and y. The 3-D turn is used when ry or rx is set,
// rotate-scale when m is not 1000 or r is not 0, and a plain draw otherwise. Frame 0 draws only
// the particles.
void DrawManpuLayer(int layer) {
    const int lx = GetEngineRuntime().letterboxX;
    const int ly = GetEngineRuntime().letterboxY;
    for (ManpuSlot& s : g_slots) {
        if (s.state == 0 || s.layer != layer) continue;
        DrawParticles(s, lx, ly);
        if (s.frame == 0) continue;
        SwapLoadedFrame(s);
        const ManpuFrame* frame = FrameAt(s, s.frame);
        if (frame == nullptr) continue;
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, std::clamp(s.f, 0, 255));
        const int ox = lx + s.x + s.anchorX;
        const int oy = ly + s.y + s.anchorY;
        if (s.ry != 0 || s.rx != 0) {
            DrawTurned3d(s, *frame, ox, oy);
        } else if (s.m != 1000 || s.r != 0) {
            kit::DrawGraphRotatedScaled(ox, oy, s.m / 1000.0, s.r * std::numbers::pi / 128, frame->graph, 1);
        } else {
            kit::DrawGraphAt(ox - frame->width / 2, oy - frame->height / 2, frame->graph, 1);
        }
    }
    // Blending is reset so that later drawing is not faded.
    kit::SetBlendModeAndLevel(kit::BlendModeNone, 255);
}

}  // namespace tsuzuri
