#include "presentation/movies.h"

namespace tsuzuri {

bool DrawFullScreenMedia() { return false; }
void FinishEndedMovie() {}

}  // namespace tsuzuri
