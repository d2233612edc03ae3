// The demo's movie on the test clock: the movie itself (movie type 2) and
// the picture sequence that stands in for it (type 0, the default) both show
// each of the ink drop's 24 pictures at its time, 12 a second, and end after
// the movie's 2 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/script_variables.h"
#include "kit/clock.h"
#include "kit/graph.h"
#include "kit/image_decode.h"
#include "kit/movie.h"
#include "presentation/movies.h"
#include "support/demo_checkpoints.h"
#include "support/demo_game.h"
#include "support/scenario.h"

namespace {

constexpr int kPictures = 24;
constexpr int kPicturesPerSecond = 12;
constexpr int kMovieMs = kPictures * 1000 / kPicturesPerSecond;
constexpr int kDisplayFrameMs = 17;  // 60 frames a second, rounded up
// The movie ends with its sound, which runs a few hundredths of a second
// past the last picture's time.
constexpr int kSoundTailMs = 50;
constexpr int kMovieTypeWord = 52;
// Grey means of 16 x 16 blocks: fine enough to tell the falling drop's
// pictures apart, coarse enough that the movie's coding noise and its
// stretch from 320 x 240 do not count.
constexpr int kBlock = 16;

using Signature = std::vector<int>;

Signature Sign(const std::uint32_t* pixels, int width, int height, int pitch) {
    Signature out;
    for (int by = 0; by + kBlock <= height; by += kBlock)
        for (int bx = 0; bx + kBlock <= width; bx += kBlock) {
            int sum = 0;
            for (int y = by; y < by + kBlock; ++y)
                for (int x = bx; x < bx + kBlock; ++x) {
                    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * pitch + x];
                    sum += static_cast<int>((p >> 16 & 0xFF) * 3 + (p >> 8 & 0xFF) * 6 + (p & 0xFF)) / 10;
                }
            out.push_back(sum / (kBlock * kBlock));
        }
    return out;
}

int Distance(const Signature& a, const Signature& b) {
    if (a.size() != b.size()) return 1 << 30;
    int d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d += std::abs(a[i] - b[i]);
    return d;
}

// The stand-in sequence's pictures, the movie's frames as drawn at the
// demo's size: picture k is what the movie shows from k / 12 s on.
std::vector<Signature> PictureSignatures() {
    std::vector<Signature> out;
    for (int k = 1; k <= kPictures; ++k) {
        const std::string name = std::string("tn_jpg\\INKDROP") + (k < 10 ? "0" : "") + std::to_string(k) + ".JPG";
        const int graph = kit::LoadImageFileToGraph(name, 0);
        if (graph == -1) return {};
        const kit::GraphPixelsView view = kit::GetGraphPixels(graph);
        out.push_back(Sign(view.pixels, view.width, view.height, view.pitch));
        kit::DeleteGraphHandle(graph);
    }
    return out;
}

// The picture nearest the composed frame; -1 when the frame is none of them.
int ShownPicture(const scenario_testing::Scenario& s, const std::vector<Signature>& pictures) {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> frame = s.Frame(&w, &h);
    const Signature shown = Sign(frame.data(), w, h, w);
    int best = -1, bestDistance = 0;
    for (int k = 0; k < static_cast<int>(pictures.size()); ++k) {
        const int d = Distance(shown, pictures[static_cast<std::size_t>(k)]);
        if (best == -1 || d < bestDistance) best = k, bestDistance = d;
    }
    // A few grey levels a block on average: anything else (the map before,
    // the study after) is far off.
    return bestDistance <= static_cast<int>(shown.size()) * 4 ? best : -1;
}

TEST(DemoMovie, EachPictureShowsAtItsTimeAndTheMovieEndsAfterTwoSeconds) {
    struct Case {
        const char* what;
        int movieType;
    };
    const Case cases[] = {
        {"the picture sequence (the default movie type)", 0},
        {"the movie", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario_testing::Scenario s;
        ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, {"movie", demo_checkpoints::StoryTo(14)}));
        const std::vector<Signature> pictures = PictureSignatures();
        ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kPictures));
        tsuzuri::SetUserConfigurationWord(kMovieTypeWord, c.movieType);

        // The click that leaves stop 14 plays the movie.
        s.Click(demo_checkpoints::kNextClickX, demo_checkpoints::kNextClickY);
        std::int64_t startMs = -1;  // the frame the movie started in
        std::int64_t endMs = -1;    // the frame that found it ended
        std::vector<std::int64_t> firstShown(kPictures, -1);
        for (int frame = 0; frame < 600 && endMs < 0; ++frame) {
            const std::int64_t now = kit::GetNowMs();  // the frame runs at this moment
            ASSERT_EQ(s.RunFrames(1), 1);
            const int movie = tsuzuri::GetMoviePlayback().movieGraph;
            const bool playing = (movie != -1 && kit::GetGraphMovieState(movie) == 1) ||
                                 tsuzuri::IsPictureSequenceRunning();
            if (startMs < 0 && !playing) continue;
            if (startMs < 0) startMs = now;
            if (!playing) {
                endMs = now;
                break;
            }
            const int k = ShownPicture(s, pictures);
            ASSERT_NE(k, -1) << "a frame of no picture at " << now - startMs << " ms";
            const std::int64_t at = now - startMs;
            if (firstShown[static_cast<std::size_t>(k)] < 0) firstShown[static_cast<std::size_t>(k)] = at;
            // The picture due at this moment, unless a new one is due within
            // the frame; the last stays until the end.
            const std::int64_t due = std::min<std::int64_t>(at * kPicturesPerSecond / 1000, kPictures - 1);
            const std::int64_t dueByFrameEnd =
                std::min<std::int64_t>((at + kDisplayFrameMs) * kPicturesPerSecond / 1000, kPictures - 1);
            EXPECT_TRUE(k == due || k == dueByFrameEnd) << "picture " << k + 1 << " at " << at << " ms";
        }
        ASSERT_GE(startMs, 0) << "the movie did not start";
        ASSERT_GE(endMs, 0) << "the movie did not end";
        for (int k = 0; k < kPictures; ++k) {
            SCOPED_TRACE("picture " + std::to_string(k + 1));
            const std::int64_t due = std::int64_t{k} * 1000 / kPicturesPerSecond;
            ASSERT_GE(firstShown[static_cast<std::size_t>(k)], 0) << "never shown";
            EXPECT_GE(firstShown[static_cast<std::size_t>(k)], due - kDisplayFrameMs);
            EXPECT_LE(firstShown[static_cast<std::size_t>(k)], due + kDisplayFrameMs);
        }
        EXPECT_GE(endMs - startMs, kMovieMs - kDisplayFrameMs);
        EXPECT_LE(endMs - startMs, kMovieMs + kSoundTailMs + kDisplayFrameMs);
    }
}

}  // namespace
