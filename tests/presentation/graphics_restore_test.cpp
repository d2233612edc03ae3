// Graph re-creation: a frame drawn from the cache's pictures is the same
// after the kit loses its graphs, and the modules above are asked to re-make
// theirs by the open screen and the scene mode.
#include "presentation/graphics_restore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/entries/driver_entries.h"
#include "core/entries/presentation_entries.h"
#include "core/entries/screen_entries.h"
#include "core/mode_words.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/headless.h"
#include "kit/soft_image.h"
#include "kit/window.h"
#include "presentation/image_cache.h"
#include "presentation/screen_steps.h"
#include "support/entry_defaults.h"
#include "support/frame_compare.h"
#include "support/headless_kit.h"

using namespace tsuzuri;

namespace {

// A frame is drawn from graphs made out of cached pictures, then the headless kit is made to drop
// every graph, and re-making the graphs from the same names must give the same back buffer with no
// further decode. A second test sets the mode words and records which registered steps
// RecreateGraphics calls. SetUp installs PatternDecoder and empties the cache, and TearDown
// empties it again, so g_decodes counts only the decodes a test body causes. Holder.Make turns a
// cached soft image into a new graph, and Compose draws the holders in order and flattens the back
// buffer.
int g_decodes = 0;

// "BG" is a 64 x 48 opaque picture, "CH" a 20 x 30 one with graded alpha;
// every pixel differs from its neighbours.
int PatternDecoder(std::string_view name) {
    // Only these two names decode; any other returns -1, which the cache treats as a missing
    // picture.
    const bool background = name == "BG";
    if (!background && name != "CH") return -1;
    ++g_decodes;
    const int w = background ? 64 : 20, h = background ? 48 : 30;
    const int image = kit::CreateArgbSoftImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For CH the alpha grows with x * 12 + y, so at (1, 2) it is 14; BG is fully opaque.
            const std::uint32_t alpha = background ? 255u : std::uint32_t(x * 12 + y);
            // Red is x * 4, green y * 5 and blue x ^ y, so BG's corner (63, 47) becomes
            // 0xFFFCEB10.
            kit::GetSoftImageRow(image, y)[x] =
                (alpha << 24) | (std::uint32_t(x * 4) << 16) | (std::uint32_t(y * 5) << 8) | std::uint32_t(x ^ y);
        }
    return image;
}

// What a layer keeps of a picture it shows: the name and its own graph.
struct Holder {
    std::string name;
    int x, y;
    int graph = -1;
    // Only the graph is new; the soft image comes from the cache, so a second Make costs no decode
    // while the name is still cached.
    void Make() { graph = kit::ConvertSoftImageToGraph(LoadImageCached(name, nullptr, nullptr)); }
};

std::vector<std::uint32_t> Compose(const std::vector<Holder>& holders) {
    // Cleared first, so graphs that no longer exist leave an empty frame rather than the previous
    // one.
    kit::ClearDrawTarget();
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    for (const Holder& h : holders) kit::DrawGraphAt(h.x, h.y, h.graph, 1);
    const kit::BackBufferView b = kit::GetBackBuffer();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < b.height; ++y) {
        // The pitch may exceed the width, so each row starts at y * pitch and only width pixels
        // are copied, giving 64 * 48 = 3072 values here.
        const std::uint32_t* row = b.pixels + y * b.pitch;
        pixels.insert(pixels.end(), row, row + b.width);
    }
    return pixels;
}

class GraphicsRestore : public testing_support::HeadlessKitTest<64, 48> {
protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        SetImageCacheDecoder(PatternDecoder);
        // The empty name empties the cache, so no picture left by an earlier test can be a hit.
        LoadImageCached("", nullptr, nullptr);
        g_decodes = 0;
    }
    void TearDown() override {
        LoadImageCached("", nullptr, nullptr);
        SetImageCacheDecoder(nullptr);
        // Cleared so that a reset in a later test does not call this restore.
        kit::SetGraphicsRestoreCallback(nullptr);
        GetModeWords() = ModeWords{};
        HeadlessKitTest::TearDown();
    }
    testing_support::EntryDefaults entries_;
};

TEST_F(GraphicsRestore, AFrameComposedAgainAfterTheGraphsAreLostIsTheSame) {
    // Two holders share CH, so only two names are ever decoded.
    std::vector<Holder> holders = {{"BG", 0, 0}, {"CH", 30, 10}, {"CH", -5, 30}};
    for (Holder& h : holders) h.Make();
    const std::vector<std::uint32_t> before = Compose(holders);

    // The kit reports a rebuilt device; the engine registered its restore.
    kit::SetGraphicsRestoreCallback(OnGraphicsLost);
    // The reset is only queued; the kit handles it, and calls the registered restore, when
    // messages are pumped.
    kit::HeadlessPushGraphicsReset();
    kit::PumpWindowMessages();
    for (const Holder& h : holders) {
        int w = 0, h2 = 0;
        EXPECT_EQ(kit::GetGraphSize(h.graph, &w, &h2), -1) << "the old graphs are gone";
    }
    int w = 0, h = 0;
    ASSERT_EQ(kit::GetGraphSize(GetGraphicsProbe(), &w, &h), 0);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);

    EXPECT_NE(Compose(holders), before) << "lost graphs draw nothing";

    // Each holder loads its name again: the cache still has the pictures.
    for (Holder& holder : holders) holder.Make();
    // Still 2 from the first round, one each for BG and CH: all three re-makes were cache hits.
    EXPECT_EQ(g_decodes, 2);
    Compose(holders);
    // Compares the back buffer left by the Compose above with the frame saved before the reset.
    EXPECT_TRUE(testing_support::BackBufferEquals("restored frame", before));
}

TEST_F(GraphicsRestore, TheModulesAboveAreAskedByScreenAndSceneMode) {
    // Static, so the captureless lambdas below can reach it.
    static std::vector<std::string> calls;
    GetDriverEntries().forgetDebugPaneGraphs = [] { calls.push_back("debug panes"); };
    RegisterScreenSteps(ScreenSlot::kConfirmPanel, {nullptr, [] { calls.push_back("confirm panel"); }});
    RegisterScreenSteps(ScreenSlot::kTextBacklog, {nullptr, [] { calls.push_back("text backlog"); }});
    RegisterScreenSteps(ScreenSlot::kConfigScreen, {nullptr, [] { calls.push_back("config screen"); }});
    RegisterScreenSteps(ScreenSlot::kSaveLoadScreen, {nullptr, [] { calls.push_back("save screen"); }});
    RegisterScreenSteps(ScreenSlot::kBattleGame, {nullptr, [] { calls.push_back("battle"); }});
    RegisterScreenSteps(ScreenSlot::kGallery, {nullptr, [] { calls.push_back("gallery"); }});
    RegisterScreenSteps(ScreenSlot::kSeltree, {nullptr, [] { calls.push_back("seltree"); }});
    struct Case {
        int full, confirmPanel, systemScreen, sceneMode;
        std::vector<std::string> expected;
    };
    // Without the full flag, only the debug panes and, when a confirmation panel is open, the
    // panel are asked. With it, screen 2, 4 or 5 adds the backlog, config or save screen, and
    // scene 5, 9 or 4 adds the gallery, seltree or battle. Screens 1, 3 and 6 and scenes 1, 7 and
    // 10 add nothing. Cases 2 and 4 share screen 4 and scene 9, but only case 4, with full 1, adds
    // their steps.
    const Case cases[] = {
        {0, 0, 2, 5, {"debug panes"}},
        {0, 3, 4, 9, {"debug panes", "confirm panel"}},
        {1, 0, 2, 5, {"debug panes", "text backlog", "gallery"}},
        {1, 1, 4, 9, {"debug panes", "confirm panel", "config screen", "seltree"}},
        {1, 0, 5, 4, {"debug panes", "save screen", "battle"}},
        {1, 0, 1, 1, {"debug panes"}},
        {1, 0, 6, 7, {"debug panes"}},
        {1, 0, 3, 10, {"debug panes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("full " + std::to_string(c.full) + ", screen " + std::to_string(c.systemScreen) + ", scene " +
                     std::to_string(c.sceneMode));
        calls.clear();
        ModeWords& modes = GetModeWords();
        modes.confirmPanelKind = c.confirmPanel;
        modes.systemScreenState = c.systemScreen;
        modes.sceneMode = c.sceneMode;
        // A graph made just before the call must be gone afterwards, whatever the flag.
        const int old = kit::CreateEmptyGraph(4, 4, 1);
        RecreateGraphics(c.full);
        EXPECT_EQ(calls, c.expected);
        int w = 0, h = 0;
        EXPECT_EQ(kit::GetGraphSize(old, &w, &h), -1);
    }
    // The interpreter's chain and game-clear commands reach it through the
    // one row that stays.
    calls.clear();
    GetModeWords().systemScreenState = 2;
    // Scene mode is still 10 from the last case, which asks nothing, so only screen 2 adds the
    // text backlog, as full re-creation does.
    GetPresentationEntries().recreateGraphics(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"debug panes", "text backlog"}));
}

}  // namespace
