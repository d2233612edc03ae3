/*
 * Drives the built demo game for the tests. RunDemoToCheckpoint copies the demo into the
 * scenario's folder, fixes the clock and replays a checkpoint's steps as input, each followed by
 * the frames it needs. PlayDemoDuel then plays the duel frame by frame: it reads the battle state
 * and presses buttons through the headless mouse queue. It only loops while the scene is the
 * battle, so it must follow a run that reaches stop 20. The remaining functions locate golden
 * pictures and output folders, and read a PNG into a pixel array.
 */
#include "support/demo_game.h"

#include <algorithm>
#include <filesystem>

#include "core/engine_runtime.h"
#include "kit/clock.h"
#include "kit/image_decode.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/text_choices.h"
#include "screens/battle_game.h"
#include "core/mode_words.h"
#include "kit/headless.h"

namespace testing_support {

using namespace demo_checkpoints;

std::string DemoGameFolder() { return std::string(TSUZURI_BINARY_DIR) + "/demo-game"; }

namespace {

// Replaces the engine's font list with the step's names, each passed through kit::Sj before it is
// stored; an empty text leaves the list empty.
void SetEngineFontList(std::string_view utf8Lines) {
    std::vector<std::string>& fonts = tsuzuri::GetEngineRuntime().fontNames;
    fonts.clear();
    for (std::string_view name : FontListLines(utf8Lines)) fonts.push_back(kit::Sj(name));
}

}  // namespace

// Gives the middle of option `option`'s region. It returns false if no menu or map is open, if the
// number is outside 1..optionCount, if the region is empty or inverted, or if its middle falls off
// the game screen. Example: x1=100, x2=300, y1=40, y2=80 gives (200, 60).
bool OpenOptionMiddle(const scenario_testing::Scenario& s, int option, int& x, int& y) {
    // Scene mode 2 is an open choice menu, 3 an open click map.
    if (s.SceneMode() != 2 && s.SceneMode() != 3) return false;
    if (option < 1 || option > tsuzuri::GetChoiceMenu().optionCount) return false;
    const tsuzuri::ChoiceRegion& r = tsuzuri::GetChoiceRegions().regions[static_cast<std::size_t>(option - 1)];
    if (r.x2 <= r.x1 || r.y2 <= r.y1) return false;
    x = (r.x1 + r.x2) / 2;
    y = (r.y1 + r.y2) / 2;
    // An option laid out off the screen cannot be clicked by a player.
    const tsuzuri::EngineRuntime& runtime = tsuzuri::GetEngineRuntime();
    return x >= 0 && y >= 0 && x < runtime.gameWidth && y < runtime.gameHeight;
}

::testing::AssertionResult RunDemoToCheckpoint(scenario_testing::Scenario& s, const Checkpoint& checkpoint,
                                               const kit::LocalDateTime* moment,
                                               const std::function<void(std::size_t)>& beforeStep) {
    // A failed copy is returned as it stands, before the clock or engine is touched.
    auto copied = s.CopyGame(DemoGameFolder());
    if (!copied) return copied;
    // Saves show the date and time they were made: one fixed moment.
    static const kit::LocalDateTime kDemoMoment{2026, 4, 1, 10, 30, 0, 0, 3};
    // A caller's moment overrides the fixed one; the pointed-to value must outlive the run.
    kit::SetLocalDateTimeForTest(moment != nullptr ? moment : &kDemoMoment);
    if (!s.Start()) return ::testing::AssertionFailure() << "the demo did not start: " << s.StartupMessage();
    for (std::size_t i = 0; i < checkpoint.steps.size(); ++i) {
        const Step& step = checkpoint.steps[i];
        // The hook sees the step's index before the step's input is sent.
        if (beforeStep) beforeStep(i);
        switch (step.kind) {
            case StepKind::Frames:
                s.RunFrames(step.count);
                break;
            case StepKind::Click:
                s.Click(step.x, step.y, 1, kClickHoldFrames);
                // kClickHoldFrames + 1 = 5 frames: four with the button down, then at least one
                // after its release.
                s.RunFrames(kClickHoldFrames + 1);
                break;
            case StepKind::Key:
                s.PressKey(step.scanCode);
                s.RunFrames(2);
                break;
            case StepKind::Move:
                s.MoveMouse(step.x, step.y);
                s.RunFrames(1);
                break;
            case StepKind::RightClick:
                s.Click(step.x, step.y, 2, kClickHoldFrames);
                s.RunFrames(kClickHoldFrames + 1);
                break;
            case StepKind::Wheel:
                s.TurnWheel(step.count);
                s.RunFrames(1);
                break;
            case StepKind::Text:
                s.CommitText(std::string(step.text));
                s.RunFrames(1);
                break;
            // No frames run here, so the new list is in place before the next step's frames.
            case StepKind::Fonts:
                SetEngineFontList(step.text);
                break;
            case StepKind::Option: {
                int x = 0, y = 0;
                if (!OpenOptionMiddle(s, step.count, x, y))
                    return ::testing::AssertionFailure()
                           << "checkpoint " << checkpoint.name << ", step " << i << ": no option " << step.count
                           << " is open (scene mode " << s.SceneMode() << ")";
                // The pointer rests on the option before the button goes
                // down, as a player's does: the hover picks what a click
                // decides.
                s.MoveMouse(x, y);
                s.RunFrames(kOptionHoverFrames);
                s.Click(x, y, 1, kClickHoldFrames);
                s.RunFrames(kClickHoldFrames + 1);
                break;
            }
        }
        // Checked after every step, so a click that quits the demo ends the run with a failure
        // instead of running on.
        if (s.Quit()) return ::testing::AssertionFailure() << "the demo quit before checkpoint " << checkpoint.name;
    }
    return ::testing::AssertionSuccess();
}

namespace {

// The duel's buttons (their layout is the engine's own, for 1024 x 768):
// the middles of the brushes of levels 1 to 4, 一閃 and the guard.
constexpr int kDuelButtonX = 511;
// Indexed by brush level minus one; PlayDemoDuel clamps the level to 4.
constexpr int kBrushY[] = {576, 472, 367, 263};
constexpr int kFinishY = 121;
constexpr int kGuardY = 706;
// Compared with the battle's delay: a strike within 700 ms counts as coming.
constexpr int kStrikeComingMs = 700;
constexpr int kButtonHoldFrames = 3;
constexpr int kHeavyStrike = 2;

// Converts a back-buffer point to window coordinates, then queues a move before the button event,
// so the press lands where the pointer is.
void PushButton(int x, int y, bool down) {
    int wx = 0, wy = 0;
    kit::HeadlessBackBufferToWindow(x, y, &wx, &wy);
    kit::HeadlessPushMouseMove(wx, wy);
    kit::HeadlessPushMouseButton(wx, wy, 1, down);
}

}  // namespace

DuelOutcome PlayDemoDuel(scenario_testing::Scenario& s, const DuelPlayer& player, int maxFrames) {
    const tsuzuri::BattleGame& b = tsuzuri::GetBattleGame();
    DuelOutcome outcome;
    bool guarding = false;
    int pressFrames = 0;  // a brush or 一閃 held down
    int pressX = 0, pressY = 0;
    int sequence = b.sequencePosition;
    // The loop ends when the scene leaves the battle, when maxFrames is reached, or when the game
    // quits.
    while (s.SceneMode() == tsuzuri::kSceneBattle && outcome.frames < maxFrames && !s.Quit()) {
        const bool strikeComing = (b.enemyPhase == 0 && b.delay <= kStrikeComingMs) ||
                                  (b.enemyPhase == 1 && b.attackState < 2);
        const bool guardWanted =
            strikeComing && (player.guard == DuelPlayer::Guard::kEveryStrike ||
                             (player.guard == DuelPlayer::Guard::kHeavyStrike && b.attack == kHeavyStrike));
        // One action at most per frame, in this order: release a held button, then change the
        // guard, then, only while not guarding, press an attack.
        if (pressFrames > 0) {
            if (--pressFrames == 0) PushButton(pressX, pressY, false);
        } else if (guardWanted != guarding) {
            PushButton(kDuelButtonX, kGuardY, guardWanted);
            guarding = guardWanted;
        } else if (!guarding) {
            const int finishPower = b.definition.attackPower[tsuzuri::kBattleAttackCount - 1];
            // 一閃 once the charge reaches kBattleAttackCount. A brush is used only when the finish
            // could not already end the duel, so a finishing player keeps charging when enemyHp <=
            // finishPower.
            if (player.finishes && b.chargeLevel >= tsuzuri::kBattleAttackCount) {
                pressY = kFinishY;
            } else if (player.brushLevel > 0 && b.chargeLevel >= player.brushLevel &&
                       !(player.finishes && b.enemyHp <= finishPower)) {
                pressY = kBrushY[std::min(player.brushLevel, 4) - 1];
            } else {
                // pressY 0 means no press this frame.
                pressY = 0;
            }
            if (pressY != 0) {
                pressX = kDuelButtonX;
                PushButton(pressX, pressY, true);
                pressFrames = kButtonHoldFrames;
            }
        }
        // A hit is counted when the enemy's HP drops across one frame. A guard is counted once
        // each time the sequence position changes with `guarded` set.
        const int enemyHp = b.enemyHp;
        s.RunFrames(1);
        ++outcome.frames;
        if (b.enemyHp < enemyHp) ++outcome.hits;
        if (b.sequencePosition != sequence) {
            sequence = b.sequencePosition;
            if (b.guarded) ++outcome.guarded;
        }
    }
    // Releases a button still held at the end so the next steps start with it up.
    if (guarding || pressFrames > 0) {
        PushButton(pressX, pressY, false);
        s.RunFrames(1);
    }
    // The duel's result is read from variable 100.
    outcome.result = s.V(100);
    return outcome;
}

std::string GoldenPath(std::string_view checkpoint) {
    return std::string(TSUZURI_SOURCE_DIR) + "/tests/golden/" + std::string(checkpoint) + ".png";
}

std::string GoldenOutputFolder() {
    const std::string folder = std::string(TSUZURI_BINARY_DIR) + "/golden-output";
    std::error_code ec;
    // A failure to create the folder is ignored; the path is returned anyway.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// Fills `out` row by row, w * h pixels. It returns false if the path is not a regular file, if the
// load gives -1 or if a row is missing. The soft image is freed on every path after a successful
// load.
bool ReadPicture(const std::string& hostPath, Picture& out) {
    if (!std::filesystem::is_regular_file(hostPath)) return false;
    const int image = kit::LoadImageFileToSoftImage(hostPath);
    if (image == -1) return false;
    int w = 0, h = 0;
    kit::GetSoftImageDimensions(image, &w, &h);
    out.width = w;
    out.height = h;
    out.pixels.clear();
    out.pixels.reserve(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = kit::GetSoftImageRow(image, y);
        if (!row) {
            kit::DeleteSoftImageHandle(image);
            return false;
        }
        out.pixels.insert(out.pixels.end(), row, row + w);
    }
    kit::DeleteSoftImageHandle(image);
    return true;
}

}  // namespace testing_support
