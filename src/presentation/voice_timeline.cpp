#include "presentation/voice_timeline.h"

namespace tsuzuri {

// No voice events yet: the timeline is empty.
void RunVoiceTimeline() {}

}  // namespace tsuzuri
