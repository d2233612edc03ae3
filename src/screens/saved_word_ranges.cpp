#include "screens/saved_word_ranges.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/engine_state.h"
#include "presentation/background_layer.h"
#include "presentation/message_window.h"
#include "script/interpreter.h"

namespace tsuzuri {

namespace {

namespace es = engine_state;

// Far beyond any game area, and small enough that a position scaled by 256
// or summed with a picture's size stays a 32-bit number.
constexpr std::int32_t kPixelLimit = 1 << 16;
constexpr std::int32_t kScaledPixelLimit = kPixelLimit * 256;
// About 18 minutes of frames.
constexpr std::int32_t kFrameLimit = 1 << 16;
// 100 times the picture's size, in thousandths x 256.
constexpr std::int32_t kZoomLimit = 100 * 1000 * 256;
// Source lines are numbered in 16 bits.
constexpr std::int32_t kSourceLineLimit = 0xFFFF;
// Clicks ignored (word 20) switch auto mode on with the word as its factor:
// the player's factors run from 1 to 16, a script's may be longer, and 255
// already waits over 20 seconds on a short line.
constexpr std::int32_t kAutoFactorLimit = 255;
// The scripts' own run-on count: records run at once, each one a call of
// the interpreter within one frame.
constexpr std::int32_t kRunOnLimit = 0xFFFF;
// Speaker name 0 hidden, 1 shown, 2 hidden at the next message.
constexpr std::int32_t kSpeakerNameStateLast = 2;

constexpr int kMotionAlpha = es::kSpriteMotion + 5;  // SPR slots 0 to 4, x 256
constexpr int kMotionX = es::kSpriteMotion + 10;
constexpr int kMotionYLast = es::kSpriteMotion + 19;

constexpr std::array<SavedWordRange, 22> kRanges = {{
    {es::kLoopSeVoiceDucking, es::kLoopSeVoiceDucking, 0, 10},
    {es::kIgnoreClicks, es::kIgnoreClicks, 0, kAutoFactorLimit},
    {es::kScriptRunOnCount, es::kScriptRunOnCount, 0, kRunOnLimit},
    {es::kSpriteLayoutY, es::kSpriteLayoutY + es::kSpriteLayoutTableCount - 1, -kPixelLimit, kPixelLimit},
    {kMotionAlpha, kMotionAlpha + 4, 0, 255 * 256},
    {kMotionX, kMotionYLast, -kScaledPixelLimit, kScaledPixelLimit},
    {bg_view::kMode, bg_view::kMode, kBgViewPlain, kBgViewSequence},
    {bg_view::kZoom, bg_view::kZoom, -kZoomLimit, kZoomLimit},
    {bg_view::kFramesLeft, bg_view::kFramesLeft, 0, kFrameLimit},
    {bg_view::kCentreX, bg_view::kCentreY, -kScaledPixelLimit, kScaledPixelLimit},
    {bg_view::kWidth, bg_view::kHeight, 0, kPixelLimit},
    {bg_view::kTargetX, bg_view::kTargetY, -kScaledPixelLimit, kScaledPixelLimit},
    {bg_view::kStepX, bg_view::kStepY, -2 * kScaledPixelLimit, 2 * kScaledPixelLimit},
    {bg_view::kStepZoom, bg_view::kStepZoom, -2 * kZoomLimit, 2 * kZoomLimit},
    {es::kSpriteInitialAlpha, es::kSpriteInitialAlpha + es::kSpriteInitialAlphaCount - 1, 0, 255},
    {es::kClickWaitIconX, es::kTextAreaHeight, -kPixelLimit, kPixelLimit},
    {es::kCharactersPerLine, es::kMaximumLines, 0, kGlyphEntryCount},
    {es::kTextPitchX, es::kNamePlateOffsetY, -kPixelLimit, kPixelLimit},
    // The glyph count and the first glyph drawn.
    {es::kMessageGlyphCounts, es::kMessageGlyphCounts + 1, 0, kGlyphEntryCount},
    // The block depths of the call stack's levels.
    {es::kCallStackCopies + 20, es::kCallStackCopies + 29, 0, kDeepestBlock},
    {es::kResumeSourceLine, es::kResumeSourceLine, 0, kSourceLineLimit},
    // The load hands it to the mode word `SpeakerNameShown`.
    {es::kSpeakerNameState, es::kSpeakerNameState, 0, kSpeakerNameStateLast},
}};

// The zoom and pan adds its steps frame by frame: one whose remaining frames
// would carry the view past the ranges above ends at its target at once,
// as a finished movement does.
int EndRunawayMovement(std::span<std::int32_t, kEngineStateCount> words) {
    const std::int64_t frames = words[bg_view::kFramesLeft];
    if (frames == 0) return 0;
    const auto leaves = [&](int word, int step, std::int64_t limit) {
        return std::llabs(words[word] + frames * words[step]) > limit;
    };
    if (!leaves(bg_view::kCentreX, bg_view::kStepX, kScaledPixelLimit) &&
        !leaves(bg_view::kCentreY, bg_view::kStepY, kScaledPixelLimit) &&
        !leaves(bg_view::kZoom, bg_view::kStepZoom, kZoomLimit))
        return 0;
    words[bg_view::kFramesLeft] = 0;
    words[bg_view::kCentreX] = words[bg_view::kTargetX];
    words[bg_view::kCentreY] = words[bg_view::kTargetY];
    words[bg_view::kStepX] = words[bg_view::kStepY] = words[bg_view::kStepZoom] = 0;
    return 1;
}

}  // namespace

std::span<const SavedWordRange> SavedEngineStateRanges() { return kRanges; }

int BringSavedWordsIntoRange(std::span<std::int32_t, kEngineStateCount> words) {
    int changed = 0;
    for (const SavedWordRange& r : kRanges) {
        for (int w = r.first; w <= r.last; ++w) {
            const std::int32_t value = std::clamp(words[w], r.low, r.high);
            changed += value != words[w];
            words[w] = value;
        }
    }
    return changed + EndRunawayMovement(words);
}

int BringSavedPositionsIntoRange(std::span<SpritePosition> positions) {
    int changed = 0;
    for (SpritePosition& p : positions) {
        for (int* value : {&p.x, &p.y}) {
            const int in = std::clamp(*value, -kPixelLimit, kPixelLimit);
            changed += in != *value;
            *value = in;
        }
    }
    return changed;
}

bool SavedBlockDepthInRange(std::int32_t depth) { return depth >= 0 && depth <= kDeepestBlock; }

}  // namespace tsuzuri
