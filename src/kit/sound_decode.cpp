/*
 * Opens a sound file through the file layer, works out its codec from its first bytes, and returns
 * a SoundDecoder that yields interleaved 16-bit frames. OpenSoundDecoder reads up to 256 bytes,
 * rewinds, and passes them to SniffSoundFormat. It then hands the open FileSource to the Vorbis,
 * Opus or MP3 decoder, whose library callbacks read, seek and tell through it; WAV instead rereads
 * the whole file and decodes it at once with SDL. Each Open fills rate, channels, frames (-1 when
 * the length is unknown) and, for Ogg, the loop tags, and OpenSoundDecoder returns a decoder only
 * when its Open succeeded.
 */
#include "kit/sound_decode.h"

#include <SDL.h>
#include <mpg123.h>
#include <opus/opusfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/file_layer.h"

namespace kit {

namespace {

// A file of the file layer, closed with its decoder.
struct FileSource {
    // 0 means no file is open, so the destructor closes only a handle that FileLayerOpen actually
    // returned.
    std::int64_t handle = 0;
    ~FileSource() {
        if (handle) FileLayerClose(handle);
    }
    // Any negative count from the file layer becomes -1, the error value that the Opus and mpg123
    // callbacks pass on.
    long Read(void* out, std::size_t bytes) {
        const std::int64_t got = FileLayerRead(handle, out, static_cast<std::int64_t>(bytes));
        return got < 0 ? -1 : static_cast<long>(got);
    }
    int Seek(std::int64_t offset, int whence) { return FileLayerSeek(handle, offset, whence) == 0 ? 0 : -1; }
    std::int64_t Tell() { return FileLayerTell(handle); }
};

// --- Ogg Vorbis ---------------------------------------------------------

std::size_t VorbisRead(void* ptr, std::size_t size, std::size_t count, void* source) {
    // Returns whole items, as the stdio-style callback expects: a read of 4096 bytes with size 1
    // gives 4096, and a failed or empty read gives 0, which the library takes as end of stream.
    if (size == 0) return 0;
    const long got = static_cast<FileSource*>(source)->Read(ptr, size * count);
    return got <= 0 ? 0 : static_cast<std::size_t>(got) / size;
}
int VorbisSeek(void* source, ogg_int64_t offset, int whence) { return static_cast<FileSource*>(source)->Seek(offset, whence); }
long VorbisTell(void* source) { return static_cast<long>(static_cast<FileSource*>(source)->Tell()); }

class VorbisDecoder : public SoundDecoder {
public:
    bool Open(std::unique_ptr<FileSource> file, std::string& error) {
        file_ = std::move(file);
        // No close callback, so ov_clear leaves the file alone; file_ closes it when the decoder
        // is destroyed, after the destructor body has cleared the stream.
        const ov_callbacks callbacks{VorbisRead, VorbisSeek, nullptr, VorbisTell};
        if (ov_open_callbacks(file_.get(), &vf_, nullptr, 0, callbacks) != 0) {
            error = "not a readable Ogg Vorbis stream";
            return false;
        }
        // Set as soon as the open succeeds, so the destructor still clears the stream when the
        // format check below fails.
        open_ = true;
        const vorbis_info* info = ov_info(&vf_, -1);
        if (!info || info->channels < 1 || info->channels > 8 || info->rate < 1000 || info->rate > 384000) {
            error = "unsupported Vorbis format";
            return false;
        }
        rate = static_cast<int>(info->rate);
        channels = info->channels;
        const ogg_int64_t total = ov_pcm_total(&vf_, -1);
        // A negative total (the length cannot be found) is kept as -1.
        frames = total >= 0 ? total : -1;
        if (const vorbis_comment* comments = ov_comment(&vf_, -1)) {
            for (int i = 0; i < comments->comments; ++i)
                ReadLoopTag(std::string_view(comments->user_comments[i], static_cast<std::size_t>(comments->comment_lengths[i])),
                            loopStart, loopLength);
        }
        return true;
    }
    ~VorbisDecoder() override {
        if (open_) ov_clear(&vf_);
    }
    long Read(std::int16_t* out, long wanted) override {
        long done = 0;
        while (done < wanted) {
            int section = 0;
            // Asks for little-endian, signed, 2-byte samples, at most 65536 bytes per call; 1000
            // stereo frames wanted are asked for as 4000 bytes, and the bytes returned divided by
            // 2 * channels give frames.
            const long bytes = ov_read(&vf_, reinterpret_cast<char*>(out + done * channels),
                                       static_cast<int>(std::min<long>((wanted - done) * channels * 2, 1 << 16)), 0, 2, 1,
                                       &section);
            // A hole is a gap in the stream: it is marked as damage and decoding goes on past it.
            if (bytes == OV_HOLE) {
                damaged = true;
                continue;
            }
            if (bytes < 0) {
                damaged = true;
                return done > 0 ? done : -1;
            }
            // End of stream: the frame reached is passed to NoteShortEnd.
            if (bytes == 0) {
                NoteShortEnd(position_ + done);
                break;
            }
            // A chained stream whose later link changes the format ends here.
            const vorbis_info* info = ov_info(&vf_, section);
            // Only the channel count is compared; the bytes this call wrote are left uncounted, so
            // the caller never sees them.
            if (!info || info->channels != channels) break;
            done += bytes / (2 * channels);
        }
        position_ += done;
        return done;
    }
    bool Seek(std::int64_t frame) override {
        // position_ is reset only on success, so it keeps counting from the old place when the
        // seek fails.
        if (ov_pcm_seek(&vf_, frame) != 0) return false;
        position_ = frame;
        return true;
    }

private:
    std::unique_ptr<FileSource> file_;
    OggVorbis_File vf_{};
    bool open_ = false;
    std::int64_t position_ = 0;  // frames given out, from the last seek
};

// --- Ogg Opus -----------------------------------------------------------

int OpusReadCallback(void* source, unsigned char* ptr, int bytes) {
    const long got = static_cast<FileSource*>(source)->Read(ptr, static_cast<std::size_t>(bytes));
    return got < 0 ? -1 : static_cast<int>(got);
}
int OpusSeekCallback(void* source, opus_int64 offset, int whence) { return static_cast<FileSource*>(source)->Seek(offset, whence); }
opus_int64 OpusTellCallback(void* source) { return static_cast<FileSource*>(source)->Tell(); }

class OpusDecoder : public SoundDecoder {
public:
    bool Open(std::unique_ptr<FileSource> file, std::string& error) {
        file_ = std::move(file);
        // The close callback is null for the same reason as for Vorbis: file_ owns the file.
        const OpusFileCallbacks callbacks{OpusReadCallback, OpusSeekCallback, OpusTellCallback, nullptr};
        int status = 0;
        of_ = op_open_callbacks(file_.get(), &callbacks, nullptr, 0, &status);
        if (!of_) {
            error = "not a readable Ogg Opus stream";
            return false;
        }
        // Opus always decodes at 48 kHz; it is read as stereo.
        rate = 48000;
        channels = 2;
        const ogg_int64_t total = op_pcm_total(of_, -1);
        frames = total >= 0 ? total : -1;
        if (const OpusTags* tags = op_tags(of_, -1)) {
            for (int i = 0; i < tags->comments; ++i)
                ReadLoopTag(std::string_view(tags->user_comments[i], static_cast<std::size_t>(tags->comment_lengths[i])),
                            loopStart, loopLength);
        }
        return true;
    }
    ~OpusDecoder() override {
        if (of_) op_free(of_);
    }
    long Read(std::int16_t* out, long wanted) override {
        long done = 0;
        while (done < wanted) {
            // The size is counted in 16-bit values, two per stereo frame, capped at 65536, and the
            // return is frames per channel.
            const int got = op_read_stereo(of_, out + done * 2, static_cast<int>(std::min<long>((wanted - done) * 2, 1 << 16)));
            // A hole marks damage and decoding goes on, as for Vorbis.
            if (got == OP_HOLE) {
                damaged = true;
                continue;
            }
            if (got < 0) {
                damaged = true;
                return done > 0 ? done : -1;
            }
            if (got == 0) {
                NoteShortEnd(position_ + done);
                break;
            }
            done += got;
        }
        position_ += done;
        return done;
    }
    bool Seek(std::int64_t frame) override {
        if (op_pcm_seek(of_, frame) != 0) return false;
        position_ = frame;
        return true;
    }

private:
    std::unique_ptr<FileSource> file_;
    OggOpusFile* of_ = nullptr;
    std::int64_t position_ = 0;  // frames given out, from the last seek
};

// --- MP3 ----------------------------------------------------------------

mpg123_ssize_t Mpg123ReadCallback(void* source, void* out, std::size_t bytes) {
    return static_cast<FileSource*>(source)->Read(out, bytes);
}
// mpg123 expects the new offset back, as lseek gives, so a successful seek answers with Tell.
off_t Mpg123SeekCallback(void* source, off_t offset, int whence) {
    FileSource* file = static_cast<FileSource*>(source);
    if (file->Seek(offset, whence) != 0) return -1;
    return static_cast<off_t>(file->Tell());
}

class Mp3Decoder : public SoundDecoder {
public:
    bool Open(std::unique_ptr<FileSource> file, std::string& error) {
        file_ = std::move(file);
        int status = MPG123_OK;
        mh_ = mpg123_new(nullptr, &status);
        if (!mh_) {
            error = "no MP3 decoder";
            return false;
        }
        // Gapless decoding drops the encoder's padding at both ends; quiet keeps the library from
        // printing.
        mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
        // Clears every output format, then allows only signed 16-bit mono or stereo at the listed
        // rates, so the library never hands back other sample types.
        mpg123_format_none(mh_);
        for (long r : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
            mpg123_format(mh_, r, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(mh_, Mpg123ReadCallback, Mpg123SeekCallback, nullptr) != MPG123_OK ||
            mpg123_open_handle(mh_, file_.get()) != MPG123_OK) {
            error = "not a readable MP3 stream";
            return false;
        }
        // From here on the destructor also closes the stream before deleting the handle.
        opened_ = true;
        long r = 0;
        int ch = 0, encoding = 0;
        if (mpg123_getformat(mh_, &r, &ch, &encoding) != MPG123_OK || ch < 1 || ch > 2) {
            error = "not a readable MP3 stream";
            return false;
        }
        // Locks the output to the first frame's rate and channel count, so a later frame in
        // another format is reported as MPG123_NEW_FORMAT.
        mpg123_format_none(mh_);
        mpg123_format(mh_, r, ch, MPG123_ENC_SIGNED_16);
        rate = static_cast<int>(r);
        channels = ch;
        const off_t total = mpg123_length(mh_);
        // mpg123_length counts samples per channel, so it is taken as frames; a negative value
        // means unknown.
        frames = total >= 0 ? total : -1;
        return true;
    }
    ~Mp3Decoder() override {
        if (mh_) {
            if (opened_) mpg123_close(mh_);
            mpg123_delete(mh_);
        }
    }
    long Read(std::int16_t* out, long wanted) override {
        long done = 0;
        while (done < wanted) {
            std::size_t bytes = 0;
            const int status = mpg123_read(mh_, reinterpret_cast<unsigned char*>(out + done * channels),
                                           static_cast<std::size_t>(wanted - done) * static_cast<std::size_t>(channels) * 2, &bytes);
            // Bytes are counted before the status is checked, because a call ending in DONE or
            // NEW_FORMAT may still have delivered samples.
            done += static_cast<long>(bytes / (2 * static_cast<std::size_t>(channels)));
            if (status == MPG123_DONE) break;
            if (status == MPG123_NEW_FORMAT) {
                long r = 0;
                int ch = 0, encoding = 0;
                mpg123_getformat(mh_, &r, &ch, &encoding);
                // A new format with the same rate and channel count only continues decoding.
                if (r != rate || ch != channels) break;  // a change of format mid-file ends it
                continue;
            }
            if (status != MPG123_OK) {
                damaged = true;
                return done > 0 ? done : -1;
            }
            // Stops a loop that would spin when a call returns OK with no data.
            if (bytes == 0) break;
        }
        return done;
    }
    // mpg123_seek returns the frame it reached, or a negative error.
    bool Seek(std::int64_t frame) override { return mpg123_seek(mh_, static_cast<off_t>(frame), SEEK_SET) >= 0; }

private:
    std::unique_ptr<FileSource> file_;
    mpg123_handle* mh_ = nullptr;
    bool opened_ = false;
};

// --- WAV ----------------------------------------------------------------

std::uint32_t WavU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void PutWavU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) bytes[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
}

// SDL allocates what a WAV header's chunk sizes claim before it reads them:
// every size is cut to what the file holds, so a damaged header costs no more
// memory than the file itself.
void BoundWavChunkSizes(std::vector<std::uint8_t>& bytes) {
    // Fewer than 12 bytes hold no RIFF header with chunks, and the file is left unchanged.
    if (bytes.size() < 12) return;
    // Room from an offset to the end of the file, capped so it fits a 32-bit size field.
    const auto room = [&](std::size_t from) { return static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - from, UINT32_MAX)); };
    PutWavU32(bytes, 4, std::min(WavU32(bytes, 4), room(8)));
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = std::min(WavU32(bytes, at + 4), room(at + 8));
        PutWavU32(bytes, at + 4, size);
        // Chunks are padded to even length; with a 100-byte file, a first chunk at 12 claiming
        // 1000 bytes is cut to 80, at becomes 100, and the loop ends.
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
}

// Short effects: the whole file is decoded by SDL and kept as 16-bit PCM.
class WavDecoder : public SoundDecoder {
public:
    bool Open(std::string_view path, std::string& error) {
        std::vector<std::uint8_t> bytes;
        // The whole file is read into memory, up to 256 MiB.
        if (!FileLayerReadAll(path, bytes, std::int64_t{256} << 20)) {
            error = "cannot read the file";
            return false;
        }
        BoundWavChunkSizes(bytes);
        SDL_AudioSpec spec{};
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        // SDL_LoadWAV_RW is told to free rw itself, on success or failure.
        if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) {
            error = std::string("not a readable WAV file: ") + SDL_GetError();
            return false;
        }
        if (spec.channels < 1 || spec.channels > 8 || spec.freq < 1000 || spec.freq > 384000) {
            SDL_FreeWAV(buffer);
            error = "unsupported WAV format";
            return false;
        }
        rate = spec.freq;
        channels = spec.channels;
        SDL_AudioCVT cvt;
        // Only the sample type changes, to native 16-bit; channel count and rate stay as in the
        // file. A result of 0 means no conversion is needed.
        if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, spec.channels, spec.freq) < 0) {
            SDL_FreeWAV(buffer);
            error = "unsupported WAV sample format";
            return false;
        }
        // A header with an empty data chunk (an effect cut after its header).
        if (length < static_cast<Uint32>(SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels)) {
            SDL_FreeWAV(buffer);
            error = "the WAV file holds no samples";
            return false;
        }
        // Conversion works in place, so the buffer is sized for its growth: 1000 bytes of 8-bit
        // stereo with a multiplier of 2 get 2000 bytes.
        std::vector<std::uint8_t> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
        std::memcpy(work.data(), buffer, length);
        SDL_FreeWAV(buffer);
        cvt.buf = work.data();
        cvt.len = static_cast<int>(length);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
            error = "cannot convert the WAV samples";
            return false;
        }
        // The 8-bit stereo example gives 2000 bytes, 1000 samples and 500 frames.
        const std::size_t outBytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
        pcm_.resize(outBytes / 2);
        if (pcm_.size() < static_cast<std::size_t>(channels)) {
            error = "the WAV file holds no samples";
            return false;
        }
        std::memcpy(pcm_.data(), work.data(), pcm_.size() * 2);
        frames = static_cast<std::int64_t>(pcm_.size()) / channels;
        return true;
    }
    long Read(std::int16_t* out, long wanted) override {
        // Clamped to the frames left, so a read at the end returns 0.
        const long n = static_cast<long>(std::min<std::int64_t>(wanted, frames - position_));
        if (n <= 0) return 0;
        std::memcpy(out, pcm_.data() + position_ * channels, static_cast<std::size_t>(n) * static_cast<std::size_t>(channels) * 2);
        position_ += n;
        return n;
    }
    bool Seek(std::int64_t frame) override {
        // frame == frames is allowed; it places the position at the end, and the next Read returns
        // 0.
        if (frame < 0 || frame > frames) return false;
        position_ = frame;
        return true;
    }

private:
    std::vector<std::int16_t> pcm_;
    std::int64_t position_ = 0;
};

bool HasAt(const std::uint8_t* bytes, std::size_t size, std::size_t at, const char* text) {
    const std::size_t n = std::strlen(text);
    // The length is checked before memcmp, so bytes past size are never compared.
    return at + n <= size && std::memcmp(bytes + at, text, n) == 0;
}

}  // namespace

SoundFormat SniffSoundFormat(const std::uint8_t* bytes, std::size_t size) {
    if (HasAt(bytes, size, 0, "OggS")) {
        // The first page holds the codec's identification header.
        for (std::size_t at = 4; at + 8 <= size && at < 200; ++at) {
            if (HasAt(bytes, size, at, "\x01vorbis")) return SoundFormat::Vorbis;
            if (HasAt(bytes, size, at, "OpusHead")) return SoundFormat::Opus;
        }
        return SoundFormat::Unknown;
    }
    if (HasAt(bytes, size, 0, "RIFF") && HasAt(bytes, size, 8, "WAVE")) return SoundFormat::Wav;
    if (HasAt(bytes, size, 0, "ID3")) return SoundFormat::Mp3;
    // A bare MPEG audio frame: eleven set sync bits over both bytes, and the two layer bits of the
    // second byte not both zero.
    if (size >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && (bytes[1] & 0x06) != 0) return SoundFormat::Mp3;
    return SoundFormat::Unknown;
}

void ReadLoopTag(std::string_view comment, std::int64_t& loopStart, std::int64_t& loopLength) {
    const std::size_t eq = comment.find('=');
    if (eq == std::string_view::npos) return;
    std::string key(comment.substr(0, eq));
    // Only ASCII letters are uppercased, so "loopstart" and "LoopStart" both match.
    for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    const std::string_view value = comment.substr(eq + 1);
    // At most 18 digits, so the value always fits in a signed 64-bit integer without overflow.
    if (value.empty() || value.size() > 18) return;
    std::int64_t v = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return;
        v = v * 10 + (c - '0');
    }
    // "LOOPSTART=44100" sets loopStart to 44100; any other key, or a value holding a non-digit,
    // leaves both untouched, and a later tag with the same key wins.
    if (key == "LOOPSTART") loopStart = v;
    else if (key == "LOOPLENGTH") loopLength = v;
}

std::unique_ptr<SoundDecoder> OpenSoundDecoder(std::string_view path, std::string& error) {
    auto file = std::make_unique<FileSource>();
    file->handle = FileLayerOpen(path);
    if (!file->handle) {
        error = "no such file";
        return nullptr;
    }
    std::uint8_t head[256];
    // An empty file reads 0 bytes and is refused; the rewind lets each decoder start at the first
    // byte.
    const long got = file->Read(head, sizeof head);
    if (got <= 0 || file->Seek(0, SEEK_SET) != 0) {
        error = "cannot read the file";
        return nullptr;
    }
    switch (SniffSoundFormat(head, static_cast<std::size_t>(got))) {
    case SoundFormat::Vorbis: {
        auto d = std::make_unique<VorbisDecoder>();
        if (!d->Open(std::move(file), error)) return nullptr;
        return d;
    }
    case SoundFormat::Opus: {
        auto d = std::make_unique<OpusDecoder>();
        if (!d->Open(std::move(file), error)) return nullptr;
        return d;
    }
    case SoundFormat::Mp3: {
        auto d = std::make_unique<Mp3Decoder>();
        if (!d->Open(std::move(file), error)) return nullptr;
        return d;
    }
    case SoundFormat::Wav: {
        // Closes the stream, since WavDecoder reads the whole file again by its path.
        file.reset();
        auto d = std::make_unique<WavDecoder>();
        if (!d->Open(path, error)) return nullptr;
        return d;
    }
    case SoundFormat::Unknown:
        break;
    }
    error = "unknown sound format";
    return nullptr;
}

}  // namespace kit
