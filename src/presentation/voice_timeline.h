// Voice-synchronised events: scripted changes that fire while a voice plays
// (a sprite change 1.2 seconds into the line, a sound at 3 seconds). SYNC
// adds them, the voice command starts their clock, and the frame function
// fires each once its time has come.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tsuzuri {

inline constexpr int kVoiceEventCount = 16;

enum VoiceEventKind : std::int32_t {
    kVoiceEventNone = 0,
    kVoiceEventSprite = 1,      // T: sprite slot number1 = the name, shown with effect number2
    kVoiceEventBackground = 2,  // B: the background, effect number1
    kVoiceEventSound = 3,       // S: an overlapping sound effect
    kVoiceEventManpu = 4,       // M: a manga symbol into slot number1
    kVoiceEventFace = 5,        // F: the face
    kVoiceEventMark = 6,        // W: no action
};

struct VoiceEvent {
    std::int32_t time = 0;  // milliseconds after the voice start
    std::int32_t kind = kVoiceEventNone;
    std::int32_t number1 = 0;
    std::int32_t number2 = 0;
    std::string name;
};

struct VoiceTimeline {
    std::array<VoiceEvent, kVoiceEventCount> events;  // in ascending order of time
    std::int32_t count = 0;
    std::int32_t cursor = 0;  // events before it have fired
    std::uint32_t voiceStart = 0;  // kit clock when the voice started
    // A voice named while skipping never plays: its events are all due at
    // once, whenever the skip ends.
    bool dueAtOnce = false;
};

VoiceTimeline& GetVoiceTimeline();

// Fires, in order, the events whose time has come (all of them while
// skipping); once per scene-mode-1 frame.
void RunVoiceTimeline();
// Forgets the events of the last voice; a new or stopped voice calls it.
void ClearVoiceTimeline();
// SYNC: the event joins in time order among the events not yet fired, in
// front of any of the same time; with the table full it is dropped (false).
bool AddVoiceEvent(const VoiceEvent& event);

}  // namespace tsuzuri
