// Picture decoding: each format built byte by byte (image_decode_fixtures.h,
// independently of the decoders), damaged and absurd data, the file layer,
// and the PNG writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image_decode_fixtures.h"
#include "image_decode_jpeg_fixtures.h"
#include "kit/file_layer.h"
#include "kit/graph.h"
#include "kit/image_decode.h"
#include "kit/png_writer.h"
#include "kit/soft_image.h"
#include "support/frame_compare.h"
#include "support/temp_folder.h"

namespace {

// TearDown clears the global state a test may leave behind: file-layer hooks, the movie loader,
// graph handles and soft images. This way no test depends on the ones run before it.
class ImageDecodeTest : public ::testing::Test {
protected:
    void TearDown() override {
        kit::ResetFileLayerHooks();
        kit::SetMovieGraphLoader(nullptr);
        kit::DeleteAllGraphHandles();
        kit::DeleteAllSoftImages();
    }
};

// Concatenates the rows top to bottom, w pixels each. A failed dimension query, for example on -1
// from a refused decode, gives an empty vector, so the comparison fails instead of reading rows.
std::vector<std::uint32_t> Pixels(int image) {
    std::vector<std::uint32_t> out;
    int w = 0, h = 0;
    if (kit::GetSoftImageDimensions(image, &w, &h) != 0) return out;
    for (int y = 0; y < h; ++y) out.insert(out.end(), kit::GetSoftImageRow(image, y), kit::GetSoftImageRow(image, y) + w);
    return out;
}

int Decode(const Bytes& b) { return kit::DecodeImageToSoftImage(b.data(), b.size()); }


// ASSERT ends the test at the first fixture that does not decode; the other checks use EXPECT and
// report the fixture's name.
TEST_F(ImageDecodeTest, EveryFormatDecodesToItsPixels) {
    for (const Fixture& f : LosslessFixtures()) {
        const int image = Decode(f.bytes);
        ASSERT_GE(image, 0) << f.name;
        int w = 0, h = 0;
        kit::GetSoftImageDimensions(image, &w, &h);
        EXPECT_EQ(w, f.width) << f.name;
        EXPECT_EQ(h, f.height) << f.name;
        kit::SoftImageFormat format;
        kit::GetSoftImageFormat(image, &format);
        EXPECT_EQ(format, f.format) << f.name;
        EXPECT_EQ(Pixels(image), f.pixels) << f.name;
    }
}

// Partly transparent TIFF pixels come back unpremultiplied, within rounding.
TEST_F(ImageDecodeTest, TiffAlphaIsNotPremultiplied) {
    // One RGBA pixel of 200, 100, 50 with alpha 128. Premultiplied values would be near 100, 50,
    // 25, so a tolerance of 2 tells the two apart.
    const int image = Decode(Tiff(false, 1, 1, 4, 2, 2, {200, 100, 50, 128}));
    ASSERT_GE(image, 0);
    const std::uint32_t p = Pixels(image)[0];
    EXPECT_EQ(p >> 24, 128u);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 2);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 100, 2);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 50, 2);
}

// JPEG is lossy, so each sampled channel only has to be within 4 of the expected value, while
// alpha must be exactly 0xFF. Shifts 0, 8 and 16 pick blue, green and red.
TEST_F(ImageDecodeTest, JpegDecodesCloseToItsColours) {
    const struct {
        const char* name;
        const std::uint8_t* data;
        std::size_t size;
        int w, h;
        std::vector<std::pair<int, int>> points;
        std::vector<std::uint32_t> colours;
    } cases[] = {
        {"colour", kColourJpeg, sizeof kColourJpeg, 32, 16, {{4, 3}, {27, 3}, {4, 12}, {27, 12}},
         {0xFFC8285Au, 0xFF14285Au, 0xFFC8B45Au, 0xFF14B45Au}},
        {"grey_progressive", kGreyProgressiveJpeg, sizeof kGreyProgressiveJpeg, 16, 16, {{2, 8}, {13, 8}},
         {0xFF1E1E1Eu, 0xFFDCDCDCu}},
    };
    for (const auto& c : cases) {
        const int image = kit::DecodeImageToSoftImage(c.data, c.size);
        ASSERT_GE(image, 0) << c.name;
        int w = 0, h = 0;
        kit::GetSoftImageDimensions(image, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            // The row is chosen by the point's second value (y), then the column by its first (x).
            const std::uint32_t got = kit::GetSoftImageRow(image, c.points[i].second)[c.points[i].first];
            EXPECT_EQ(got >> 24, 0xFFu);
            for (int shift = 0; shift < 24; shift += 8)
                EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.colours[i] >> shift) & 0xFF), 4)
                    << c.name << " point " << i;
        }
    }
}

// Cut short anywhere, every picture is refused; damaged anywhere, none
// crashes (the sanitizers watch the reads and writes).
TEST_F(ImageDecodeTest, TruncatedAndDamagedDataIsRefusedSafely) {
    std::vector<Bytes> all;
    for (const Fixture& f : LosslessFixtures()) all.push_back(f.bytes);
    all.emplace_back(kColourJpeg, kColourJpeg + sizeof kColourJpeg);
    all.emplace_back(kGreyProgressiveJpeg, kGreyProgressiveJpeg + sizeof kGreyProgressiveJpeg);
    for (const Bytes& b : all) {
        // Every prefix, from empty to one byte short, must be refused, including cuts inside the
        // last chunk or the trailer.
        for (std::size_t n = 0; n < b.size(); ++n) {
            const Bytes cut(b.begin(), b.begin() + static_cast<long>(n));
            const int image = kit::DecodeImageToSoftImage(cut.data(), cut.size());
            EXPECT_EQ(image, -1) << "kept " << n << " of " << b.size() << " bytes of a picture starting " << std::hex
                                 << int(b[0]) << " " << int(b[1]);
            // Frees any image a prefix wrongly produced, so failures do not leave handles behind.
            kit::DeleteSoftImageHandle(image);
        }
    }
    // A fixed seed makes every run damage the same bytes, so a crash can be repeated.
    std::mt19937 rng(5);
    for (const Bytes& b : all) {
        for (int round = 0; round < 150; ++round) {
            Bytes damaged = b;
            // The first four bytes stay intact, so the signature still selects the same decoder
            // and the damage reaches its parser. Each round replaces 1 to 4 bytes, and every input
            // is longer than four bytes, so the modulus is never zero.
            for (int k = 0; k < 1 + static_cast<int>(rng() % 4); ++k)
                damaged[4 + rng() % (damaged.size() - 4)] = static_cast<std::uint8_t>(rng());
            // The result is discarded; the test only requires that decoding returns.
            kit::DeleteSoftImageHandle(Decode(damaged));
        }
    }
}

TEST_F(ImageDecodeTest, AbsurdSizesAreRefused) {
    // 16385 × 3 = 49155 bytes plus 1 padding byte is a full padded row, so the refusal cannot come
    // from short data.
    Bytes hugeBmp = Bmp(16385, 1, 24, 0, {}, Bytes(16385 * 3 + 1, 0));
    // A 16384 × 16384 picture at 24 bits needs far more than 64 bytes.
    Bytes emptyGiantBmp = Bmp(16384, 16384, 24, 0, {}, Bytes(64, 0));
    // The bytes {0, 1} are an RLE8 end-of-bitmap code, so this is a complete stream that describes
    // a giant picture in two bytes.
    Bytes wideRle = Bmp(16384, 16384, 8, 1, Bytes(8, 0), {0, 1});
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"png_wide", Png(20000, 1, 8, 0, Bytes(20001, 0))},
        {"png_tall_on_little_data", Png(1, 16384, 8, 0, {0, 0})},
        {"png_zero", Png(0, 1, 8, 0, {0})},
        {"bmp_wide", hugeBmp},
        {"bmp_giant_with_no_pixels", emptyGiantBmp},
        {"bmp_rle_giant_on_two_bytes", wideRle},
        {"tiff_wide", Tiff(false, 70000, 1, 1, 1, 0, Bytes(70000, 0))},
        {"tiff_giant_on_little_data", Tiff(false, 16384, 16384, 1, 1, 0, Bytes(16, 0))},
        {"not_a_picture", Bytes{'G', 'I', 'F', '8', '9', 'a'}},
        {"empty", Bytes{}},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), -1) << c.name;
}

// One in-memory file served through the file-layer hooks.
Bytes g_servedFile;
// The hook lambdas capture nothing, so they share the served file and the read position through
// these globals.
std::int64_t g_servedPosition = 0;
kit::FileLayerHooks ServingHooks() {
    kit::FileLayerHooks h;
    // Only "ARC\\PIC.BMP" opens, as handle 7, and any other path gets 0. Opening also rewinds, so
    // every load starts at byte 0.
    h.open = [](std::string_view path) -> std::int64_t {
        g_servedPosition = 0;
        return path == "ARC\\PIC.BMP" ? 7 : 0;
    };
    h.close = [](std::int64_t) { return 0; };
    h.tell = [](std::int64_t) { return g_servedPosition; };
    h.seek = [](std::int64_t, std::int64_t offset, int origin) {
        // Origin 0 counts from the start, 1 from the current position, and any other value from
        // the end of the file.
        g_servedPosition = (origin == 0 ? 0 : origin == 1 ? g_servedPosition : static_cast<std::int64_t>(g_servedFile.size())) + offset;
        return 0;
    };
    h.read = [](void* buffer, std::int64_t size, std::int64_t count, std::int64_t) -> std::int64_t {
        // Reads are clamped to the bytes left: asking for 100 with 30 left copies 30. The return
        // value counts whole items of the given size.
        const std::int64_t n = std::min<std::int64_t>(size * count, static_cast<std::int64_t>(g_servedFile.size()) - g_servedPosition);
        std::memcpy(buffer, g_servedFile.data() + g_servedPosition, static_cast<std::size_t>(n));
        g_servedPosition += n;
        return n / size;
    };
    // Reports end of file (-1) once the position reaches or passes the last byte.
    h.eof = [](std::int64_t) { return g_servedPosition >= static_cast<std::int64_t>(g_servedFile.size()) ? -1 : 0; };
    h.poll = [](std::int64_t) { return 1; };
    // A directory listing finds nothing.
    h.findFirst = [](std::string_view, kit::FileLayerEntry&) -> std::int64_t { return -1; };
    h.findNext = [](std::int64_t, kit::FileLayerEntry&) { return -1; };
    h.findClose = [](std::int64_t) { return 0; };
    return h;
}

TEST_F(ImageDecodeTest, FilesAreReadThroughTheFileLayer) {
    // A 1 × 1 24-bit picture: blue 1, green 2, red 3 and one padding byte, which decodes as
    // 0xFF030201.
    g_servedFile = Bmp(1, 1, 24, 0, {}, {1, 2, 3, 0});
    g_servedPosition = 0;
    kit::SetFileLayerHooks(ServingHooks());
    const int image = kit::LoadImageFileToSoftImage("ARC\\PIC.BMP");
    ASSERT_GE(image, 0);
    EXPECT_EQ(Pixels(image), (std::vector<std::uint32_t>{0xFF030201u}));
    // The second load through the same hooks works only because open resets the position.
    const int graph = kit::LoadImageFileToGraph("ARC\\PIC.BMP", 0);
    ASSERT_GE(graph, 0);
    EXPECT_EQ(kit::GetGraphPixels(graph).pixels[0], 0xFF030201u);
    // Any other path opens to 0, which the loader must turn into -1.
    EXPECT_EQ(kit::LoadImageFileToSoftImage("ARC\\OTHER.BMP"), -1);
}

int g_movieCalls = 0;
TEST_F(ImageDecodeTest, FilesThatAreNoPictureGoToTheMovieLoader) {
    testing_support::TempFolder folder;
    // The explicit lengths keep the embedded NUL bytes. The clip starts with the MPEG pack start
    // code 00 00 01 BA rather than any picture signature.
    folder.write("clip.mpg", std::string("\x00\x00\x01\xBA movie", 10));
    folder.write("bad.png", std::string("\x89PNG\r\n\x1a\n broken", 15));
    g_movieCalls = 0;
    // With no loader set, the load fails and nothing is called.
    EXPECT_EQ(kit::LoadImageFileToGraph(folder.file("clip.mpg"), 0), -1);  // no loader yet
    EXPECT_EQ(g_movieCalls, 0);
    kit::SetMovieGraphLoader([](std::string_view, int) {
        ++g_movieCalls;
        return kit::CreateEmptyGraph(2, 2, 0);
    });
    EXPECT_GE(kit::LoadImageFileToGraph(folder.file("clip.mpg"), 0), 0);
    EXPECT_EQ(g_movieCalls, 1);
    // A damaged picture is refused, not handed on.
    EXPECT_EQ(kit::LoadImageFileToGraph(folder.file("bad.png"), 0), -1);
    EXPECT_EQ(g_movieCalls, 1);
    // Soft images are never handed to the movie loader.
    EXPECT_EQ(kit::LoadImageFileToSoftImage(folder.file("clip.mpg")), -1);
}

TEST_F(ImageDecodeTest, PngWriterRoundTrips) {
    testing_support::TempFolder folder;
    // Alphas of 0, 1, 0x80, 0x40 and 0xFE check that the writer keeps alpha exactly, including for
    // the fully transparent pixel.
    const std::uint32_t pixels[6] = {0x00000000u, 0xFFFFFFFFu, 0x80FF0000u, 0x4000FF00u, 0x010000FFu, 0xFE123456u};
    // Two rows of three, stored with a pitch of four.
    const std::uint32_t pitched[8] = {pixels[0], pixels[1], pixels[2], 0xDEADBEEFu, pixels[3], pixels[4], pixels[5], 0};
    // With a pitch of 4, the filler 0xDEADBEEF lies outside the three-pixel rows and must not
    // appear in the decoded picture.
    ASSERT_TRUE(kit::SaveArgbPixelsAsPng(folder.file("out.png"), pitched, 3, 2, 4));
    const std::string bytes = folder.read("out.png");
    const int image = kit::DecodeImageToSoftImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(Pixels(image), std::vector<std::uint32_t>(pixels, pixels + 6));
    // A folder that does not exist makes saving return false.
    EXPECT_FALSE(kit::SaveArgbPixelsAsPng(folder.file("no/such/folder/x.png"), pixels, 3, 2, 3));
    EXPECT_FALSE(kit::SaveArgbPixelsAsPng(folder.file("bad.png"), pixels, 3, 2, 2));  // pitch below width
}

TEST_F(ImageDecodeTest, FrameComparisonWritesThreePicturesWhenFramesDiffer) {
    testing_support::TempFolder folder;
    // The variable is cleared so that a value set in the environment cannot change this test.
    unsetenv("TSUZURI_FRAME_DIFF_DIR");
    const std::uint32_t a[4] = {0xFF000000u, 0xFF112233u, 0xFF445566u, 0xFFFFFFFFu};
    std::uint32_t b[4] = {0xFF000000u, 0xFF112233u, 0xFF445566u, 0xFFFFFFFFu};
    // Both frames are 2 × 2 with a pitch of 2.
    EXPECT_TRUE(testing_support::FramesEqual("same", a, 2, b, 2, 2, 2, folder.path()));
    // With a pitch of 2, index 2 is x 0, y 1, which is the "(0, 1)" the message must name.
    b[2] = 0xFF445567u;
    const ::testing::AssertionResult r = testing_support::FramesEqual("scene 1", a, 2, b, 2, 2, 2, folder.path());
    ASSERT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("(0, 1)"), std::string::npos) << r.message();
    // The name "scene 1" gives files starting "scene_1", with the space turned into an underscore.
    for (const char* suffix : {"-actual.png", "-expected.png", "-difference.png"}) {
        const std::string bytes = folder.read(std::string("scene_1") + suffix);
        const int image = kit::DecodeImageToSoftImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ASSERT_GE(image, 0) << suffix;
        if (std::string(suffix) == "-difference.png") {
            // The differing pixel is red in the difference picture.
            EXPECT_EQ(kit::GetSoftImageRow(image, 1)[0], 0xFFFF0000u);
        }
        if (std::string(suffix) == "-actual.png") {
            // The actual picture holds a's pixel, so the first frame passed is the actual one and
            // the second is the expected one.
            EXPECT_EQ(kit::GetSoftImageRow(image, 1)[0], 0xFF445566u);
        }
    }
}

}  // namespace
