#include "engine/frame_loop.h"

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/script_variables.h"
#include "engine/frame_function.h"
#include "kit/back_buffer.h"
#include "kit/clock.h"
#include "kit/present.h"
#include "kit/window.h"
#include "presentation/font_atlas.h"

namespace tsuzuri {

namespace {

constexpr int kStepMs = 16;
constexpr int kMaxMeasuredSteps = 10;  // a longer stall is not replayed
constexpr int kMaxCatchUpSteps = 20;   // a larger sum resets to 0

// A sum of catch-up steps above the limit starts again from 0.
std::int32_t LimitCatchUp(std::int32_t steps) { return steps > kMaxCatchUpSteps ? 0 : steps; }

}  // namespace

int PacingClassForRate(int refreshRate) {
    if (refreshRate < 20) refreshRate = 20;
    if (refreshRate >= 120) return kPacingSleep;
    if (refreshRate > 60) return kPacingFast;
    if (refreshRate >= 59) return kPacingExact;
    if (refreshRate >= 29) return kPacingDouble;
    if (refreshRate >= 24) return kPacingDoubleTriple;
    return kPacingSlowSleep;
}

void MeasureRefreshRate() {
    int reported = kit::GetDisplayRefreshRate();
    SetEngineStateWord(engine_state::kRefreshRate, reported);
    EngineRuntime& runtime = GetEngineRuntime();
    runtime.refreshRate = reported < 20 ? 20 : reported;
    runtime.pacingClass = PacingClassForRate(runtime.refreshRate);
}

FrameLoopServices DefaultFrameLoopServices() {
    return FrameLoopServices{RunFrame,         kit::PumpWindowMessages,   kit::PresentBackBuffer,
                             kit::SleepMs,     QuietFramesAhead,          kit::WaitFramesOrInput,
                             kit::GetBackBufferChangeCount};
}

bool RunFrameLoopPass(const FrameLoopServices& services) {
    EngineRuntime& runtime = GetEngineRuntime();
    runtime.frameStartTime = static_cast<std::int32_t>(kit::GetNowMs());
    services.runFrame();
    if (services.pumpWindowMessages() == -1) return false;

    int steps = ElapsedSinceFrameStart() / kStepMs;
    runtime.catchUpSteps = steps > kMaxMeasuredSteps ? 0 : steps;

    switch (runtime.pacingClass) {
    case kPacingSleep:
    case kPacingSlowSleep: {
        services.presentBackBuffer();
        // Sleep out the rest of the 16 ms step, so the logic keeps 62.5
        // steps a second on a fast display; a longer frame is made up.
        int elapsed = ElapsedSinceFrameStart();
        if (elapsed < kStepMs)
            services.sleepMs(kStepMs - elapsed);
        else if (elapsed > kStepMs)
            runtime.catchUpSteps = LimitCatchUp(runtime.catchUpSteps + elapsed / kStepMs);
        break;
    }
    case kPacingDouble:
    case kPacingDoubleTriple: {
        // The extra frames see no catch-up steps: whole logic frames only.
        runtime.catchUpSteps = 0;
        services.runFrame();
        if (runtime.pacingClass == kPacingDoubleTriple && (runtime.frameCounter & 3) == 3) services.runFrame();
        int passSteps = ElapsedSinceFrameStart() / kStepMs;
        if (passSteps > 0) --passSteps;
        runtime.catchUpSteps = LimitCatchUp(passSteps);
        services.presentBackBuffer();
        break;
    }
    default:  // 1 and 2: the present keeps the pace
        services.presentBackBuffer();
        break;
    }
    runtime.frameCounter += 1;
    // Once a frame is shown, the font cells no frame has drawn yet are
    // rendered beside the game.
    AdvanceFontAtlasBuild();
    return true;
}

bool RunQuietFrames(const FrameLoopServices& services) {
    if (services.quietFramesAhead == nullptr || services.waitFramesOrInput == nullptr) return true;
    EngineRuntime& runtime = GetEngineRuntime();
    // Two or three frames a present run as a unit; those displays keep
    // their pace as it is.
    if (runtime.pacingClass != kPacingExact && runtime.pacingClass != kPacingFast) return true;
    const int quiet = services.quietFramesAhead();
    if (quiet <= 0) return true;
    const int came = services.waitFramesOrInput(quiet);
    for (int i = 0; i < came && runtime.quitRequested == 0; ++i) {
        runtime.frameStartTime = static_cast<std::int32_t>(kit::GetNowMs());
        services.runFrame();
        if (services.pumpWindowMessages() == -1) return false;
        runtime.catchUpSteps = 0;
        runtime.frameCounter += 1;
    }
    // Input that ended the wait is taken in before the next frame reads it.
    if (came < quiet && services.pumpWindowMessages() == -1) return false;
    return true;
}

void RunFrameLoop(const FrameLoopServices& services) {
    while (GetEngineRuntime().quitRequested == 0) {
        const std::uint64_t change = services.frameChangeCount != nullptr ? services.frameChangeCount() : 0;
        if (!RunFrameLoopPass(services)) break;
        if (services.frameChangeCount == nullptr || services.frameChangeCount() != change) continue;
        if (!RunQuietFrames(services)) break;
    }
}

}  // namespace tsuzuri
