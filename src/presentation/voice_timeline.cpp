#include "presentation/voice_timeline.h"

#include <algorithm>

#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/skip_state.h"
#include "kit/clock.h"
#include "kit/sjis.h"
#include "presentation/background_layer.h"
#include "presentation/manpu.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"

namespace tsuzuri {

namespace {

VoiceTimeline g_timeline;

bool SlotInTable(const VoiceEvent& event, int count) {
    if (event.number1 >= 0 && event.number1 < count) return true;
    ReportScriptMessage(kScriptError, kit::Sj("SYNC: 番号が範囲外なので無視した"));
    return false;
}

void FireEvent(const VoiceEvent& event) {
    switch (event.kind) {
    case kVoiceEventSprite:
        if (!SlotInTable(event, kSceneSpriteNameCount)) break;
        GetSceneNames().sprites[static_cast<std::size_t>(event.number1)] = event.name;
        ShowSprites(event.number2);
        break;
    case kVoiceEventBackground:
        SetBackground(event.name, event.number1);
        break;
    case kVoiceEventSound:
        PlayMultiSe(event.name);
        break;
    case kVoiceEventManpu:
        if (!SlotInTable(event, kManpuSlotCount)) break;
        LoadManpu(event.name, event.number1, 0);
        break;
    case kVoiceEventFace:
        SetFace(event.name, 1);
        break;
    default:  // none, or W: the cursor only moves on
        break;
    }
}

}  // namespace

VoiceTimeline& GetVoiceTimeline() { return g_timeline; }

void RunVoiceTimeline() {
    VoiceTimeline& t = g_timeline;
    const bool allDue = t.dueAtOnce || GetSkipState().skipMode != 0;
    t.count = std::clamp(t.count, 0, kVoiceEventCount);
    // What an event calls may clear the table (a stopped voice): each event
    // is fired from a copy and the bounds are read afresh every time.
    while (t.cursor >= 0 && t.cursor < t.count) {
        VoiceEvent& stored = t.events[static_cast<std::size_t>(t.cursor)];
        // In time order: the first event not yet due holds back the rest.
        if (!allDue && kit::MsBetween(t.voiceStart, kit::GetNowMs()) < stored.time) break;
        ++t.cursor;
        // A sprite event without an effect shows with effect 1.
        if (stored.kind == kVoiceEventSprite && stored.number2 == 0) stored.number2 = 1;
        const VoiceEvent event = stored;
        FireEvent(event);
    }
}

void ClearVoiceTimeline() {
    VoiceTimeline& t = g_timeline;
    t.count = 0;
    t.cursor = 0;
    t.dueAtOnce = false;
    // The numbers stay: SYNC writes them afresh.
    for (VoiceEvent& event : t.events) {
        event.time = 0;
        event.kind = kVoiceEventNone;
        event.name.clear();
    }
}

bool AddVoiceEvent(const VoiceEvent& event) {
    VoiceTimeline& t = g_timeline;
    if (t.count >= kVoiceEventCount) return false;
    // Fired events stay where they are: one placed in front of the cursor
    // would never fire, and would push a fired one behind it to fire again.
    auto first = t.events.begin() + std::clamp(t.cursor, 0, t.count);
    auto end = t.events.begin() + t.count;
    auto at = std::find_if(first, end, [&](const VoiceEvent& e) { return e.time >= event.time; });
    std::move_backward(at, end, end + 1);
    *at = event;
    ++t.count;
    return true;
}

}  // namespace tsuzuri
