// Inside the kit: the draw state, the area draws land in, and the frame's
// draw list that the draws add themselves to while one is being kept.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

struct DrawState {
    int mode = 1;  // BlendModeAlpha
    int level = 255;
    int red = 255, green = 255, blue = 255;
    int sampling = 1;  // SamplingBilinear
    bool operator==(const DrawState&) const = default;
};
DrawState& CurrentDrawState();

// Pixels (x0, y0)-(x1, y1), the second corner excluded.
struct DrawArea {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const DrawArea&) const = default;
};
// Where draws land: the back buffer, or the part of it a draw list is being
// drawn over.
DrawArea DrawClip();

// One kept draw: what a draw function was called with, the state it was
// called in, and the area it can touch on the back buffer.
struct DrawOp {
    enum class Kind : std::uint8_t { Clear, Blit, Stretch, Turn, Quad, Rule, Box };
    Kind kind = Kind::Clear;
    DrawState state;
    int graph = -1;
    int rule = -1;
    // The graphs' contents: a graph written after it was drawn (a screen
    // copy, a movie frame) reads as a different draw.
    std::uint64_t graphVersion = 0;
    std::uint64_t ruleVersion = 0;
    int transparent = 0;
    int args[8] = {};
    double scale = 0.0;
    double angle = 0.0;
    DrawArea touches;
    bool operator==(const DrawOp&) const = default;
};

// True while draws are kept rather than done.
bool DrawListKeeping();
void KeepDrawOp(const DrawOp& op);
// Before a graph the kept draws may use goes away: they are drawn first.
void BeforeGraphDeleted(int graph);

}  // namespace kit
