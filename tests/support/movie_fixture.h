// Small movies made at test time with FFmpeg's encoders: every frame one
// flat colour (FixtureFrameColour), so the frame shown at a moment tells
// which frame it is despite the lossy codec.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

enum class FixtureMovieKind { Mpeg1, Theora };

struct FixtureMovie {
    FixtureMovieKind kind = FixtureMovieKind::Mpeg1;
    int width = 64;
    int height = 48;
    int frames = 10;
    int fps = 25;
    bool sound = false;  // a 440 Hz tone as long as the pictures (MPEG-1 only)
    // Pictures with moving texture instead of flat colours, for measuring
    // the decoder on frames like a real movie's.
    bool textured = false;
};

// The movie's bytes (an MPEG-1 program stream or an Ogg Theora file); empty
// when an encoder is missing.
std::vector<std::uint8_t> EncodeFixtureMovie(const FixtureMovie& movie);

// Empty when this host's FFmpeg has every encoder the fixtures use (MPEG-1
// video, Theora, MP2 sound); else a message naming the missing ones, for a
// test to skip with.
std::string MissingFixtureEncoders();

// Frame n's colour, 0xFFRRGGBB; neighbouring frames differ by at least 96 in
// some channel.
std::uint32_t FixtureFrameColour(int frame);

// True when two colours differ by at most tolerance in every channel.
bool ColourNear(std::uint32_t a, std::uint32_t b, int tolerance = 20);

}  // namespace testing_support
