// Movies played from inside a kit archive on the virtual clock: the frame at
// a moment, the end, pause, dropped late frames, sound through the mixer,
// and truncated or damaged files.
#include "kit/movie.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "kit/archive_file_layer.h"
#include "kit/clock.h"
#include "kit/graph.h"
#include "kit/image_decode.h"
#include "kit/movie_decoder.h"
#include "kit/sound.h"
#include "support/headless_kit.h"
#include "support/movie_fixture.h"
#include "support/temp_folder.h"
#include "writers/folder_archive_writer.h"

namespace {

using testing_support::ColourNear;
using testing_support::EncodeFixtureMovie;
using testing_support::FixtureFrameColour;
using testing_support::FixtureMovie;
using testing_support::FixtureMovieKind;

// The game folder is the current folder, with the movies in "tn_anim.TRN".
class MovieTest : public testing_support::HeadlessKitTest<> {
protected:
    void SetUp() override {
        if (const std::string missing = testing_support::MissingFixtureEncoders(); !missing.empty())
            GTEST_SKIP() << missing;
        HeadlessKitTest::SetUp();
        char buf[4096];
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        oldCwd_ = buf;
        temp_.enter();
        kit::SetFolderArchiveExtension("TRN");
    }
    void TearDown() override {
        kit::DeleteAllGraphHandles();
        kit::EndFolderArchives();
        kit::SetFolderArchiveExtension("");
        ASSERT_EQ(::chdir(oldCwd_.c_str()), 0);
        HeadlessKitTest::TearDown();
    }
    void Archive(const std::vector<tsuzuri::writers::FolderArchiveItem>& items) {
        std::vector<std::uint8_t> image;
        ASSERT_TRUE(tsuzuri::writers::BuildFolderArchive(items, {}, image));
        temp_.write("tn_anim.TRN", std::string(image.begin(), image.end()));
        // The layer forgets the archive it held before.
        kit::EndFolderArchives();
        ASSERT_EQ(kit::InitFolderArchives(), 0);
    }
    static std::uint32_t Pixel(int graph) {
        const kit::GraphPixelsView view = kit::GetGraphPixels(graph);  // brings the movie up to the clock
        return view.pixels ? view.pixels[view.pitch * (view.height / 2) + view.width / 2] : 0;
    }
    // Steps the clock a display frame at a time until the movie stops;
    // the milliseconds that took, or -1 after a minute.
    static int PlayToEnd(int graph) {
        for (int ms = 0; ms < 60000; ms += 16) {
            if (kit::GetGraphMovieState(graph) != 1) return ms;
            kit::AdvanceVirtualClock(16);
        }
        return -1;
    }

    testing_support::TempFolder temp_;
    std::string oldCwd_;
};

struct KindCase {
    const char* name;
    FixtureMovieKind kind;
    const char* member;
};

const KindCase kKinds[] = {
    {"MPEG-1", FixtureMovieKind::Mpeg1, "OP.MPG"},
    {"Theora", FixtureMovieKind::Theora, "ED.OGV"},
};

TEST_F(MovieTest, PlaysFromAnArchiveFrameByFrameOnTheClockToItsEnd) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = EncodeFixtureMovie({.kind = c.kind});
        ASSERT_FALSE(bytes.empty());
        Archive({{c.member, bytes}});
        testing::internal::CaptureStderr();
        const int graph = kit::LoadImageFileToGraph(std::string("tn_anim\\") + c.member, 0);
        ASSERT_NE(graph, -1);
        int w = 0, h = 0;
        kit::GetGraphSize(graph, &w, &h);
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 48);
        // Before it plays the first frame stands, opaque.
        EXPECT_EQ(kit::GetGraphMovieState(graph), 0);
        EXPECT_TRUE(ColourNear(Pixel(graph), FixtureFrameColour(0))) << std::hex << Pixel(graph);
        kit::AdvanceVirtualClock(500);
        EXPECT_TRUE(ColourNear(Pixel(graph), FixtureFrameColour(0)));

        ASSERT_EQ(kit::PlayGraphMovie(graph, 1, 0), 0);
        EXPECT_EQ(kit::GetGraphMovieState(graph), 1);
        kit::AdvanceVirtualClock(130);  // 25 frames a second: frame 3 runs from 120 ms
        EXPECT_TRUE(ColourNear(Pixel(graph), FixtureFrameColour(3))) << std::hex << Pixel(graph);
        // Ten frames last 400 ms; the movie stops then, on its last frame.
        const int rest = PlayToEnd(graph);
        EXPECT_GE(130 + rest, 400);
        EXPECT_LE(130 + rest, 400 + 32);
        EXPECT_TRUE(ColourNear(Pixel(graph), FixtureFrameColour(9)));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // a whole movie is not reported
        EXPECT_EQ(kit::PlayGraphMovie(graph, 1, 0), 0);  // an ended movie stays ended
        EXPECT_EQ(kit::GetGraphMovieState(graph), 0);
        EXPECT_EQ(kit::DeleteGraphHandle(graph), 0);
        EXPECT_EQ(kit::GetGraphMovieState(graph), -1);
    }
}

TEST_F(MovieTest, LateFramesAreDroppedAndPauseHoldsTheClock) {
    Archive({{"OP.MPG", EncodeFixtureMovie({.frames = 20})}});
    const int graph = kit::LoadImageFileToGraph("tn_anim\\OP.MPG", 0);
    ASSERT_NE(graph, -1);
    kit::PlayGraphMovie(graph, 1, 0);
    // A stall of 250 ms: the movie does not slow down, frame 6 is due.
    kit::AdvanceVirtualClock(250);
    EXPECT_TRUE(ColourNear(Pixel(graph), FixtureFrameColour(6)));
    EXPECT_EQ(kit::TellGraphMovieMs(graph), 250);
    ASSERT_EQ(kit::PauseGraphMovie(graph), 0);
    EXPECT_EQ(kit::GetGraphMovieState(graph), 0);
    kit::AdvanceVirtualClock(5000);
    EXPECT_TRUE(ColourNear(Pixel(graph), FixtureFrameColour(6)));
    EXPECT_EQ(kit::TellGraphMovieMs(graph), 250);
    kit::PlayGraphMovie(graph, 1, 0);
    kit::AdvanceVirtualClock(100);  // 350 ms: frame 8
    EXPECT_TRUE(ColourNear(Pixel(graph), FixtureFrameColour(8)));
    const int rest = PlayToEnd(graph);
    EXPECT_GE(350 + rest, 800);
    EXPECT_LE(350 + rest, 800 + 32);
}

// Frames stored out of order (B-frames) still come at their times: a
// textured movie of 30 frames at 30 a second ends after one second.
TEST_F(MovieTest, ReorderedFramesKeepTheMovieOnTime) {
    Archive({{"OP.MPG", EncodeFixtureMovie({.width = 320, .height = 240, .frames = 30, .fps = 30, .textured = true})}});
    const int graph = kit::LoadImageFileToGraph("tn_anim\\OP.MPG", 0);
    ASSERT_NE(graph, -1);
    kit::PlayGraphMovie(graph, 1, 0);
    const int ms = PlayToEnd(graph);
    EXPECT_GE(ms, 1000);
    EXPECT_LE(ms, 1000 + 32);
}

// Peak of the mixer's output over the next 50 ms.
int MixedPeak() {
    const std::vector<std::int16_t> out = kit::HeadlessMixAudio(kit::kMixRate / 20);
    int peak = 0;
    for (std::int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

TEST_F(MovieTest, SoundPlaysThroughTheMixerAtTheMovieVolume) {
    Archive({{"OP.MPG", EncodeFixtureMovie({.frames = 50, .sound = true})}});
    const int graph = kit::LoadImageFileToGraph("tn_anim\\OP.MPG", 0);
    ASSERT_NE(graph, -1);
    EXPECT_EQ(MixedPeak(), 0);  // paused: silent
    kit::PlayGraphMovie(graph, 1, 0);
    kit::AdvanceVirtualClock(200);
    kit::GetGraphMovieState(graph);
    const int loud = MixedPeak();
    EXPECT_GT(loud, 4000);  // the tone's amplitude is 8000
    EXPECT_LT(loud, 9000);
    kit::SetGraphMovieVolume(10000 - 600, graph);  // -6 dB: about half
    kit::AdvanceVirtualClock(50);
    kit::GetGraphMovieState(graph);
    const int quieter = MixedPeak();
    EXPECT_GT(quieter, loud / 3);
    EXPECT_LT(quieter, loud * 2 / 3);
    kit::SetGraphMovieVolume(0, graph);
    EXPECT_EQ(MixedPeak(), 0);
    kit::SetGraphMovieVolume(10000, graph);
    kit::PauseGraphMovie(graph);
    EXPECT_EQ(MixedPeak(), 0);
    // Played to its end, the movie leaves the mixer silent.
    kit::PlayGraphMovie(graph, 1, 0);
    ASSERT_NE(PlayToEnd(graph), -1);
    EXPECT_EQ(MixedPeak(), 0);
}

TEST_F(MovieTest, ATruncatedMovieEndsCleanlyWhereItsDataEnds) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = EncodeFixtureMovie({.kind = c.kind, .frames = 200});
        ASSERT_FALSE(bytes.empty());
        bytes.resize(bytes.size() * 3 / 4);
        Archive({{c.member, bytes}});
        testing::internal::CaptureStderr();
        const int graph = kit::LoadImageFileToGraph(std::string("tn_anim\\") + c.member, 0);
        ASSERT_NE(graph, -1);
        kit::PlayGraphMovie(graph, 1, 0);
        kit::AdvanceVirtualClock(1000);  // what is there plays as usual
        EXPECT_TRUE(ColourNear(Pixel(graph), FixtureFrameColour(25)));
        const int ms = PlayToEnd(graph);
        EXPECT_GT(ms, 0);
        EXPECT_LT(1000 + ms, 7600);  // sooner than the whole movie (8 s) would
        EXPECT_EQ(kit::GetGraphMovieState(graph), 0);
        // The cut is told, once. (An Ogg file cut between pages ends as a
        // whole one would: its reader gives no sign to tell.)
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.kind == FixtureMovieKind::Mpeg1
                      ? std::string("movie tn_anim\\") + c.member + ": damaged or cut data; the movie plays what it can\n"
                      : "");
        kit::DeleteGraphHandle(graph);  // lets the archive go
    }
}

TEST_F(MovieTest, DamagedOrForeignFilesAreRefused) {
    std::vector<std::uint8_t> noise(4096);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    std::vector<std::uint8_t> packHeaderThenNoise = {0x00, 0x00, 0x01, 0xBA};
    packHeaderThenNoise.insert(packHeaderThenNoise.end(), noise.begin(), noise.end());
    std::vector<std::uint8_t> oggThenNoise = {'O', 'g', 'g', 'S'};
    oggThenNoise.insert(oggThenNoise.end(), noise.begin(), noise.end());
    std::vector<std::uint8_t> headerOnly = EncodeFixtureMovie({});
    headerOnly.resize(40);
    Archive({{"A.MPG", packHeaderThenNoise}, {"B.OGV", oggThenNoise}, {"C.MPG", headerOnly}, {"D.MPG", {}}});
    for (const char* name : {"tn_anim\\A.MPG", "tn_anim\\B.OGV", "tn_anim\\C.MPG", "tn_anim\\D.MPG",
                             "tn_anim\\MISSING.MPG"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(kit::OpenMovieGraph(name, 0), -1);
        EXPECT_EQ(kit::LoadImageFileToGraph(name, 0), -1);
    }
    // A graph that is no movie answers as none.
    const int still = kit::CreateEmptyGraph(4, 4, 0);
    EXPECT_EQ(kit::GetGraphMovieState(still), -1);
    EXPECT_EQ(kit::PlayGraphMovie(still, 1, 0), -1);
    EXPECT_EQ(kit::PauseGraphMovie(still), -1);
    EXPECT_EQ(kit::SetGraphMovieVolume(10000, still), -1);
}

// The decoder is a module loaded when a movie first opens; one that cannot
// be loaded is refused with its reason, naming the file.
TEST(MovieDecoderModule, LoadsFromTheBuildAndRefusesOtherFilesWithTheReason) {
    testing_support::TempFolder temp;
    temp.write("notamodule.so", "plain text, not a shared object");
    struct Case {
        std::string file;
        const char* reason;  // empty when it loads
    };
    const Case cases[] = {
        {std::string(TSUZURI_BINARY_DIR) + "/libtsuzuri-movie.so", ""},
        {temp.path() + "/missing.so", "No such file"},
        {temp.path() + "/notamodule.so", "notamodule.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        const kit::MovieDecoder* decoder = kit::LoadMovieDecoder(c.file, error);
        if (*c.reason == '\0') {
            ASSERT_NE(decoder, nullptr) << error;
            EXPECT_NE(decoder->open, nullptr);
        } else {
            EXPECT_EQ(decoder, nullptr);
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

}  // namespace
