/*
 * Builds small test movies in memory with FFmpeg: MPEG-1 video in an MPEG stream with an optional
 * MP2 tone, or Theora in Ogg with no sound. Frame n is filled with FixtureFrameColour(n), so
 * decoding tests can check the frames with ColourNear; textured movies draw a moving pattern over
 * the luma and both chroma planes instead. After each frame is sent, Drain writes every ready
 * packet into a dynamic buffer. The buffer's bytes are returned, or an empty vector when any step
 * fails.
 */
#include "support/movie_fixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace testing_support {

namespace {

// Eight opaque colours; frame n gets entry n % 8.
constexpr std::uint32_t kColours[] = {0xFFE02020u, 0xFF20C040u, 0xFF2040E0u, 0xFFE0E040u,
                                      0xFF40E0E0u, 0xFFE040E0u, 0xFFF0F0F0u, 0xFF606060u};

// Owns only the codec context; the stream belongs to the format context and is freed with it.
struct Encoder {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&codec); }
};

// Each packet's timestamps are rescaled from the codec's time base to the stream's before the
// interleaved write. EAGAIN, meaning more input is needed, and EOF, meaning it is flushed, are the
// normal ends; any other error, or a failed write, returns false.
bool Drain(AVFormatContext* out, Encoder& e) {
    AVPacket* p = av_packet_alloc();
    int r;
    while ((r = avcodec_receive_packet(e.codec, p)) == 0) {
        av_packet_rescale_ts(p, e.codec->time_base, e.stream->time_base);
        p->stream_index = e.stream->index;
        if (av_interleaved_write_frame(out, p) < 0) {
            av_packet_free(&p);
            return false;
        }
    }
    av_packet_free(&p);
    return r == AVERROR(EAGAIN) || r == AVERROR_EOF;
}

// Y, Cb, Cr of a colour (BT.601, limited range).
void ToYuv(std::uint32_t c, int& y, int& u, int& v) {
    // For white, 0xFFFFFFFF: Y = 16 + 65.481 + 128.553 + 24.966 = 235, and Cb = Cr = 128.
    const double r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    y = static_cast<int>(std::lround(16 + 65.481 * r / 255 + 128.553 * g / 255 + 24.966 * b / 255));
    u = static_cast<int>(std::lround(128 - 37.797 * r / 255 - 74.203 * g / 255 + 112.0 * b / 255));
    v = static_cast<int>(std::lround(128 + 112.0 * r / 255 - 93.786 * g / 255 - 18.214 * b / 255));
}

}  // namespace

// Frame 9 gives 9 % 8 = 1, the second colour.
std::uint32_t FixtureFrameColour(int frame) { return kColours[frame % 8]; }

// All four bytes, alpha included, must each lie within tolerance: 0xFF202020 against 0xFF242020
// with tolerance 3 fails on red, 4 > 3.
bool ColourNear(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16, 24})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// The missing names are joined with ", "; an empty result means every encoder is there.
std::string MissingFixtureEncoders() {
    std::string missing;
    for (const char* name : {"mpeg1video", "libtheora", "mp2"})
        if (avcodec_find_encoder_by_name(name) == nullptr) missing += std::string(missing.empty() ? "" : ", ") + name;
    if (missing.empty()) return missing;
    return "the host's FFmpeg has no encoder " + missing + " to make the fixture movies (scripts/setup.sh installs them)";
}

std::vector<std::uint8_t> EncodeFixtureMovie(const FixtureMovie& movie) {
    const bool mpeg = movie.kind == FixtureMovieKind::Mpeg1;
    // Turns FFmpeg's logging off for the whole process, not just this call.
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, mpeg ? "mpeg" : "ogg", nullptr) < 0) return {};
    std::vector<std::uint8_t> bytes;
    Encoder video, audio;
    AVFrame* frame = av_frame_alloc();
    bool ok = false;
    // A do-while(false), so that each failing step can break out to the shared cleanup below.
    do {
        const AVCodec* vc = avcodec_find_encoder_by_name(mpeg ? "mpeg1video" : "libtheora");
        if (!vc) break;
        video.codec = avcodec_alloc_context3(vc);
        video.codec->width = movie.width;
        video.codec->height = movie.height;
        video.codec->pix_fmt = AV_PIX_FMT_YUV420P;
        // A time base of 1/fps, so that a frame's pts is simply its index.
        video.codec->time_base = AVRational{1, movie.fps};
        video.codec->framerate = AVRational{movie.fps, 1};
        video.codec->gop_size = 12;
        if (movie.textured) {
            // As such movies are made: a steady rate, two B-frames between
            // references.
            video.codec->bit_rate = 8000000;
            video.codec->max_b_frames = 2;
        } else {
            // Flat frames use a fixed quantiser: QSCALE with global_quality = FF_QP2LAMBDA * 2
            // asks for qscale 2.
            video.codec->flags |= AV_CODEC_FLAG_QSCALE;
            video.codec->global_quality = FF_QP2LAMBDA * 2;
        }
        video.codec->thread_count = 1;
        // Some containers want the codec headers stored once in the stream's parameters rather
        // than in the packets.
        if (out->oformat->flags & AVFMT_GLOBALHEADER) video.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(video.codec, vc, nullptr) < 0) break;
        video.stream = avformat_new_stream(out, nullptr);
        video.stream->time_base = video.codec->time_base;
        avcodec_parameters_from_context(video.stream->codecpar, video.codec);

        // Ogg movies never get an audio stream, even when movie.sound is set.
        const bool sound = movie.sound && mpeg;
        if (sound) {
            const AVCodec* ac = avcodec_find_encoder_by_name("mp2");
            if (!ac) break;
            audio.codec = avcodec_alloc_context3(ac);
            audio.codec->sample_fmt = AV_SAMPLE_FMT_S16;
            audio.codec->sample_rate = 44100;
            audio.codec->bit_rate = 192000;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            av_channel_layout_copy(&audio.codec->ch_layout, &stereo);
            audio.codec->time_base = AVRational{1, 44100};
            if (avcodec_open2(audio.codec, ac, nullptr) < 0) break;
            audio.stream = avformat_new_stream(out, nullptr);
            audio.stream->time_base = audio.codec->time_base;
            avcodec_parameters_from_context(audio.stream->codecpar, audio.codec);
        }
        // A dynamic in-memory buffer instead of a file; it is collected after the loop.
        if (avio_open_dyn_buf(&out->pb) < 0) break;
        if (avformat_write_header(out, nullptr) < 0) break;

        // 30 frames at 30 fps give 30 * 44100 / 30 = 44100 samples of tone.
        const std::int64_t totalSamples = std::int64_t{movie.frames} * 44100 / movie.fps;
        std::int64_t samples = 0;
        int pictures = 0;
        bool failed = false;
        while (!failed && (pictures < movie.frames || (sound && samples < totalSamples))) {
            // A picture comes next when there is no sound, when the audio is done, or when its
            // start time in samples has been reached. At 30 fps picture 0 starts at 0 and is sent
            // first; picture 1 starts at 1470, so audio frames are sent until samples reaches
            // 1470.
            const bool pictureNext = !sound || samples >= totalSamples ||
                                     (pictures < movie.frames && pictures * 44100LL / movie.fps <= samples);
            // The same AVFrame is reused for video and audio, so its old buffers and fields must
            // be released first.
            av_frame_unref(frame);
            if (pictureNext) {
                frame->format = AV_PIX_FMT_YUV420P;
                frame->width = movie.width;
                frame->height = movie.height;
                if (av_frame_get_buffer(frame, 0) < 0) break;
                int y, u, v;
                ToYuv(FixtureFrameColour(pictures), y, u, v);
                for (int row = 0; row < movie.height; ++row)
                    std::fill_n(frame->data[0] + row * frame->linesize[0], movie.width, static_cast<std::uint8_t>(y));
                // Chroma planes are half size, rounded up: a width of 5 gives 3 chroma columns.
                for (int row = 0; row < (movie.height + 1) / 2; ++row) {
                    std::fill_n(frame->data[1] + row * frame->linesize[1], (movie.width + 1) / 2, static_cast<std::uint8_t>(u));
                    std::fill_n(frame->data[2] + row * frame->linesize[2], (movie.width + 1) / 2, static_cast<std::uint8_t>(v));
                }
                if (movie.textured) {
                    // Rings drifting across a gradient, with a fine grain.
                    const int t = pictures;
                    for (int row = 0; row < movie.height; ++row) {
                        std::uint8_t* line = frame->data[0] + row * frame->linesize[0];
                        for (int x = 0; x < movie.width; ++x) {
                            const int dx = x - movie.width / 2 - t * 3, dy = row - movie.height / 2;
                            // Squared distance from a centre that moves 3 pixels right per frame,
                            // divided by 128 and kept below 64; the largest luma is 16 + 139 + 63
                            // + 15 = 233.
                            const int ring = ((dx * dx + dy * dy) >> 7) & 63;
                            const int grain = ((x * 7919 + row * 104729) >> 4) & 15;
                            line[x] = static_cast<std::uint8_t>(16 + (x + row + t * 4) % 140 + ring + grain);
                        }
                    }
                    for (int row = 0; row < (movie.height + 1) / 2; ++row)
                        for (int x = 0; x < (movie.width + 1) / 2; ++x) {
                            frame->data[1][row * frame->linesize[1] + x] = static_cast<std::uint8_t>(64 + (x + t) % 128);
                            frame->data[2][row * frame->linesize[2] + x] = static_cast<std::uint8_t>(64 + (row * 2 + t) % 128);
                        }
                }
                // The pts counts frames, in the codec's 1/fps time base.
                frame->pts = pictures++;
                failed = avcodec_send_frame(video.codec, frame) < 0 || !Drain(out, video);
            } else {
                // The encoder chooses the number of samples per audio frame once it is opened.
                const int n = audio.codec->frame_size;
                frame->format = AV_SAMPLE_FMT_S16;
                frame->nb_samples = n;
                frame->sample_rate = 44100;
                av_channel_layout_copy(&frame->ch_layout, &audio.codec->ch_layout);
                if (av_frame_get_buffer(frame, 0) < 0) break;
                auto* pcm = reinterpret_cast<std::int16_t*>(frame->data[0]);
                for (int i = 0; i < n; ++i) {
                    // A 440 Hz sine with amplitude 8000; packed S16 stereo interleaves the
                    // channels, so both get the same value.
                    const auto s = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * double(samples + i) / 44100));
                    pcm[i * 2] = pcm[i * 2 + 1] = s;
                }
                // The pts counts samples, matching the audio time base of 1/44100.
                frame->pts = samples;
                samples += n;
                failed = avcodec_send_frame(audio.codec, frame) < 0 || !Drain(out, audio);
            }
        }
        if (failed) break;
        // A null frame puts the encoder in flush mode, so the drain below writes the remaining
        // packets and ends on EOF.
        avcodec_send_frame(video.codec, nullptr);
        if (!Drain(out, video)) break;
        if (sound) {
            avcodec_send_frame(audio.codec, nullptr);
            if (!Drain(out, audio)) break;
        }
        // ok is set only here, so any earlier break leaves the result empty.
        ok = av_write_trailer(out) >= 0;
    } while (false);
    av_frame_free(&frame);
    // The dynamic buffer is closed and freed whenever it was opened, even after a failure; its
    // bytes are kept only when ok and not empty.
    if (out->pb) {
        std::uint8_t* buffer = nullptr;
        const int size = avio_close_dyn_buf(out->pb, &buffer);
        if (ok && size > 0) bytes.assign(buffer, buffer + size);
        av_free(buffer);
        out->pb = nullptr;
    }
    // Also frees the streams made with avformat_new_stream.
    avformat_free_context(out);
    return bytes;
}

}  // namespace testing_support
