// Picture decoding: each format built byte by byte here (independently of
// the decoders), damaged and absurd data, the file layer, and the PNG writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image_decode_jpeg_fixtures.h"
#include "kit/file_layer.h"
#include "kit/graph.h"
#include "kit/image_decode.h"
#include "kit/png_writer.h"
#include "kit/soft_image.h"
#include "support/frame_compare.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class ImageDecodeTest : public ::testing::Test {
protected:
    void TearDown() override {
        kit::ResetFileLayerHooks();
        kit::SetMovieGraphLoader(nullptr);
        kit::DeleteAllGraphHandles();
        kit::DeleteAllSoftImages();
    }
};

// --- byte builders -------------------------------------------------------

void Le16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Le32(Bytes& b, std::uint32_t v) {
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}
void Be16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void Be32(Bytes& b, std::uint32_t v) {
    Be16(b, v >> 16);
    Be16(b, v & 0xFFFF);
}

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void PngChunk(Bytes& png, const char* type, const Bytes& data) {
    Be32(png, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Be32(png, Crc32(body.data(), body.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks.
Bytes StoredZlib(const Bytes& raw) {
    Bytes z = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        z.push_back(at + n == raw.size() ? 1 : 0);
        Le16(z, static_cast<std::uint32_t>(n));
        Le16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Be32(z, (b << 16) | a);
    return z;
}

// scanlines: each row with its filter byte first.
Bytes Png(std::uint32_t w, std::uint32_t h, int depth, int colourType, const Bytes& scanlines,
          const std::vector<std::pair<const char*, Bytes>>& extra = {}) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    Be32(ihdr, w);
    Be32(ihdr, h);
    ihdr.push_back(static_cast<std::uint8_t>(depth));
    ihdr.push_back(static_cast<std::uint8_t>(colourType));
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    PngChunk(png, "IHDR", ihdr);
    for (const auto& [type, data] : extra) PngChunk(png, type, data);
    PngChunk(png, "IDAT", StoredZlib(scanlines));
    PngChunk(png, "IEND", {});
    return png;
}

// A BMP with a 40-byte header; rows as stored (bottom-up unless height < 0).
Bytes Bmp(int w, int h, int bits, std::uint32_t compression, const Bytes& palette, const Bytes& pixels,
          const Bytes& masks = {}) {
    Bytes b = {'B', 'M'};
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + 40 + masks.size() + palette.size());
    Le32(b, offset + static_cast<std::uint32_t>(pixels.size()));
    Le32(b, 0);
    Le32(b, offset);
    Le32(b, 40);
    Le32(b, static_cast<std::uint32_t>(w));
    Le32(b, static_cast<std::uint32_t>(h));
    Le16(b, 1);
    Le16(b, static_cast<std::uint32_t>(bits));
    Le32(b, compression);
    Le32(b, static_cast<std::uint32_t>(pixels.size()));
    Le32(b, 2835);
    Le32(b, 2835);
    Le32(b, static_cast<std::uint32_t>(palette.size() / 4));
    Le32(b, 0);
    b.insert(b.end(), masks.begin(), masks.end());
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// An uncompressed, single-strip, little-endian (or big-endian) TIFF with
// 8-bit samples; extraSample 2 marks unassociated alpha.
Bytes Tiff(bool bigEndian, std::uint32_t w, std::uint32_t h, int spp, int photometric, int extraSample,
           const Bytes& pixels) {
    Bytes t;
    auto u16 = [&](Bytes& b, std::uint32_t v) { bigEndian ? Be16(b, v) : Le16(b, v); };
    auto u32 = [&](Bytes& b, std::uint32_t v) { bigEndian ? Be32(b, v) : Le32(b, v); };
    if (bigEndian) t = {'M', 'M', 0, 42};
    else t = {'I', 'I', 42, 0};
    u32(t, 8);  // the directory first, the pixels last
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    std::vector<Entry> entries = {
        {256, 4, 1, w}, {257, 4, 1, h}, {258, 3, static_cast<std::uint32_t>(spp), 8}, {259, 3, 1, 1},
        {262, 3, 1, static_cast<std::uint32_t>(photometric)}, {273, 4, 1, 0}, {277, 3, 1, static_cast<std::uint32_t>(spp)},
        {278, 4, 1, h}, {279, 4, 1, static_cast<std::uint32_t>(pixels.size())}, {284, 3, 1, 1},
    };
    if (extraSample) entries.push_back({338, 3, 1, static_cast<std::uint32_t>(extraSample)});
    const std::uint32_t ifdSize = 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    const std::uint32_t samplesAt = 8 + ifdSize;
    const std::uint32_t pixelsAt = samplesAt + (spp > 2 ? 2 * static_cast<std::uint32_t>(spp) : 0);
    u16(t, static_cast<std::uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        u16(t, e.tag);
        u16(t, e.type);
        u32(t, e.count);
        if (e.tag == 258 && spp > 2) {
            u32(t, samplesAt);  // more than two shorts live outside the entry
        } else if (e.tag == 273) {
            u32(t, pixelsAt);
        } else if (e.type == 3) {
            u16(t, e.value);
            u16(t, 0);
        } else {
            u32(t, e.value);
        }
    }
    u32(t, 0);
    if (spp > 2)
        for (int i = 0; i < spp; ++i) u16(t, 8);
    t.insert(t.end(), pixels.begin(), pixels.end());
    return t;
}

std::vector<std::uint32_t> Pixels(int image) {
    std::vector<std::uint32_t> out;
    int w = 0, h = 0;
    if (kit::GetSoftImageDimensions(image, &w, &h) != 0) return out;
    for (int y = 0; y < h; ++y) out.insert(out.end(), kit::GetSoftImageRow(image, y), kit::GetSoftImageRow(image, y) + w);
    return out;
}

int Decode(const Bytes& b) { return kit::DecodeImageToSoftImage(b.data(), b.size()); }

struct Fixture {
    const char* name;
    Bytes bytes;
    int width, height;
    kit::SoftImageFormat format;
    std::vector<std::uint32_t> pixels;
};

std::vector<Fixture> LosslessFixtures() {
    std::vector<Fixture> f;
    // PNG, one of each colour type and depth that the pictures use.
    // The second row uses the Sub filter.
    f.push_back({"png_rgba", Png(3, 2, 8, 6, {0, 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 0, 0, 0, 0, 9, 8, 7, 200, 250, 251, 252, 253}),
                 3, 2, kit::SoftImageFormat::Argb,
                 {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0x00000000u, 0xC8090807u, 0xC5030303u}});
    f.push_back({"png_rgb_sub_filter", Png(2, 1, 8, 2, {1, 10, 20, 30, 5, 5, 5}), 2, 1, kit::SoftImageFormat::Xrgb,
                 {0xFF0A141Eu, 0xFF0F1923u}});
    f.push_back({"png_grey", Png(2, 2, 8, 0, {0, 0, 255, 0, 128, 7}), 2, 2, kit::SoftImageFormat::Xrgb,
                 {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFF070707u}});
    f.push_back({"png_grey_alpha", Png(1, 1, 8, 4, {0, 90, 60}), 1, 1, kit::SoftImageFormat::Argb, {0x3C5A5A5Au}});
    f.push_back({"png_rgb16", Png(1, 1, 16, 2, {0, 0x12, 0xFF, 0x34, 0x00, 0xAB, 0x80}), 1, 1, kit::SoftImageFormat::Xrgb,
                 {0xFF1234ABu}});
    f.push_back({"png_palette2_trns",
                 Png(4, 1, 2, 3, {0, 0b00011011}, {{"PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {"tRNS", {0, 128}}}),
                 4, 1, kit::SoftImageFormat::Argb, {0x00010203u, 0x80040506u, 0xFF070809u, 0xFF0A0B0Cu}});
    // BMP: 24-bit bottom-up with row padding.
    f.push_back({"bmp24", Bmp(3, 2, 24, 0, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0}),
                 3, 2, kit::SoftImageFormat::Xrgb,
                 {0xFF0C0B0Au, 0xFF0F0E0Du, 0xFF121110u, 0xFF030201u, 0xFF060504u, 0xFF090807u}});
    f.push_back({"bmp32_alpha", Bmp(2, 1, 32, 0, {}, {1, 2, 3, 0x80, 4, 5, 6, 0}), 2, 1, kit::SoftImageFormat::Argb,
                 {0x80030201u, 0x00060504u}});
    f.push_back({"bmp32_spare_zero", Bmp(2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}), 2, 1, kit::SoftImageFormat::Xrgb,
                 {0xFF030201u, 0xFF060504u}});
    f.push_back({"bmp8_top_down", Bmp(2, -2, 8, 0, {10, 20, 30, 0, 40, 50, 60, 0}, {0, 1, 0, 0, 1, 1, 0, 0}), 2, 2,
                 kit::SoftImageFormat::Xrgb, {0xFF1E140Au, 0xFF3C3228u, 0xFF3C3228u, 0xFF3C3228u}});
    f.push_back({"bmp1", Bmp(3, 1, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0}, {0b10100000, 0, 0, 0}), 3, 1,
                 kit::SoftImageFormat::Xrgb, {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}});
    {
        Bytes masks;
        Le32(masks, 0xF800);
        Le32(masks, 0x07E0);
        Le32(masks, 0x001F);
        Bytes px;
        Le16(px, 0xF800);
        Le16(px, 0x07FF);
        f.push_back({"bmp16_565", Bmp(2, 1, 16, 3, {}, px, masks), 2, 1, kit::SoftImageFormat::Xrgb, {0xFFFF0000u, 0xFF00FFFFu}});
    }
    {
        // A mask of all 32 bits: the whole pixel is the red channel.
        Bytes masks;
        Le32(masks, 0xFFFFFFFF);
        Le32(masks, 0);
        Le32(masks, 0);
        Bytes px;
        Le32(px, 0xFFFFFFFF);
        Le32(px, 0x80000000);
        f.push_back({"bmp32_full_mask", Bmp(2, 1, 32, 3, {}, px, masks), 2, 1, kit::SoftImageFormat::Xrgb,
                     {0xFFFF0000u, 0xFF800000u}});
    }
    // RLE8 (bottom row first): a run of three 1s, end of line, a padded
    // literal 0 1 0, end of picture.
    f.push_back({"bmp_rle8", Bmp(3, 2, 8, 1, {0, 0, 0, 0, 9, 9, 9, 0}, {3, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1}), 3, 2,
                 kit::SoftImageFormat::Xrgb,
                 {0xFF000000u, 0xFF090909u, 0xFF000000u, 0xFF090909u, 0xFF090909u, 0xFF090909u}});
    // TIFF: RGB little-endian, grey big-endian, RGBA with unassociated alpha (opaque and clear pixels only).
    f.push_back({"tiff_rgb", Tiff(false, 2, 1, 3, 2, 0, {1, 2, 3, 200, 100, 50}), 2, 1, kit::SoftImageFormat::Xrgb,
                 {0xFF010203u, 0xFFC86432u}});
    f.push_back({"tiff_grey_mm", Tiff(true, 1, 2, 1, 1, 0, {7, 250}), 1, 2, kit::SoftImageFormat::Xrgb,
                 {0xFF070707u, 0xFFFAFAFAu}});
    f.push_back({"tiff_rgba", Tiff(false, 2, 1, 4, 2, 2, {10, 20, 30, 255, 0, 0, 0, 0}), 2, 1, kit::SoftImageFormat::Argb,
                 {0xFF0A141Eu, 0x00000000u}});
    return f;
}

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
    const int image = Decode(Tiff(false, 1, 1, 4, 2, 2, {200, 100, 50, 128}));
    ASSERT_GE(image, 0);
    const std::uint32_t p = Pixels(image)[0];
    EXPECT_EQ(p >> 24, 128u);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 2);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 100, 2);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 50, 2);
}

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
        for (std::size_t n = 0; n < b.size(); ++n) {
            const Bytes cut(b.begin(), b.begin() + static_cast<long>(n));
            const int image = kit::DecodeImageToSoftImage(cut.data(), cut.size());
            EXPECT_EQ(image, -1) << "kept " << n << " of " << b.size() << " bytes of a picture starting " << std::hex
                                 << int(b[0]) << " " << int(b[1]);
            kit::DeleteSoftImageHandle(image);
        }
    }
    std::mt19937 rng(5);
    for (const Bytes& b : all) {
        for (int round = 0; round < 150; ++round) {
            Bytes damaged = b;
            for (int k = 0; k < 1 + static_cast<int>(rng() % 4); ++k)
                damaged[4 + rng() % (damaged.size() - 4)] = static_cast<std::uint8_t>(rng());
            kit::DeleteSoftImageHandle(Decode(damaged));
        }
    }
}

TEST_F(ImageDecodeTest, AbsurdSizesAreRefused) {
    Bytes hugeBmp = Bmp(16385, 1, 24, 0, {}, Bytes(16385 * 3 + 1, 0));
    Bytes emptyGiantBmp = Bmp(16384, 16384, 24, 0, {}, Bytes(64, 0));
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
std::int64_t g_servedPosition = 0;
kit::FileLayerHooks ServingHooks() {
    kit::FileLayerHooks h;
    h.open = [](std::string_view path) -> std::int64_t {
        g_servedPosition = 0;
        return path == "ARC\\PIC.BMP" ? 7 : 0;
    };
    h.close = [](std::int64_t) { return 0; };
    h.tell = [](std::int64_t) { return g_servedPosition; };
    h.seek = [](std::int64_t, std::int64_t offset, int origin) {
        g_servedPosition = (origin == 0 ? 0 : origin == 1 ? g_servedPosition : static_cast<std::int64_t>(g_servedFile.size())) + offset;
        return 0;
    };
    h.read = [](void* buffer, std::int64_t size, std::int64_t count, std::int64_t) -> std::int64_t {
        const std::int64_t n = std::min<std::int64_t>(size * count, static_cast<std::int64_t>(g_servedFile.size()) - g_servedPosition);
        std::memcpy(buffer, g_servedFile.data() + g_servedPosition, static_cast<std::size_t>(n));
        g_servedPosition += n;
        return n / size;
    };
    h.eof = [](std::int64_t) { return g_servedPosition >= static_cast<std::int64_t>(g_servedFile.size()) ? -1 : 0; };
    h.poll = [](std::int64_t) { return 1; };
    h.findFirst = [](std::string_view, kit::FileLayerEntry&) -> std::int64_t { return -1; };
    h.findNext = [](std::int64_t, kit::FileLayerEntry&) { return -1; };
    h.findClose = [](std::int64_t) { return 0; };
    return h;
}

TEST_F(ImageDecodeTest, FilesAreReadThroughTheFileLayer) {
    g_servedFile = Bmp(1, 1, 24, 0, {}, {1, 2, 3, 0});
    g_servedPosition = 0;
    kit::SetFileLayerHooks(ServingHooks());
    const int image = kit::LoadImageFileToSoftImage("ARC\\PIC.BMP");
    ASSERT_GE(image, 0);
    EXPECT_EQ(Pixels(image), (std::vector<std::uint32_t>{0xFF030201u}));
    const int graph = kit::LoadImageFileToGraph("ARC\\PIC.BMP", 0);
    ASSERT_GE(graph, 0);
    EXPECT_EQ(kit::GetGraphPixels(graph).pixels[0], 0xFF030201u);
    EXPECT_EQ(kit::LoadImageFileToSoftImage("ARC\\OTHER.BMP"), -1);
}

int g_movieCalls = 0;
TEST_F(ImageDecodeTest, FilesThatAreNoPictureGoToTheMovieLoader) {
    testing_support::TempFolder folder;
    folder.write("clip.mpg", std::string("\x00\x00\x01\xBA movie", 10));
    folder.write("bad.png", std::string("\x89PNG\r\n\x1a\n broken", 15));
    g_movieCalls = 0;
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
    EXPECT_EQ(kit::LoadImageFileToSoftImage(folder.file("clip.mpg")), -1);
}

TEST_F(ImageDecodeTest, PngWriterRoundTrips) {
    testing_support::TempFolder folder;
    const std::uint32_t pixels[6] = {0x00000000u, 0xFFFFFFFFu, 0x80FF0000u, 0x4000FF00u, 0x010000FFu, 0xFE123456u};
    // Two rows of three, stored with a pitch of four.
    const std::uint32_t pitched[8] = {pixels[0], pixels[1], pixels[2], 0xDEADBEEFu, pixels[3], pixels[4], pixels[5], 0};
    ASSERT_TRUE(kit::SaveArgbPixelsAsPng(folder.file("out.png"), pitched, 3, 2, 4));
    const std::string bytes = folder.read("out.png");
    const int image = kit::DecodeImageToSoftImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(Pixels(image), std::vector<std::uint32_t>(pixels, pixels + 6));
    EXPECT_FALSE(kit::SaveArgbPixelsAsPng(folder.file("no/such/folder/x.png"), pixels, 3, 2, 3));
    EXPECT_FALSE(kit::SaveArgbPixelsAsPng(folder.file("bad.png"), pixels, 3, 2, 2));  // pitch below width
}

TEST_F(ImageDecodeTest, FrameComparisonWritesThreePicturesWhenFramesDiffer) {
    testing_support::TempFolder folder;
    unsetenv("TSUZURI_FRAME_DIFF_DIR");
    const std::uint32_t a[4] = {0xFF000000u, 0xFF112233u, 0xFF445566u, 0xFFFFFFFFu};
    std::uint32_t b[4] = {0xFF000000u, 0xFF112233u, 0xFF445566u, 0xFFFFFFFFu};
    EXPECT_TRUE(testing_support::FramesEqual("same", a, 2, b, 2, 2, 2, folder.path()));
    b[2] = 0xFF445567u;
    const ::testing::AssertionResult r = testing_support::FramesEqual("scene 1", a, 2, b, 2, 2, 2, folder.path());
    ASSERT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("(0, 1)"), std::string::npos) << r.message();
    for (const char* suffix : {"-actual.png", "-expected.png", "-difference.png"}) {
        const std::string bytes = folder.read(std::string("scene_1") + suffix);
        const int image = kit::DecodeImageToSoftImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ASSERT_GE(image, 0) << suffix;
        if (std::string(suffix) == "-difference.png") {
            EXPECT_EQ(kit::GetSoftImageRow(image, 1)[0], 0xFFFF0000u);
        }
        if (std::string(suffix) == "-actual.png") {
            EXPECT_EQ(kit::GetSoftImageRow(image, 1)[0], 0xFF445566u);
        }
    }
}

}  // namespace
