// Inside the kit: the records behind graph handles, for the draw and decode
// code.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

struct Graph {
    int width = 0;
    int height = 0;
    bool rule = false;
    std::vector<std::uint32_t> pixels;  // picture graphs, width x height
    std::vector<std::uint8_t> levels;   // rule graphs, width x height
};

Graph* FindGraph(int graph);
int AddGraph(Graph&& graph);

}  // namespace kit
