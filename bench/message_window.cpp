// The message window with a 24-pixel font (atlas cells of 26 x 30): laying
// out a full page of four lines of 30 characters with ruby and two tags
// (goal: under 50 us; the pictures of the characters are shared across
// pages, so a first page after a font change costs more), and a 1280 x 720 frame of a full-screen background
// with and without a page in mid-reveal drawn over it (goal: the page adds
// under 0.3 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/headless.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "kit/window.h"
#include "presentation/font_atlas.h"
#include "presentation/message_window.h"

#include "bench_font.h"

using namespace tsuzuri;
namespace es = engine_state;

namespace {

constexpr int kW = 1280, kH = 720;
constexpr int kCellW = 26, kCellH = 30;

int g_background = -1;

// The stand-in atlas and the window's layout words.
void SetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    StartHeadlessBench(kW, kH);
    UseStandInFontAtlas(kCellW, kCellH);
    SetEngineStateWord(es::kTextWindowX, 100);
    SetEngineStateWord(es::kTextWindowY, 520);
    SetEngineStateWord(es::kTextOffsetX, 40);
    SetEngineStateWord(es::kTextOffsetY, 20);
    SetEngineStateWord(es::kCharactersPerLine, 30);
    SetEngineStateWord(es::kMaximumLines, 4);
    SetEngineStateWord(es::kTextPitchX, 26);
    SetEngineStateWord(es::kLinePitch, 40);
    SetEngineStateWord(es::kTextWindowShown, 1);
    SetEngineStateWord(es::kTextColorUnread, 0xFFFFFF);
    GetModeWords().sceneMode = kSceneScript;
    GetRevealSpeed() = 180;
    const int image = kit::CreateXrgbSoftImage(kW, kH);
    kit::FillSoftImageColor(image, 0xFF406080u);
    g_background = kit::ConvertSoftImageToGraph(image);
}

// Four lines of 30 characters, kanji and kana mixed, ruby over the first
// word and a colour and a delay tag.
std::vector<std::string> PageLines() {
    const std::string pool = kit::Sj("今日はとても良い天気ですね散歩に行きましょうか家で本を読みますか夕方には雨が降るそうです");
    std::vector<std::string> lines;
    std::size_t pos = 0;
    for (int line = 0; line < 4; ++line) {
        std::string text;
        if (line == 0) text += kit::Sj("[~きょう]");
        if (line == 1) text += "[C 9A0]";
        for (int c = 0; c < 30; ++c) {
            if (line == 3 && c == 20) text += "[W 300]";
            text += pool.substr(pos, 2);
            pos = (pos + 2) % pool.size();
        }
        lines.push_back(text);
    }
    return lines;
}

void LayOutPage(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        GetMessageState().pendingText = line;
        StartMessage();
    }
}

// 0: the characters' pictures made on an earlier page (the usual case);
// 1: every picture made afresh, as on the first page after a font change.
void BM_LayOutFullPage(benchmark::State& state) {
    SetUp();
    const bool cold = state.range(0) != 0;
    const std::vector<std::string> lines = PageLines();
    for (auto _ : state) {
        state.PauseTiming();
        ClearMessage();
        if (cold) ForgetGlyphCache();
        state.ResumeTiming();
        LayOutPage(lines);
        benchmark::DoNotOptimize(GetMessageState().glyphCount);
    }
    state.counters["entries"] = GetMessageState().glyphCount;
    ClearMessage();
}
BENCHMARK(BM_LayOutFullPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A page part-way through its reveal: the counters after 40 frames, put
// back before every draw so each frame draws the same state.
std::vector<int> PageInMidReveal() {
    ClearMessage();
    LayOutPage(PageLines());
    for (int frame = 0; frame < 40; ++frame) DrawMessageGlyphs(255);
    std::vector<int> counters;
    const MessageState& m = GetMessageState();
    for (int i = 0; i < m.glyphCount; ++i) counters.push_back(m.glyphs[i].counter);
    return counters;
}

void DrawFrame(bool withPage, const std::vector<int>& counters, int step) {
    kit::SetBlendModeAndLevel(kit::BlendModeNone, 255);
    kit::DrawGraphAt(0, 0, g_background, 0);
    if (!withPage) return;
    MessageState& m = GetMessageState();
    for (int i = 0; i < m.glyphCount; ++i) m.glyphs[i].counter = counters[static_cast<std::size_t>(i)];
    m.currentStep = step;
    GetModeWords().messageRevealState = 1;
    DrawMessageGlyphs(255);
}

void BM_FrameWithRevealingPage(benchmark::State& state) {
    SetUp();
    const bool withPage = state.range(0) != 0;
    const std::vector<int> counters = PageInMidReveal();
    const int step = GetMessageState().currentStep;
    int visible = 0;
    for (int i = 0; i < GetMessageState().glyphCount; ++i) visible += counters[static_cast<std::size_t>(i)] < 255;
    for (auto _ : state) DrawFrame(withPage, counters, step);
    state.counters["visible glyphs"] = withPage ? visible : 0;
    ClearMessage();
}
// 0: the background alone; 1: with the page over it.
BENCHMARK(BM_FrameWithRevealingPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
