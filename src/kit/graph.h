// Graphs: the drawable pictures. A graph is a copy made from a soft image,
// an empty picture that screen copies fill, a rule graph (grey levels that a
// rule draw reads) or the current frame of a movie.
#pragma once

#include <cstdint>

namespace kit {

// A copy of the soft image (8-bit images through their palette; XRGB images
// with alpha 255). -1 for a bad handle or when memory runs out.
int ConvertSoftImageToGraph(int image);
// A graph of the size, cleared to transparent black (withAlpha 0: opaque
// black). -1 when the size is not 1..16384.
int CreateEmptyGraph(int width, int height, int withAlpha);
// A rule graph: the grey level of each pixel, the index of an 8-bit image or
// the blue byte of a 32-bit one.
int CreateRuleGraphFromSoftImage(int image);

int DeleteGraphHandle(int graph);
void DeleteAllGraphHandles();

// 0 with the size written, -1 for a bad handle.
int GetGraphSize(int graph, int* width, int* height);

// Writable pixels of a picture graph (for movie frames and screen copies);
// null pixels for a bad handle or a rule graph.
struct GraphPixelsView {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // in pixels
};
GraphPixelsView GetGraphPixels(int graph);

}  // namespace kit
