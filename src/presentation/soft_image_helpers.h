// The pixel operations that the modules share when they build composites in
// memory before a graph is made: copies, rectangle transfers, the alpha
// composites, a grey copy, a masked blend, rectangle fills and outlines, and
// the two drawing primitives of the 8-bit transition mask.
//
// The composite is ((255 - a) x old + a x source) >> 8 per byte, so an opaque
// source pixel gives source x 255 / 256 (255 becomes 254); a source pixel of
// alpha 0 leaves the destination as it is. Every operation
// tests its handles first and does nothing for a bad one, and clips to both
// pictures. Rectangles include their first corner and exclude the second.
#pragma once

#include <cstdint>

namespace tsuzuri {

// The graph of a picture made again: the old graph deleted, a new one made
// from the soft image (-1 when there is none).
void RemakeGraph(int image, int& graph);

// New soft images of the source's size holding a copy of its pixels: without
// alpha (every alpha byte 255) and with it. -1 for a bad source.
int CopySoftImageXRGB(int source);
int CopySoftImageARGB(int source);

// Whole source, or the source rectangle (x1, y1)-(x2, y2), copied pixel for
// pixel to (x, y).
void BlitSoftImage(int destination, int x, int y, int source);
void BlitSoftImageRect(int destination, int x, int y, int x1, int y1, int x2, int y2, int source);

// The composite of the whole source, or of a rectangle of it, at (x, y); the
// destination's alpha stays.
void AlphaBlitSoftImage(int destination, int x, int y, int source);
void AlphaBlitSoftImageRect(int destination, int x, int y, int sourceX, int sourceY, int width, int height,
                            int source);
// The same composite; 1 when either handle is bad, else 0.
int BlendSoftImageAlpha(int destination, int x, int y, int source);
// As BlendSoftImageAlpha, but the destination's alpha becomes the larger of
// its own and the source's.
int BlendSoftImageAlphaMax(int destination, int x, int y, int source);
// Mode 0: blue, green and red of the destination become the source pixel's
// (blue + green + red) / 3, the destination's alpha stays; other modes change
// nothing. 1 for a bad handle, else 0.
int CopySoftImageGray(int destination, int x, int y, int mode, int source);
// Over the area all three pictures share: where the mask's blue byte m is not
// 0, all four bytes become ((255 - m) x destination + m x source) >> 8.
void BlendSoftImagesByMask(int destination, int source, int mask);

// Every pixel of the rectangle becomes the colour (0xAARRGGBB); corners may
// come in either order.
void FillRectSoftImage(int destination, int x1, int y1, int x2, int y2, std::uint32_t colour);
// The one-pixel outline of the rectangle: rows y1 and y2 - 1, columns x1 and
// x2 - 1.
void DrawFrameSoftImage(int destination, int x1, int y1, int x2, int y2, std::uint32_t colour);

// The transition mask (an 8-bit soft image of the game size, handed in by its
// owner): the rectangle filled with the level, and a horizontal or vertical
// line of it over min .. max - 1; a slanted line draws nothing.
void FillMaskRect(int mask, int x1, int y1, int x2, int y2, int level);
void DrawMaskLine(int mask, int x1, int y1, int x2, int y2, int level);

}  // namespace tsuzuri
