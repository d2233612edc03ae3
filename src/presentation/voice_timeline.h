// Voice-synchronised events: scripted changes that fire while a voice plays.
#pragma once

namespace tsuzuri {

// Fires the events whose time has come; once per scene-mode-1 frame.
void RunVoiceTimeline();
// Forgets the events of the last voice; a new or stopped voice calls it.
void ClearVoiceTimeline();

}  // namespace tsuzuri
