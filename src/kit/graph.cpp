/*
 * Owns the table of graph records and makes graphs from soft images, as empty pictures, or as rule
 * graphs of grey levels. FindGraph is the lookup every function here uses, and it brings movie
 * graphs to their current frame. Deleting notifies BeforeGraphDeleted before the handle is freed,
 * and deleting everything flushes the draw list first.
 */
#include "kit/graph.h"

#include <new>

#include "kit/draw.h"
#include "kit/draw_list.h"
#include "kit/graph_store.h"
#include "kit/handles.h"
#include "kit/soft_image_store.h"

namespace kit {

namespace {

HandleTable<Graph>& Graphs() {
    static HandleTable<Graph> table;
    return table;
}

}  // namespace

Graph* FindGraph(int graph) {
    Graph* g = Graphs().Get(graph);
    // Because FindGraph advances the movie, even GetGraphSize and GetGraphPixels move a movie on
    // to the frame due now.
    if (g && g->movie) AdvanceMovieGraph(*g);
    return g;
}

int AddGraph(Graph&& graph) { return Graphs().Add(std::move(graph)); }

int ConvertSoftImageToGraph(int image) {
    const SoftImage* s = FindSoftImage(image);
    if (!s) return -1;
    Graph g;
    g.width = s->width;
    g.height = s->height;
    try {
        if (s->format == SoftImageFormat::Palette8) {
            g.pixels.resize(s->indexes.size());
            for (std::size_t i = 0; i < s->indexes.size(); ++i) g.pixels[i] = s->palette[s->indexes[i]];
        } else {
            g.pixels = s->pixels;
            if (s->format == SoftImageFormat::Xrgb)
                for (std::uint32_t& p : g.pixels) p |= 0xFF000000u;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return AddGraph(std::move(g));
}

int CreateEmptyGraph(int width, int height, int withAlpha) {
    if (!IsPictureSizeAllowed(width, height)) return -1;
    Graph g;
    g.width = width;
    g.height = height;
    try {
        // The product is taken in size_t; 16384 × 16384 would overflow an int.
        g.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                        withAlpha ? 0u : 0xFF000000u);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return AddGraph(std::move(g));
}

int CreateRuleGraphFromSoftImage(int image) {
    const SoftImage* s = FindSoftImage(image);
    if (!s) return -1;
    Graph g;
    g.width = s->width;
    g.height = s->height;
    g.rule = true;
    try {
        if (s->format == SoftImageFormat::Palette8) {
            g.levels = s->indexes;
        } else {
            g.levels.resize(s->pixels.size());
            for (std::size_t i = 0; i < s->pixels.size(); ++i)
                g.levels[i] = static_cast<std::uint8_t>(s->pixels[i] & 0xFF);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return AddGraph(std::move(g));
}

int DeleteGraphHandle(int graph) {
    // BeforeGraphDeleted runs before removal, even for a handle that turns out to be invalid.
    BeforeGraphDeleted(graph);
    return Graphs().Remove(graph) ? 0 : -1;
}

void DeleteAllGraphHandles() {
    FlushDrawList();
    // Clear empties every slot and bumps its generation, so the old handles stop resolving.
    Graphs().Clear();
}

int GetGraphSize(int graph, int* width, int* height) {
    const Graph* g = FindGraph(graph);
    if (!g) return -1;
    if (width) *width = g->width;
    if (height) *height = g->height;
    return 0;
}

GraphPixelsView GetGraphPixels(int graph) {
    Graph* g = FindGraph(graph);
    if (!g || g->rule) return {};
    // A rule graph holds levels, not pixels, so it gets a null view. Rows are packed, so the pitch
    // equals the width.
    return {g->pixels.data(), g->width, g->height, g->width};
}

}  // namespace kit
