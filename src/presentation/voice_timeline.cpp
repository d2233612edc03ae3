#include "presentation/voice_timeline.h"

namespace tsuzuri {

// No voice events yet: the timeline is empty.
void RunVoiceTimeline() {}
void ClearVoiceTimeline() {}

}  // namespace tsuzuri
