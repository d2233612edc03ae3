#include "data/compressed_image.h"

#include <gtest/gtest.h>

#include <random>

#include "writers/compressed_image_writer.h"

using namespace tsuzuri;

namespace {

using ByteList = std::vector<std::uint8_t>;

// A member from its header fields and payload bytes, written here byte by
// byte rather than through the library's header writer.
ByteList MemberBytes(int flags, int width, int height, const ByteList& payload, std::uint32_t lzOutputSize = 0,
                     int bpp = 4, std::int64_t payloadSize = -1) {
    const auto size = static_cast<std::uint32_t>(payloadSize < 0 ? payload.size() : payloadSize);
    ByteList m = {0, 0, static_cast<std::uint8_t>(flags), static_cast<std::uint8_t>(bpp)};
    for (int i = 0; i < 4; ++i) m.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    for (int i = 0; i < 4; ++i) m.push_back(static_cast<std::uint8_t>(lzOutputSize >> (8 * i)));
    m.push_back(static_cast<std::uint8_t>(width));
    m.push_back(static_cast<std::uint8_t>(width >> 8));
    m.push_back(static_cast<std::uint8_t>(height));
    m.push_back(static_cast<std::uint8_t>(height >> 8));
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

ByteList Repeat(const ByteList& unit, std::size_t times) {
    ByteList out;
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

ByteList Decode(const ByteList& member) {
    CompressedImagePixels pixels;
    std::string error;
    EXPECT_EQ(DecodeCompressedImagePixels(member.data(), member.size(), pixels, &error), 0) << error;
    return pixels.bytes;
}

}  // namespace

TEST(CompressedImage, WorkedExamples) {
    struct Case {
        const char* what;
        ByteList member;
        ByteList pixels;
    };
    const std::vector<Case> cases = {
        // Four literals, then a short match of distance 4 and length 4; no
        // further decision byte is needed after five bits.
        {"literals and a short match", MemberBytes(0, 1, 2, {0x08, 0x41, 0x42, 0x43, 0x44, 0x0E}),
         {0x41, 0x42, 0x43, 0x44, 0x41, 0x42, 0x43, 0x44}},
        // Six literals make the run-length data: a run of 2 elements of 4 bytes.
        {"run-length stage", MemberBytes(0x40, 1, 2, {0x00, 0xE0, 0x01, 0x11, 0x22, 0x33, 0x44}, 6),
         {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44}},
        // The delta stage adds each channel to the previous pixel's.
        {"delta stage",
         MemberBytes(0x80, 1, 2, {0x00, 0x10, 0x20, 0x30, 0x40, 0x01, 0x01, 0x01, 0x01, 0x00}),
         {0x10, 0x20, 0x30, 0x40, 0x11, 0x21, 0x31, 0x41}},
        // Distance 1 after one literal repeats that byte: length 4 then 3.
        {"distance-1 match repeats a byte", MemberBytes(0, 2, 1, {0x60, 0x07, 0x02, 0x80, 0x00}),
         {7, 7, 7, 7, 7, 7, 7, 7}},
        // A literal run of 9 bytes (code 0x03) overshoots a 1x1 picture by 5:
        // inside the spare room, so it decodes.
        {"literal run overshooting a 1x1 picture", MemberBytes(0, 1, 1, {0x80, 0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
         {1, 2, 3, 4}},
        // A 256-byte match overshoots the 5 bytes of run-length data by 253,
        // inside the 256 spare bytes of that stage.
        {"match overshooting the run-length data", MemberBytes(0x40, 1, 1, {0x20, 0x03, 0xAA, 0xC0, 0x00, 0xFD}, 5),
         {0xAA, 0xAA, 0xAA, 0xAA}},
        // A run of element size 3 whose count would pass the end is cut to
        // whole elements; the last 2 bytes come from a literal copy.
        {"run of 3-byte elements cut at the end",
         MemberBytes(0x40, 2, 1, {0x00, 0xC0, 0x09, 0xA, 0xB, 0xC, 0x01, 0xE, 0xF}, 8),
         {0xA, 0xB, 0xC, 0xA, 0xB, 0xC, 0xE, 0xF}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.member), c.pixels) << c.what;
}

TEST(CompressedImage, LongMatchLengthsByTheirCodeByte) {
    struct Case {
        std::uint8_t e;
        std::size_t length;
    };
    for (const Case& c : {Case{0xFF, 4096}, Case{0xFE, 1024}, Case{0xFD, 256}, Case{0xFC, 255}, Case{0x00, 3}}) {
        // One literal, then a long match of distance 1.
        const std::size_t total = 1 + c.length;
        ByteList payload = {0x40, 0x5A, 0xC0, 0x00, c.e};
        ByteList out(total);
        ASSERT_TRUE(DecodeLzStage(payload.data(), payload.size(), out.data(), total, kLzSpareFinal)) << int(c.e);
        EXPECT_EQ(ByteList(out.begin(), out.begin() + total), ByteList(total, 0x5A)) << int(c.e);
    }
}

// LZ data that stores bytes as they are: literal runs of up to 40 bytes
// (a decision bit 1 each), single literals for a rest below 9.
ByteList StoredLz(const ByteList& data) {
    ByteList out;
    std::size_t decision = 0;
    int bits = 8;
    auto token = [&](bool set) {
        if (bits == 8) {
            decision = out.size();
            out.push_back(0);
            bits = 0;
        }
        if (set) out[decision] |= static_cast<std::uint8_t>(0x80 >> bits);
        ++bits;
    };
    std::size_t pos = 0;
    while (pos < data.size()) {
        const std::size_t length = std::min<std::size_t>(40, data.size() - pos);
        if (length >= 9) {
            token(true);
            out.push_back(static_cast<std::uint8_t>(((length - 9) << 2) | 3));
        } else {
            token(false);
        }
        const std::size_t stored = length >= 9 ? length : 1;
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                   data.begin() + static_cast<std::ptrdiff_t>(pos + stored));
        pos += stored;
    }
    return out;
}

TEST(CompressedImage, RunLengthDataAsLongAsTheFormatAllowsDecodes) {
    // 64 x 32 pixels, every byte different from its neighbour.
    const int width = 64, height = 32;
    ByteList pixels(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    struct Case {
        const char* what;
        bool lastAsLongLiteral;
    };
    for (const Case& c : {Case{"every byte a run of one", false},
                          Case{"and the last byte a literal of 128 that overshoots the picture", true}}) {
        // Three bytes of run-length data for each byte of the picture.
        ByteList runs;
        const std::size_t asRuns = c.lastAsLongLiteral ? pixels.size() - 1 : pixels.size();
        for (std::size_t i = 0; i < asRuns; ++i) runs.insert(runs.end(), {0x80, 0x00, pixels[i]});
        if (c.lastAsLongLiteral) {
            runs.push_back(0x7F);
            runs.push_back(pixels.back());
            runs.insert(runs.end(), 127, 0xEE);
        }
        const ByteList member =
            MemberBytes(0x40, width, height, StoredLz(runs), static_cast<std::uint32_t>(runs.size()));
        EXPECT_EQ(Decode(member), pixels) << c.what;
    }
}

TEST(CompressedImage, DeltaOfAFirstPixelAndZerosRepeatsThatPixel) {
    ByteList stored(4 * 50, 0);
    stored[0] = 9, stored[1] = 8, stored[2] = 7, stored[3] = 255;
    DecodeDeltaStage(stored.data(), stored.size());
    EXPECT_EQ(stored, Repeat({9, 8, 7, 255}, 50));
}

// Bad members are refused with -1 and never read or write outside their
// buffers (the sanitizers watch).
TEST(CompressedImage, MalformedMembersAreRefused) {
    struct Case {
        const char* what;
        ByteList member;
    };
    const ByteList good = {0x08, 0x41, 0x42, 0x43, 0x44, 0x0E};
    const std::vector<Case> cases = {
        {"shorter than a header", ByteList(10, 0)},
        {"3 bytes a pixel", MemberBytes(0, 1, 2, good, 0, 3)},
        {"width 0", MemberBytes(0, 0, 2, good)},
        {"side above the limit", MemberBytes(0, 20000, 1, good)},
        {"payload size past the member", MemberBytes(0, 1, 2, good, 0, 4, 7)},
        {"payload ends inside a token", MemberBytes(0, 1, 2, {0x08, 0x41, 0x42, 0x43, 0x44})},
        {"payload ends before a mid match's second byte", MemberBytes(0, 1, 2, {0x10, 1, 2, 3, 0x80})},
        {"match before the output's start", MemberBytes(0, 1, 2, {0x80, 0x0E})},
        {"far match before the start", MemberBytes(0, 1, 1, {0x40, 0x41, 0xC1, 0x00, 0x00})},
        {"literal run past the payload", MemberBytes(0, 1, 1, {0x80, 0x7F, 1, 2, 3})},
        {"long match past the spare room before runs",
         MemberBytes(0x40, 1, 1, {0x40, 0x41, 0xC0, 0x00, 0xFF}, 4)},
        {"run-length data ends early", MemberBytes(0x40, 1, 2, {0x00, 0xE0, 0x01, 0x11, 0x22, 0x33}, 5)},
        {"run-length size beyond reason", MemberBytes(0x40, 1, 1, good, 1u << 30)},
        {"run of 4-byte elements that never fits",
         MemberBytes(0x40, 1, 1, {0x00, 0x01, 0xAA, 0xBB, 0xE0, 0x00, 0x11, 0x22, 0x33, 0x00, 0x44}, 9)},
        // Refused from the header alone, before a gigabyte is allocated.
        {"largest picture from six bytes", MemberBytes(0, 16384, 16384, good)},
        {"largest picture from runs of six bytes", MemberBytes(0x40, 16384, 16384, good, 6)},
    };
    for (const Case& c : cases) {
        CompressedImagePixels pixels;
        std::string error;
        EXPECT_EQ(DecodeCompressedImagePixels(c.member.data(), c.member.size(), pixels, &error), -1) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(pixels.bytes.empty()) << c.what;
    }
    // The size check comes before any allocation or decoding.
    const ByteList huge = MemberBytes(0, 16384, 16384, good);
    CompressedImagePixels pixels;
    std::string error;
    EXPECT_EQ(DecodeCompressedImagePixels(huge.data(), huge.size(), pixels, &error), -1);
    EXPECT_EQ(error, "picture larger than its data can give");
}

namespace {

struct Picture {
    const char* what;
    int width;
    int height;
    ByteList pixels;
    double maxRatio;  // encoded size / raw size that the encoder must reach
};

std::vector<Picture> TestPictures() {
    std::mt19937 random(7);
    std::vector<Picture> out;
    {
        ByteList noise(37 * 23 * 4);
        for (auto& b : noise) b = static_cast<std::uint8_t>(random());
        // Noise cannot shrink, but grows by little more than the literal runs' codes.
        out.push_back({"random noise", 37, 23, noise, 1.05});
    }
    out.push_back({"flat colour", 300, 40, Repeat({0x20, 0x40, 0x60, 0xFF}, 300 * 40), 0.01});
    {
        // Gradient with small noise, like a photograph's sky.
        ByteList photo;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                photo.push_back(static_cast<std::uint8_t>(x * 2 + (random() & 3)));
                photo.push_back(static_cast<std::uint8_t>(y * 3 + (random() & 1)));
                photo.push_back(static_cast<std::uint8_t>(x + y));
                photo.push_back(255);
            }
        out.push_back({"gradient", 96, 64, photo, 0.8});
    }
    {
        // Flat shapes with hard edges and transparent margins.
        ByteList shapes;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 70; ++x) {
                const bool inside = (x - 35) * (x - 35) + (y - 25) * (y - 25) < 400;
                const bool bar = y > 40;
                ByteList px = inside ? ByteList{10, 200, 30, 255} : bar ? ByteList{0, 0, 0, 128} : ByteList{0, 0, 0, 0};
                shapes.insert(shapes.end(), px.begin(), px.end());
            }
        out.push_back({"flat shapes", 70, 50, shapes, 0.1});
    }
    out.push_back({"one pixel", 1, 1, {1, 2, 3, 4}, 100.0});
    return out;
}

}  // namespace

TEST(CompressedImageEncoder, RoundTripsEveryStageCombination) {
    for (const Picture& p : TestPictures()) {
        for (int flags : {0, 0x40, 0x80, 0xC0, -1}) {
            writers::CompressedImageEncodeOptions options;
            options.flags = flags;
            ByteList member =
                writers::EncodeCompressedImage(p.pixels.data(), p.width, p.height, std::size_t(p.width) * 4, options);
            ASSERT_FALSE(member.empty()) << p.what;
            CompressedImagePixels decoded;
            std::string error;
            ASSERT_EQ(DecodeCompressedImagePixels(member.data(), member.size(), decoded, &error), 0)
                << p.what << " flags " << flags << ": " << error;
            EXPECT_EQ(decoded.width, p.width);
            EXPECT_EQ(decoded.height, p.height);
            EXPECT_EQ(decoded.bytes, p.pixels) << p.what << " flags " << flags;
        }
    }
}

TEST(CompressedImageEncoder, CompressesWhatRepeats) {
    for (const Picture& p : TestPictures()) {
        ByteList member = writers::EncodeCompressedImage(p.pixels.data(), p.width, p.height, std::size_t(p.width) * 4);
        EXPECT_LT(double(member.size()) / double(p.pixels.size()), p.maxRatio) << p.what;
    }
}

TEST(CompressedImageEncoder, StagesInvertTheDecoderStages) {
    std::mt19937 random(3);
    ByteList data(5000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 700 < 350 ? 7 : random() % 4);
    ByteList runs = writers::EncodeRunLengthStage(data.data(), data.size());
    ByteList back(data.size());
    ASSERT_TRUE(DecodeRunLengthStage(runs.data(), runs.size(), back.data(), data.size()));
    back.resize(data.size());
    EXPECT_EQ(back, data);
    EXPECT_LT(runs.size(), data.size());

    ByteList delta = writers::EncodeDeltaStage(data.data(), data.size());
    DecodeDeltaStage(delta.data(), delta.size());
    EXPECT_EQ(delta, data);
}
