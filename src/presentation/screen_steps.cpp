/*
 * Keeps one ScreenSteps entry per ScreenSlot in a file-level array. Registration replaces an
 * entry, ForgetScreenSteps empties all of them, and DrawScreen and CreateScreenGraphs call a step
 * only when its pointer is set.
 */
#include "presentation/screen_steps.h"

#include <array>
#include <cstddef>

namespace tsuzuri {

namespace {

std::array<ScreenSteps, static_cast<std::size_t>(ScreenSlot::kCount)> g_steps;

std::size_t Index(ScreenSlot slot) { return static_cast<std::size_t>(slot); }

}  // namespace

void RegisterScreenSteps(ScreenSlot slot, ScreenSteps steps) {
    if (Index(slot) < g_steps.size()) g_steps[Index(slot)] = steps;
}

const ScreenSteps& GetScreenSteps(ScreenSlot slot) {
    static const ScreenSteps kNone{};
    // A slot out of range reads as the static empty entry, so callers always get a valid
    // reference.
    return Index(slot) < g_steps.size() ? g_steps[Index(slot)] : kNone;
}

void ForgetScreenSteps() { g_steps = {}; }

void DrawScreen(ScreenSlot slot) {
    if (const ScreenSteps& s = GetScreenSteps(slot); s.draw != nullptr) s.draw();
}

void CreateScreenGraphs(ScreenSlot slot) {
    if (const ScreenSteps& s = GetScreenSteps(slot); s.createGraphs != nullptr) s.createGraphs();
}

}  // namespace tsuzuri
