// Movies: MPEG-1/2 program streams (".MPG") and Ogg Theora, read through the
// file layer (so a movie inside an archive plays without a temporary file)
// and decoded with FFmpeg into a graph. The graph always holds the frame
// that is due on the kit's clock; a frame that is already late when a newer
// one is due is dropped rather than shown, so a slow machine skips pictures
// instead of slowing the movie. The movie's sound plays through the kit's
// mixer.
#pragma once

#include <string_view>

namespace kit {

// Opens a movie into a new graph showing its first frame, paused. -1, with a
// report, when the file is missing, damaged, or not a movie of those kinds.
// Deleting the graph (DeleteGraphHandle) closes the movie. flags is
// reserved (0).
int OpenMovieGraph(std::string_view path, int flags);

// Starts or resumes the movie on the clock. playType 1 plays it once (the
// only kind the engine asks for); flags is reserved (0). -1 when the graph
// is no movie.
int PlayGraphMovie(int graph, int playType, int flags);
// Stops the clock and the sound where they are.
int PauseGraphMovie(int graph);
// 1 while playing, 0 when paused or played to its end, -1 when the graph is
// no movie.
int GetGraphMovieState(int graph);
// Volume 0 to 10000: 10000 plays the sound unchanged, each step below it is
// a hundredth of a decibel quieter, and 0 is silent.
int SetGraphMovieVolume(int volume, int graph);
// Movie time in milliseconds (the due frame's clock), or -1.
int TellGraphMovieMs(int graph);

}  // namespace kit
