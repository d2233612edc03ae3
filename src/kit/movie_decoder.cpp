// The movie decoder, built as a shared module of its own (see
// movie_decoder.h): MPEG-1/2 program streams and Ogg Theora, read through
// the kit's file layer and decoded with FFmpeg into a graph, the sound
// through the kit's mixer. Everything of the kit it needs comes through the
// host table; it links no kit code.
#include "kit/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kit/clock.h"
#include "kit/graph_store.h"
#include "kit/sound.h"

namespace kit {

namespace {

const MovieHost* g_host = nullptr;
const MovieHost& Host() { return *g_host; }

constexpr int kIoBufferBytes = 64 * 1024;
// Sound decoded ahead of the clock, and the ring it waits in. Silence is
// written ahead of the sound, so a stall plays quiet instead of old sound.
constexpr std::int64_t kAudioLeadFrames = kMixRate / 4;
constexpr std::int64_t kSilenceAheadFrames = kMixRate / 2;
constexpr int kRingFrames = kMixRate * 2;
// Packets kept for one stream while the other is read; a file whose streams
// are this far apart is damaged, and the oldest go.
constexpr std::size_t kMaxQueuedPackets = 4096;

void Report(const std::string& path, std::string_view why) {
    std::string line = "movie ";
    line += path;
    line += ": ";
    line += why;
    Host().log(line);
}

struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

std::int64_t ToMs(std::int64_t ts, AVRational base) { return av_rescale_q(ts, base, AVRational{1, 1000}); }

}  // namespace

struct MoviePlayer {
    std::string path;
    std::int64_t file = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    AVRational videoBase{1, 1};
    AVRational audioBase{1, 1};
    std::int64_t startTs = 0;       // in the video stream's time base
    std::int64_t audioStartTs = 0;  // in the audio stream's time base
    std::int64_t frameMs = 40;      // one frame's length, for frames without a time
    std::deque<Packet> videoPackets;
    std::deque<Packet> audioPackets;
    bool demuxDone = false;
    bool videoFlushed = false;
    bool videoDone = false;
    bool audioFlushed = false;
    bool audioDone = true;  // until a sound stream opens

    AVFrame* next = nullptr;   // decoded, not yet due
    bool haveNext = false;
    std::int64_t nextMs = 0;
    AVFrame* shown = nullptr;  // the frame in the graph
    std::int64_t lastMs = -1;  // the newest frame taken
    std::int64_t videoEndMs = 0;

    AVFrame* audioFrame = nullptr;
    bool audioStarted = false;
    std::int64_t audioWritten = 0;  // 48 kHz frames of movie time
    std::int64_t silenceUpTo = 0;
    std::vector<std::int16_t> audioOut;
    // What the resampler was set up for; a frame of another shape (a stream
    // that changes mid-file) would be read as this one.
    int audioFormat = -1;
    int audioRate = 0;
    int audioChannels = 0;
    int ring = -1;
    int volume = 10000;

    bool damageReported = false;

    bool playing = false;
    bool ended = false;
    std::int64_t baseMs = 0;
    std::uint32_t startedAt = 0;

    ~MoviePlayer() {
        if (ring != -1) Host().deleteRing(ring);
        av_frame_free(&next);
        av_frame_free(&shown);
        av_frame_free(&audioFrame);
        sws_freeContext(scaler);
        swr_free(&resampler);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (file != 0) Host().fileClose(file);
    }

    std::int64_t NowMs() const {
        return playing ? baseMs + MsBetween(startedAt, Host().nowMs()) : baseMs;
    }
};

namespace {

int ReadPacketHook(void* opaque, std::uint8_t* buffer, int size) {
    auto* m = static_cast<MoviePlayer*>(opaque);
    const std::int64_t got = Host().fileRead(m->file, buffer, size);
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
    return static_cast<int>(got);
}

std::int64_t SeekHook(void* opaque, std::int64_t offset, int whence) {
    auto* m = static_cast<MoviePlayer*>(opaque);
    if (whence & AVSEEK_SIZE) return Host().fileSize(m->file);
    whence &= ~AVSEEK_FORCE;
    const int origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : -1;
    if (origin < 0 || Host().fileSeek(m->file, offset, origin) != 0) return -1;
    return Host().fileTell(m->file);
}

AVCodecContext* OpenDecoder(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    // One thread: decoding is paced by the frame loop, and the same frame
    // comes out on every machine.
    context->thread_count = 1;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

bool IsMovieVideoCodec(AVCodecID id) {
    return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO || id == AV_CODEC_ID_THEORA;
}

// A cut or garbled file plays what it can; it is said once per movie.
void NoteDamage(MoviePlayer& m) {
    if (m.damageReported) return;
    m.damageReported = true;
    Report(m.path, "damaged or cut data; the movie plays what it can");
}

// The next packet of one stream; packets of the other stream read on the
// way are queued for it. Null at the end of the file or on a read error
// (a truncated file ends there).
Packet NextPacket(MoviePlayer& m, int stream) {
    std::deque<Packet>& own = stream == m.videoStream ? m.videoPackets : m.audioPackets;
    std::deque<Packet>& other = stream == m.videoStream ? m.audioPackets : m.videoPackets;
    const int otherStream = stream == m.videoStream ? m.audioStream : m.videoStream;
    if (!own.empty()) {
        Packet p = std::move(own.front());
        own.pop_front();
        return p;
    }
    while (!m.demuxDone) {
        Packet p(av_packet_alloc());
        if (!p) return nullptr;
        if (const int r = av_read_frame(m.format, p.get()); r < 0) {
            if (r != AVERROR_EOF) NoteDamage(m);
            m.demuxDone = true;
            break;
        }
        if (p->flags & AV_PKT_FLAG_CORRUPT) NoteDamage(m);  // a packet the file's end cut short
        if (p->stream_index == stream) return p;
        if (p->stream_index == otherStream && otherStream >= 0) {
            if (other.size() >= kMaxQueuedPackets) other.pop_front();
            other.push_back(std::move(p));
        }
    }
    return nullptr;
}

// Receives the next frame of a decoder, feeding it packets; false at its end.
bool DecodeNext(MoviePlayer& m, AVCodecContext* decoder, int stream, bool& flushed, AVFrame* frame) {
    for (;;) {
        const int r = avcodec_receive_frame(decoder, frame);
        if (r == 0) {
            if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT)) NoteDamage(m);
            return true;
        }
        if (r != AVERROR(EAGAIN)) {
            if (r != AVERROR_EOF) NoteDamage(m);
            return false;  // the end, or a decoder that gave up
        }
        Packet p = NextPacket(m, stream);
        if (!p) {
            if (flushed) return false;
            flushed = true;
            avcodec_send_packet(decoder, nullptr);
            continue;
        }
        // A damaged packet is passed over; the decoder conceals what it lost.
        if (const int sent = avcodec_send_packet(decoder, p.get()); sent < 0 && sent != AVERROR(EAGAIN)) NoteDamage(m);
    }
}

bool DecodeNextVideo(MoviePlayer& m) {
    if (m.videoDone) return false;
    if (!DecodeNext(m, m.video, m.videoStream, m.videoFlushed, m.next)) {
        m.videoDone = true;
        return false;
    }
    const std::int64_t ts = m.next->best_effort_timestamp;
    std::int64_t ms = ts == AV_NOPTS_VALUE ? m.lastMs + m.frameMs : ToMs(ts - m.startTs, m.videoBase);
    // Frames never go back in time, whatever the file says.
    if (m.lastMs >= 0 && ms <= m.lastMs) ms = m.lastMs + 1;
    m.nextMs = std::max<std::int64_t>(ms, 0);
    m.haveNext = true;
    return true;
}

bool ConvertFrame(MoviePlayer& m, Graph& graph, const AVFrame* frame) {
    if (frame->width != graph.width || frame->height != graph.height) return false;  // a size change mid-stream
    m.scaler = sws_getCachedContext(m.scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                    graph.width, graph.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                    nullptr);
    if (!m.scaler) return false;
    std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(graph.pixels.data()), nullptr, nullptr, nullptr};
    int pitches[4] = {graph.width * 4, 0, 0, 0};
    sws_scale(m.scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches);
    return true;
}

void WriteSilenceAhead(MoviePlayer& m, std::int64_t played) {
    static const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(kSilenceAheadFrames) * 4, 0);
    const std::int64_t from = std::max({m.silenceUpTo, m.audioWritten, played});
    const std::int64_t to = played + kSilenceAheadFrames;
    if (to <= from) return;
    Host().writeRing(m.ring, static_cast<int>((from % kRingFrames) * 4), zeros.data(),
                     static_cast<int>((to - from) * 4));
    m.silenceUpTo = to;
}

void WriteAudio(MoviePlayer& m, const std::int16_t* samples, std::int64_t frames, std::int64_t played) {
    std::int64_t at = m.audioWritten;
    m.audioWritten += frames;
    // Sound for a moment already played is dropped: written now, it would be
    // heard a turn of the ring later.
    if (at < played) {
        const std::int64_t skip = std::min(frames, played - at);
        samples += skip * 2;
        frames -= skip;
        at += skip;
    }
    frames = std::min<std::int64_t>(frames, kRingFrames);
    if (frames > 0)
        Host().writeRing(m.ring, static_cast<int>((at % kRingFrames) * 4), samples, static_cast<int>(frames * 4));
}

void ConvertAudio(MoviePlayer& m, const AVFrame* frame, std::int64_t played) {
    if (frame && (frame->format != m.audioFormat || frame->sample_rate != m.audioRate ||
                  frame->ch_layout.nb_channels != m.audioChannels || !frame->extended_data)) {
        NoteDamage(m);
        return;
    }
    const int inFrames = frame ? frame->nb_samples : 0;
    const int outMax = swr_get_out_samples(m.resampler, inFrames);
    if (outMax <= 0) return;
    m.audioOut.resize(static_cast<std::size_t>(outMax) * 2);
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(m.audioOut.data());
    const int got = swr_convert(m.resampler, &out, outMax,
                                frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, inFrames);
    if (got > 0) WriteAudio(m, m.audioOut.data(), got, played);
}

// The frame of movie time the mixer has reached: the ring's position, taken
// near the clock's reading (the mixer runs on its own and may drift a little).
std::int64_t PlayedFrames(const MoviePlayer& m, std::int64_t nowMs) {
    const std::int64_t byClock = nowMs * kMixRate / 1000;
    const int position = Host().ringPosition(m.ring);
    if (position < 0) return byClock;
    std::int64_t behind = ((byClock - position / 4) % kRingFrames + kRingFrames) % kRingFrames;
    if (behind > kRingFrames / 2) behind -= kRingFrames;
    return byClock - behind;
}

void AdvanceAudio(MoviePlayer& m, std::int64_t nowMs) {
    if (m.ring == -1) return;
    const std::int64_t played = PlayedFrames(m, nowMs);
    while (!m.audioDone && m.audioWritten < played + kAudioLeadFrames) {
        if (!DecodeNext(m, m.audio, m.audioStream, m.audioFlushed, m.audioFrame)) {
            m.audioDone = true;
            ConvertAudio(m, nullptr, played);  // what the resampler still holds
            break;
        }
        if (!m.audioStarted) {
            // Sound that starts after the pictures waits for its moment.
            m.audioStarted = true;
            const std::int64_t ts = m.audioFrame->best_effort_timestamp;
            if (ts != AV_NOPTS_VALUE)
                m.audioWritten = std::max<std::int64_t>(0, ToMs(ts - m.audioStartTs, m.audioBase)) * kMixRate / 1000;
        }
        ConvertAudio(m, m.audioFrame, played);
    }
    WriteSilenceAhead(m, played);
}

std::int64_t EndMs(const MoviePlayer& m) {
    const std::int64_t audioEnd = m.ring == -1 ? 0 : m.audioWritten * 1000 / kMixRate;
    return std::max(m.videoEndMs, audioEnd);
}

void Advance(MoviePlayer& m, Graph& graph) {
    if (m.ended || !m.playing) return;
    const std::int64_t now = m.NowMs();
    // Every frame due by now is taken in order; only the newest is
    // converted, so late frames are dropped instead of slowing the movie.
    bool taken = false;
    for (;;) {
        if (!m.haveNext && !DecodeNextVideo(m)) break;
        if (m.nextMs > now) break;
        std::swap(m.shown, m.next);
        m.haveNext = false;
        m.lastMs = m.nextMs;
        m.videoEndMs = m.lastMs + m.frameMs;
        taken = true;
    }
    if (taken) ConvertFrame(m, graph, m.shown);
    AdvanceAudio(m, now);
    if (m.videoDone && m.audioDone && now >= EndMs(m)) {
        m.ended = true;
        m.playing = false;
        m.baseMs = EndMs(m);
        if (m.ring != -1) Host().stopRing(m.ring);
    }
}

bool OpenStreams(MoviePlayer& m) {
    m.format = avformat_alloc_context();
    if (!m.format) return false;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) return false;
    m.io = avio_alloc_context(buffer, kIoBufferBytes, 0, &m, ReadPacketHook, nullptr, SeekHook);
    if (!m.io) {
        av_free(buffer);
        return false;
    }
    m.format->pb = m.io;
    m.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Only the containers movies come in are tried on the file.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", "mpeg,mpegvideo,ogg", 0);
    const int opened = avformat_open_input(&m.format, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        m.format = nullptr;  // freed by the failed open
        return false;
    }
    return avformat_find_stream_info(m.format, nullptr) >= 0;
}

}  // namespace

namespace {

MoviePlayer* Open(std::string_view path, Graph& g) {
    static const bool quiet = [] {
        // Damaged streams are reported once, by the player, not frame by frame.
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    auto m = std::make_unique<MoviePlayer>();
    m->path = std::string(path);
    m->file = Host().fileOpen(path);
    if (m->file == 0) return nullptr;
    if (!OpenStreams(*m)) {
        Report(m->path, "not a movie that can be played");
        return nullptr;
    }
    m->videoStream = av_find_best_stream(m->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m->videoStream < 0 || !IsMovieVideoCodec(m->format->streams[m->videoStream]->codecpar->codec_id)) {
        Report(m->path, "no MPEG-1, MPEG-2 or Theora picture stream");
        return nullptr;
    }
    AVStream* vs = m->format->streams[m->videoStream];
    m->video = OpenDecoder(vs);
    if (!m->video) {
        Report(m->path, "the picture stream cannot be decoded");
        return nullptr;
    }
    m->videoBase = vs->time_base;
    m->startTs = vs->start_time != AV_NOPTS_VALUE ? vs->start_time : 0;
    const AVRational rate = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) m->frameMs = std::clamp<std::int64_t>(av_rescale(1000, rate.den, rate.num), 1, 1000);

    m->audioStream = av_find_best_stream(m->format, AVMEDIA_TYPE_AUDIO, -1, m->videoStream, nullptr, 0);
    if (m->audioStream >= 0) {
        AVStream* as = m->format->streams[m->audioStream];
        m->audio = OpenDecoder(as);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (m->audio && m->audio->sample_rate > 0 &&
            swr_alloc_set_opts2(&m->resampler, &stereo, AV_SAMPLE_FMT_S16, kMixRate, &m->audio->ch_layout,
                                m->audio->sample_fmt, m->audio->sample_rate, 0, nullptr) >= 0 &&
            swr_init(m->resampler) >= 0) {
            m->ring = Host().createRing(kMixRate, 2, kRingFrames * 4);
            m->audioFormat = m->audio->sample_fmt;
            m->audioRate = m->audio->sample_rate;
            m->audioChannels = m->audio->ch_layout.nb_channels;
        }
        if (m->ring == -1) {
            Report(m->path, "the sound stream cannot be decoded; the movie plays silent");
            m->audioStream = -1;
        } else {
            m->audioDone = false;
            m->audioBase = as->time_base;
            m->audioStartTs = av_rescale_q(m->startTs, m->videoBase, as->time_base);
            Host().setRingVolume(m->ring, 0);
        }
    }

    m->next = av_frame_alloc();
    m->shown = av_frame_alloc();
    m->audioFrame = av_frame_alloc();
    if (!m->next || !m->shown || !m->audioFrame) return nullptr;
    // The first frame is shown before the movie plays; without one there is
    // no movie.
    if (!DecodeNextVideo(*m) || !Host().pictureSizeAllowed(m->next->width, m->next->height)) {
        Report(m->path, "no picture could be decoded");
        return nullptr;
    }
    g.width = m->next->width;
    g.height = m->next->height;
    try {
        g.pixels.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height), 0xFF000000u);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::swap(m->shown, m->next);
    m->haveNext = false;
    m->lastMs = m->nextMs;
    m->videoEndMs = m->lastMs + m->frameMs;
    ConvertFrame(*m, g, m->shown);
    return m.release();
}


void Close(MoviePlayer* player) { delete player; }

void Play(MoviePlayer& m) {
    if (m.playing || m.ended) return;
    m.playing = true;
    m.startedAt = Host().nowMs();
    if (m.ring != -1) {
        Host().setRingPosition(m.ring, static_cast<int>((m.baseMs * kMixRate / 1000 % kRingFrames) * 4));
        Host().playRing(m.ring, 1);
    }
}

void Pause(MoviePlayer& m) {
    if (!m.playing) return;
    m.baseMs = m.NowMs();
    m.playing = false;
    if (m.ring != -1) Host().stopRing(m.ring);
}

bool Playing(const MoviePlayer& m) { return m.playing; }

void SetVolume(MoviePlayer& m, int volume) {
    m.volume = std::clamp(volume, 0, 10000);
    if (m.ring != -1) Host().setRingVolume(m.ring, m.volume - 10000);
}

std::int64_t TellMs(const MoviePlayer& m) { return m.NowMs(); }

constexpr MovieDecoder kDecoder = {Open, Close, Advance, Play, Pause, Playing, SetVolume, TellMs};

}  // namespace

}  // namespace kit

extern "C" __attribute__((visibility("default"))) const kit::MovieDecoder* TsuzuriMovieDecoder(
    const kit::MovieHost* host, int version) {
    if (version != kit::kMovieDecoderVersion || host == nullptr) return nullptr;
    kit::g_host = host;
    return &kit::kDecoder;
}
