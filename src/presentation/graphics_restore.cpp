#include "presentation/graphics_restore.h"

#include <array>
#include <cstdint>
#include <string>

#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "core/title_hooks.h"
#include "kit/graph.h"
#include "presentation/background_layer.h"
#include "presentation/click_maps.h"
#include "presentation/font_atlas.h"
#include "presentation/interface_parts.h"
#include "presentation/manpu.h"
#include "presentation/message_window.h"
#include "presentation/screen_steps.h"
#include "presentation/sprites.h"
#include "presentation/text_choices.h"
#include "presentation/transitions.h"

namespace tsuzuri {

namespace {

namespace es = engine_state;

// The words that ShowSprites may change but a rebuild must not: the sprite
// layout, motion and alpha words.
constexpr int kKeptSpriteWordsFirst = 50;
constexpr int kKeptSpriteWordCount = 100;

int g_probe = -1;

// As a loaded game does it: free placement reloads its slots; the SPR layout
// is shown again while the layout words keep their values.
void RebuildSprites() {
    if (GetEngineStateWord(es::kSpriteCount) == -1) {
        ReloadSprites();
        return;
    }
    std::array<std::int32_t, kKeptSpriteWordCount> kept{};
    for (int i = 0; i < kKeptSpriteWordCount; ++i) kept[i] = GetEngineStateWord(kKeptSpriteWordsFirst + i);
    ShowSprites(-1);
    for (int i = 0; i < kKeptSpriteWordCount; ++i) SetEngineStateWord(kKeptSpriteWordsFirst + i, kept[i]);
}

void RebuildBackground() {
    ForgetBackgroundSoftImage();
    SetBackground(GetSceneNames().background, -1);
}

void RebuildScene(int sceneMode) {
    const SceneNames& names = GetSceneNames();
    switch (sceneMode) {
        case kSceneScript: {
            // Rebuilding the background stops a running sequence and forgets
            // its name, so the name is taken first.
            const std::string sequence = names.bgAnimation;
            RebuildBackground();
            RebuildSprites();
            SetOverlay(names.overlay, -1);
            SetFace(names.face, -1);
            if (!sequence.empty()) StartBgAnimation(sequence);
            break;
        }
        case kSceneChoices:
            RebuildBackground();
            RebuildSprites();
            SetOverlay(names.overlay, -1);
            CreateChoiceGraphs();
            break;
        case kSceneClickMap:
            RebuildBackground();
            CreateClickMapGraphs();
            break;
        case kSceneBattle:
            RebuildBackground();
            RebuildSprites();
            CreateScreenGraphs(ScreenSlot::kBattleGame);
            break;
        case kSceneGallery:
            CreateScreenGraphs(ScreenSlot::kGallery);
            break;
        case kSceneStaffRoll:
            CreateScreenGraphs(ScreenSlot::kStaffRoll);
            break;
        case kSceneScenarioTree:
            CreateScreenGraphs(ScreenSlot::kSeltree);
            break;
        default:
            break;
    }
}

}  // namespace

int GetGraphicsProbe() { return g_probe; }

void RecreateGraphics(int full) {
    kit::DeleteAllGraphHandles();
    g_probe = kit::CreateEmptyGraph(1, 1, 0);
    CreateMessageWindowGraphs();
    CreateGlyphGraphs();
    BuildHiraganaGlyphs(1);
    CreateTextWindowVariantGraphs();
    CreateQuickButtonGraphs();
    // Their owners make these again with the scene below.
    ForgetChoiceGraphs();
    ForgetClickMapGraphs();
    CreateClickWaitGraph();
    GetDriverEntries().forgetDebugPaneGraphs();
    ForgetBackgroundGraph();
    ForgetTransitionGraphs();
    ForgetSpriteCacheGraphs();
    ForgetBgPartCacheGraphs();
    const ModeWords& modes = GetModeWords();
    if (modes.confirmPanelKind != 0) CreateScreenGraphs(ScreenSlot::kConfirmPanel);
    // An open menu stays on the screen through a lost device or a mode change.
    if (modes.systemMenuMode != 0) CreateScreenGraphs(ScreenSlot::kSystemMenu);
    CreateObjectGraphs();
    CreateTitleHookGraphs();
    if (full == 0) return;

    switch (modes.systemScreenState) {
        case 2: CreateScreenGraphs(ScreenSlot::kTextBacklog); break;
        case 4: CreateScreenGraphs(ScreenSlot::kConfigScreen); break;
        case 5: CreateScreenGraphs(ScreenSlot::kSaveLoadScreen); break;
        case 6: CreateTitleHookScreenGraphs(); break;
        default: break;
    }
    CreateManpuGraphs(-1);
    RebuildScene(modes.sceneMode);
}

void OnGraphicsLost() { RecreateGraphics(1); }

}  // namespace tsuzuri
