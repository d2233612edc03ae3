// Draw state and every draw operation. Drawing is software and exact:
// integer arithmetic with rounding by +127 then /255.
//   source colour  c' = (c x brightness + 127) / 255 per channel
//   alpha          a  = transparent ? (srcA x L + 127) / 255 : L
//   result         d  = (c' x a + d x (255 - a) + 127) / 255
// Draws land in the draw target (the back buffer) clipped to it. A bad or
// stale handle draws nothing and returns -1; otherwise draws return 0, also
// when nothing falls inside the target.
#pragma once

#include <cstdint>

namespace kit {

inline constexpr int BackBufferTarget = -2;
inline constexpr int BlendModeNone = 0;   // opaque, the level is ignored
inline constexpr int BlendModeAlpha = 1;  // alpha blending at the level
inline constexpr int SamplingNearest = 0;
inline constexpr int SamplingBilinear = 1;

// Level 0..255 (clamped); holds for every later draw until changed.
int SetBlendModeAndLevel(int mode, int level);
// Brightness per channel 0..255 (clamped), 255 each by default.
int SetDrawBrightness(int red, int green, int blue);
int SetDrawSamplingMode(int mode);
// Only the back buffer (-2) is a draw target.
int SelectDrawTarget(int target);
// Fills the draw target with opaque black.
int ClearDrawTarget();

// Pixel for pixel with the top-left corner at (x, y).
int DrawGraphAt(int x, int y, int graph, int transparent);
// The rectangle (srcX, srcY, width, height) of the graph, clipped to it, with
// its top-left corner at (x, y).
int DrawGraphRect(int x, int y, int srcX, int srcY, int width, int height, int graph, int transparent);
// Stretched over (x1, y1)-(x2, y2), the second corner excluded; reversed
// corners draw nothing.
int DrawGraphStretched(int x1, int y1, int x2, int y2, int graph, int transparent);
// Scaled by scale and turned by angle (radians, clockwise on the screen)
// about the picture's centre, which lands where an unturned draw centred on
// (x, y) puts it (top-left at (x - w / 2, y - h / 2)).
int DrawGraphRotatedScaled(int x, int y, double scale, double angle, int graph, int transparent);
// Mapped onto the quadrilateral top-left, top-right, bottom-right,
// bottom-left, as two triangles split along top-left to bottom-right.
int DrawGraphOnQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph,
                    int transparent);
// Draws the graph at (x, y) with its alpha taken from the rule graph (scaled
// to the graph's size when it differs): with m the rule level, R = max(range,
// 1) and t = border x (255 + R) / 255 - R, the alpha is clamp((m - t) x 255 /
// R, 0, 255), combined with the level. Border 0 shows all, 255 nothing; dark
// levels go first.
int DrawGraphThroughRule(int x, int y, int graph, int rule, int border, int range);
// A rectangle (x1, y1)-(x2, y2), second corner excluded, in colour
// (0xRRGGBB; the alpha byte is ignored) at the blend level: filled, or its
// one-pixel outline.
int DrawRectBox(int x1, int y1, int x2, int y2, std::uint32_t colour, int filled);

// Copy the back-buffer area (x, y, width, height) into the graph or soft
// image at (0, 0), clipped to both; parts outside the back buffer read as
// opaque black. -1 for a bad handle.
int CopyScreenAreaToGraph(int x, int y, int width, int height, int graph);
int CopyScreenAreaToSoftImage(int x, int y, int width, int height, int image);

// A frame's draw list. Between BeginDrawList and EndDrawList the draws are
// kept instead of done, each with the draw state it was made in, and return
// what they would have. EndDrawList then draws the list only over the area
// where it differs from the last list drawn, so a frame in which one small
// picture changed costs that picture's area and a frame in which nothing
// changed costs nothing (the back buffer's change count stands still).
// Reading the back buffer, deleting a graph or writing the back buffer by
// other means in between draws the list so far at once and the rest of the
// frame directly, whole.
void BeginDrawList();
void EndDrawList();
// The kit's own direct writers call this before they write.
void FlushDrawList();

}  // namespace kit
