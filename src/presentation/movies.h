// Full-screen movies and numbered JPEG picture sequences, as ANIM starts
// them: the composer draws and ends them, a click may cut them short.
// Both are graphs only: the graph re-creation drops them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tsuzuri {

// `ImageSequence`: "tn_jpg\" + name + the frame number written with
// digitCount digits, shown at framesPerSecond (0: none runs).
struct ImageSequence {
    std::string name;
    int framesPerSecond = 0;
    int digitCount = 0;
    int frameGraph = -1;
    std::uint32_t startMs = 0;
    int currentFrame = 0;
};

struct MoviePlayback {
    int movieGraph = -1;       // `MovieGraph`
    int movieDisplayKind = 0;  // `MovieDisplayKind`: the movie type when ANIM ran
    ImageSequence sequence;
};

MoviePlayback& GetMoviePlayback();

bool IsMovieOpen();               // `MovieGraph` is not -1
bool IsPictureSequenceRunning();  // its frames per second are not 0

// The movie of that name (".MPG" added when it has no extension), from the
// data folder or else "tn_anim\", at the player's sound volume; -1, reported,
// when neither opens.
int OpenAnimMovie(std::string_view name);
// Starts the picture sequence of that name (".MPG" taken out) with its
// sound effect; a sequence that is not there is reported and nothing runs.
void StartAnimImageSequence(std::string_view name);
// What ANIM starts for the name by the movie type setting.
void StartAnim(std::string_view name);

// Ends the picture sequence: its graph deleted, frames per second 0.
void StopPictureSequence();
// Ends the full-screen movie at once: paused and its graph deleted.
void CloseMovieByClick();

// Draws the playing full-screen movie or the current frame of the running
// picture sequence over the game area; true when it covered the frame. A
// movie that stopped is marked ended here, a sequence whose next frame is
// missing is over.
bool DrawFullScreenMedia();
// After the movie ended: the sequence stopped and the movie graph deleted.
void FinishEndedMovie();

}  // namespace tsuzuri
