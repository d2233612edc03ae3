// Movies and picture sequences, as the frame and the input routing see
// them. Registered by their owner; until then nothing is open or running.
#pragma once

namespace tsuzuri {

struct MovieEntries {
    bool (*isMovieOpen)() = [] { return false; };                            // `MovieGraph` is not -1
    bool (*isPictureSequenceRunning)() = [] { return false; };               // its frames per second are not 0
    int (*movieDisplayKind)() = [] { return 0; };                            // `MovieDisplayKind`
    // Ends the picture sequence: its graph deleted, frames per second 0.
    void (*stopPictureSequence)() = [] {};                                   // `StopPictureSequence`
    // Ends the full-screen movie: paused, its graph deleted (`MovieGraph`
    // -1) with the short pauses the movie decoder needs.
    void (*closeMovieByClick)() = [] {};                                     // `CloseMovieByClick`
};

MovieEntries& GetMovieEntries();

}  // namespace tsuzuri
