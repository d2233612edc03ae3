// Full-screen movies and picture sequences. Not built yet: what the composer
// calls of them is here, and does nothing until the module is written.
#pragma once

namespace tsuzuri {

// Draws the playing full-screen movie or the current frame of the running
// picture sequence over the game area; true when it covered the frame.
bool DrawFullScreenMedia();
// After the movie ended: the sequence stopped, the movie graph deleted and
// its extracted file removed.
void FinishEndedMovie();

}  // namespace tsuzuri
