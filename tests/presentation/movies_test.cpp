// ANIM in a headless game: full-screen movies from the movie archive drawn
// over the game area until they end or a click ends them, picture sequences
// found by their frame names, and what is missing or damaged skipped.
#include "presentation/movies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/mode_words.h"
#include "kit/movie.h"
#include "kit/png_writer.h"
#include "support/movie_fixture.h"
#include "support/scenario.h"
#include "writers/folder_archive_writer.h"

using scenario_testing::GameSources;
using scenario_testing::Scenario;
using testing_support::ColourNear;
using testing_support::EncodeFixtureMovie;
using testing_support::FixtureFrameColour;
using testing_support::FixtureMovie;
using testing_support::FixtureMovieKind;

namespace {

// The room picture's one colour. A centre pixel of this colour shows that no movie or picture
// sequence covers the game area.
constexpr std::uint32_t kRoom = 0xFF204060u;

// Builds the folder archive image in memory and returns its bytes as a string, so it can be stored
// as a game file. A failed build records a non-fatal failure and still returns whatever the image
// holds.
std::string MovieArchive(const std::vector<tsuzuri::writers::FolderArchiveItem>& items) {
    std::vector<std::uint8_t> image;
    EXPECT_TRUE(tsuzuri::writers::BuildFolderArchive(items, {}, image));
    return std::string(image.begin(), image.end());
}

// A 32 x 24 picture of one colour, encoded as PNG, used as one frame of a picture sequence. The
// checks later expect the game area's centre to show exactly this colour while the frame is up.
std::string Png(std::uint32_t colour) {
    std::vector<std::uint32_t> pixels(32 * 24, colour);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(kit::EncodeArgbPixelsAsPng(pixels.data(), 32, 24, 32, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// A room, then ANIM, then V1 = 1 once the script goes on.
GameSources AnimGame(int movieType, const std::string& animName, std::vector<std::string> before = {}) {
    GameSources game;
    // The tests use type 2 for movies from the archive and 0 for picture sequences; types 1 and 3
    // are expected to start nothing.
    game.gameRegistry["MOVIE_TYPE"] = movieType;
    // Lines in before run ahead of the room, so a word such as S28 is already set when ANIM runs.
    std::vector<std::string> lines = std::move(before);
    lines.push_back("@BG ROOM,0");
    lines.push_back("@ANIM " + animName);
    // V1 stays 0 until the script has got past ANIM, so it marks whether the script waited.
    lines.push_back("!V1=1");
    lines.push_back("@STOP");
    game.scripts["_start"] = lines;
    // The room fills the whole 640 x 480 area, so the centre pixel is kRoom whenever nothing is
    // drawn over it.
    game.pictures = {{"ROOM", 640, 480, std::vector<std::uint32_t>(640 * 480, kRoom)}};
    return game;
}

// Reads the pixel at (w / 2, h / 2) of the last composed frame in row-major order. For 640 x 480
// that is 240 x 640 + 320 = 153920. An empty frame gives 0, which never equals kRoom because
// kRoom's alpha is 0xFF.
std::uint32_t Centre(const Scenario& s) {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> frame = s.Frame(&w, &h);
    return frame.empty() ? 0 : frame[static_cast<std::size_t>(h / 2 * w + w / 2)];
}

// Frames until the script has run past ANIM (at most 10).
void RunToAnim(Scenario& s) {
    // Stops as soon as a movie opens, a sequence runs or V1 is set because ANIM was skipped. The
    // caller then sees the state right after ANIM.
    for (int i = 0; i < 10 && !tsuzuri::IsMovieOpen() && !tsuzuri::IsPictureSequenceRunning() && s.V(1) == 0; ++i)
        s.RunFrames(1);
}

// member is the name stored in the archive and animName is what the script passes to ANIM. The two
// differ in the Theora case, where the script leaves out the extension.
struct MovieCase {
    const char* what;
    FixtureMovieKind kind;
    const char* member;   // in "tn_anim.trn"
    const char* animName;
};

// The movies are encoded at test time with the host's FFmpeg.
#define SKIP_WITHOUT_ENCODERS()                                                                    \
    do {                                                                                            \
        if (const std::string missing = testing_support::MissingFixtureEncoders(); !missing.empty()) { \
            GTEST_SKIP() << missing;                                                                  \
        }                                                                                             \
    } while (false)

TEST(Movies, AMovieFromTheArchiveCoversTheGameAreaUntilItEnds) {
    SKIP_WITHOUT_ENCODERS();
    const MovieCase cases[] = {
        {"MPEG-1 by its full name", FixtureMovieKind::Mpeg1, "OP.MPG", "OP.MPG"},
        {"Theora: a name without extension is an Ogg movie", FixtureMovieKind::Theora, "ED.OGV", "ED"},
    };
    for (const MovieCase& c : cases) {
        SCOPED_TRACE(c.what);
        GameSources game = AnimGame(2, c.animName);
        // The archive holds one member whose bytes are a fixture movie of the case's kind, encoded
        // with the fixture's other settings left at their defaults.
        game.files["tn_anim.trn"] = MovieArchive({{c.member, EncodeFixtureMovie({.kind = c.kind})}});
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        RunToAnim(s);
        ASSERT_TRUE(tsuzuri::IsMovieOpen());
        int frames = 0;
        // frames counts display frames. The cap of 100 keeps a movie that never ends from hanging
        // the test.
        while (tsuzuri::IsMovieOpen() && frames < 100) {
            s.RunFrames(1);
            ++frames;
            // Once the movie has ended, the frame may already show the room again, so the colour
            // checks would not apply.
            if (!tsuzuri::IsMovieOpen() || tsuzuri::GetEngineRuntime().movieEnded != 0) break;
            // The frame was composed at most one display frame before now.
            const int now = kit::TellGraphMovieMs(tsuzuri::GetMoviePlayback().movieGraph);
            const std::uint32_t shown = Centre(s);
            EXPECT_TRUE(ColourNear(shown, FixtureFrameColour(now / 40)) ||
                        ColourNear(shown, FixtureFrameColour((now - 17) / 40)))
                << now << " ms: " << std::hex << shown;
            EXPECT_EQ(s.V(1), 0);  // the script waits for the movie
        }
        // Ten frames at 25 a second: 400 ms, about 24 display frames.
        EXPECT_GE(frames, 22);
        // The range 22 to 28 allows a few display frames either side of the expected 24.
        EXPECT_LE(frames, 28);
        // A few more frames give the engine time to close the movie and let the script run !V1=1.
        s.RunFrames(3);
        EXPECT_FALSE(tsuzuri::IsMovieOpen());
        EXPECT_EQ(tsuzuri::GetModeWords().effectBusy, 0);
        EXPECT_EQ(s.V(1), 1);
        EXPECT_EQ(Centre(s), kRoom);
    }
}

// S28 at 0 lets a click end the movie and S28 at 1 forbids it, as the two passes of the loop
// expect.
TEST(Movies, AClickEndsAMovieUnlessTheScriptForbidsIt) {
    SKIP_WITHOUT_ENCODERS();
    for (bool skippable : {true, false}) {
        SCOPED_TRACE(skippable);
        GameSources game = AnimGame(2, "OP.MPG", {skippable ? "!S28=0" : "!S28=1"});
        // 100 frames at 25 a second run for 4 s. That is far longer than the 5 + 4 display frames
        // here, so only the click can end the movie.
        game.files["tn_anim.trn"] = MovieArchive({{"OP.MPG", EncodeFixtureMovie({.frames = 100})}});
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        RunToAnim(s);
        s.RunFrames(5);
        ASSERT_TRUE(tsuzuri::IsMovieOpen());
        // The click lands at the centre of the 640 x 480 game area.
        s.Click(320, 240);
        s.RunFrames(4);
        // When skipping is forbidden, the movie stays open and the script keeps waiting with V1 at
        // 0.
        EXPECT_EQ(tsuzuri::IsMovieOpen(), !skippable);
        EXPECT_EQ(s.V(1), skippable ? 1 : 0);
        if (skippable) {
            EXPECT_EQ(Centre(s), kRoom);
        }
    }
}

TEST(Movies, AMissingOrDamagedMovieIsReportedAndSkipped) {
    struct Case {
        const char* name;
        const char* report;
    };
    // BAD.MPG is present in the archive but damaged, while NONE.MPG is not in the archive at all.
    // Both are expected to give the same kind of report.
    const Case cases[] = {{"BAD.MPG", "ANIM:BAD.MPG を再生できない"}, {"NONE.MPG", "ANIM:NONE.MPG を再生できない"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSources game = AnimGame(2, c.name);
        // Four leading bytes followed by 0x5A filler up to 2000 bytes. This gives a member with
        // content that does not play as a movie.
        std::vector<std::uint8_t> damaged = {0x00, 0x00, 0x01, 0xBA};
        damaged.resize(2000, 0x5A);
        game.files["tn_anim.trn"] = MovieArchive({{"BAD.MPG", damaged}});
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        // RunToAnim is not used here because no movie ever opens; four frames are enough for the
        // script to pass ANIM.
        s.RunFrames(4);
        EXPECT_EQ(s.V(1), 1);
        EXPECT_TRUE(s.Reported(c.report));
        EXPECT_FALSE(tsuzuri::IsMovieOpen());
        EXPECT_EQ(tsuzuri::GetModeWords().effectBusy, 0);
        EXPECT_EQ(Centre(s), kRoom);
    }
}

TEST(Movies, PictureSequencesAreFoundByPlainOrPaddedFrameNumbers) {
    struct Case {
        const char* what;
        const char* format;  // frame file name for frame n
        int frameCount;
        int digits;  // 0: not found
    };
    const Case cases[] = {
        {"plain numbers", "tn_jpg/SEQ%d.JPG", 5, 1},
        {"three digits with only five frames", "tn_jpg/SEQ%03d.JPG", 5, 3},
        {"two digits with twelve frames", "tn_jpg/SEQ%02d.JPG", 12, 2},
        {"no frames", "tn_jpg/OTHER%d.JPG", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Type 0 looks for a picture sequence. The name seq.mpg must be found as the frames SEQn
        // under tn_jpg, which the check seq.name == "SEQ" confirms.
        GameSources game = AnimGame(0, "seq.mpg");
        for (int n = 1; n <= c.frameCount; ++n) {
            char name[64];
            // For example, with n = 1 the format "tn_jpg/SEQ%03d.JPG" gives "tn_jpg/SEQ001.JPG".
            std::snprintf(name, sizeof name, c.format, n);
            // Frame n gets fixture colour n - 1, so the sequence's currentFrame, counted from 0,
            // maps straight to the colour expected at the centre.
            game.files[name] = Png(FixtureFrameColour(n - 1));
        }
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        RunToAnim(s);
        const tsuzuri::ImageSequence& seq = tsuzuri::GetMoviePlayback().sequence;
        // Only OTHERn frames exist, so no SEQ frames are found.
        if (c.digits == 0) {
            // Reported, and over by the next frame: nothing left standing
            // that would hold the wheel or the window menu.
            s.RunFrames(2);
            EXPECT_TRUE(s.Reported("ANIM:SEQ がない"));
            EXPECT_FALSE(tsuzuri::IsPictureSequenceRunning());
            EXPECT_EQ(s.V(1), 1);
            continue;
        }
        ASSERT_TRUE(tsuzuri::IsPictureSequenceRunning());
        EXPECT_EQ(seq.name, "SEQ");
        EXPECT_EQ(seq.digitCount, c.digits);
        EXPECT_EQ(seq.framesPerSecond, 30);
        // 30 frames a second: frame n shows from n x 33.3 ms on.
        int frames = 0;
        while (tsuzuri::IsPictureSequenceRunning() && frames < 100) {
            s.RunFrames(1);
            ++frames;
            if (!tsuzuri::IsPictureSequenceRunning()) break;
            EXPECT_EQ(Centre(s), FixtureFrameColour(seq.currentFrame));
            EXPECT_EQ(s.V(1), 0);
        }
        // At 30 pictures a second, each picture shows for about two display frames. Five frames
        // should therefore take 8 to 12 display frames.
        EXPECT_GE(frames, c.frameCount * 2 - 2);
        EXPECT_LE(frames, c.frameCount * 2 + 2);
        s.RunFrames(2);
        EXPECT_EQ(s.V(1), 1);
        EXPECT_EQ(Centre(s), kRoom);
    }
}

// Both a sequence frame and an archive movie are present, so nothing starting cannot be put down
// to a missing file.
TEST(Movies, MovieTypesWithoutPlaybackStartNothing) {
    SKIP_WITHOUT_ENCODERS();
    for (int type : {1, 3}) {
        SCOPED_TRACE(type);
        GameSources game = AnimGame(type, "SEQ.MPG");
        game.files["tn_jpg/SEQ1.JPG"] = Png(0xFF00FF00u);
        game.files["tn_anim.trn"] = MovieArchive({{"SEQ.MPG", EncodeFixtureMovie({})}});
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(4);
        EXPECT_EQ(s.V(1), 1);
        EXPECT_FALSE(tsuzuri::IsPictureSequenceRunning());
        EXPECT_FALSE(tsuzuri::IsMovieOpen());
        EXPECT_EQ(Centre(s), kRoom);
    }
}

}  // namespace
