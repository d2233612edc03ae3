// Inside the kit: the records behind graph handles, for the draw and decode
// code.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kit {

struct MoviePlayer;  // kit/movie.cpp

struct Graph {
    int width = 0;
    int height = 0;
    bool rule = false;
    std::vector<std::uint32_t> pixels;  // picture graphs, width x height
    std::vector<std::uint8_t> levels;   // rule graphs, width x height
    // Moves on whenever the pixels are written after the graph was made.
    std::uint64_t version = 0;
    // A movie graph: the player that writes the due frame into pixels.
    std::shared_ptr<MoviePlayer> movie;
};

// Brings a movie graph's pixels to the frame due now (FindGraph does it, so
// every draw and query sees the current frame).
void AdvanceMovieGraph(Graph& graph);

Graph* FindGraph(int graph);
int AddGraph(Graph&& graph);

}  // namespace kit
