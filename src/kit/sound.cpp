#include "kit/sound.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/clock.h"
#include "kit/handles.h"
#include "kit/sound_decode.h"
#include "kit/sound_stretch.h"
#include "kit/system.h"

namespace kit {

namespace {

// Files longer than this are decoded while they play instead of at once.
constexpr std::int64_t kStreamAboveSeconds = 20;
// Decoded PCM a streamed sound keeps ahead of the mixer.
constexpr std::int64_t kStreamRingFrames = kMixRate * 2;
constexpr int kDecodeChunkFrames = 2048;
constexpr std::chrono::milliseconds kRefillInterval{100};
// The headless mixer catches up with at most this much of the virtual clock
// at once (a test may jump the clock by hours).
constexpr std::int64_t kMaxCatchUpMs = 60000;

using Pcm = std::vector<std::int16_t>;  // 48 kHz stereo

struct ConverterDeleter {
    void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};
using Converter = std::unique_ptr<SDL_AudioStream, ConverterDeleter>;

// Converts through SDL's resampler to the mixer's rate and stereo.
Converter NewConverter(int rate, int channels) {
    return Converter(SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), rate, AUDIO_S16SYS, 2, kMixRate));
}

// A long file decoded while it plays. The stream worker (or, headless, the
// mixing call itself) writes the ring; the mixer reads it. The counters are
// the only thing both sides touch.
struct Stream {
    std::string path;
    std::unique_ptr<SoundDecoder> decoder;
    Converter converter;
    std::vector<std::int16_t> ring = std::vector<std::int16_t>(kStreamRingFrames * 2);
    std::atomic<std::uint64_t> written{0};
    std::atomic<std::uint64_t> read{0};
    std::atomic<bool> ended{false};
    // Writer side only.
    bool looping = false;
    std::int64_t loopStart = 0;  // frames of the file
    std::int64_t loopEnd = -1;   // -1: the end of the file
    std::int64_t sourcePosition = 0;
    bool sourceDone = false;
    std::int64_t framesIn = 0;   // frames of the file given to the converter
    std::int64_t framesOut = 0;  // 48 kHz frames written to the ring
    bool damageReported = false;
};

struct Sound {
    std::shared_ptr<const Pcm> pcm;  // decoded whole, or
    std::shared_ptr<Stream> stream;  // decoded while it plays
    int sourceRate = kMixRate;
    std::int64_t frames = 0;         // at 48 kHz
    std::int64_t tagLoopStart = -1;  // frames of the file
    std::int64_t tagLoopLength = -1;
    std::int64_t loopStartMs = -1;   // set by the engine
    std::int64_t position = 0;
    std::int64_t loopFrom = 0;       // 48 kHz frames, decoded sounds
    std::int64_t loopTo = 0;
    bool playing = false;
    bool looping = false;
    float gain = 1.0f;
};

// A sound whose handle is already deleted, mixed on while its volume steps
// down to silence; the engine's thread frees it once it is finished.
struct Fade {
    std::unique_ptr<Sound> sound;
    int volume = 0;          // 0-255, where the fade starts
    std::int64_t done = 0;   // frames mixed
    std::int64_t total = 0;  // frames of the whole fade; done == total: finished
};
// The fade falls in equal volume steps, volume * n / 32 for n = 32 down to 0.
constexpr int kFadeSteps = 33;

struct Ring {
    int rate = 0;
    int channels = 0;
    std::vector<std::uint8_t> bytes;
    std::int64_t frameCount = 0;
    std::int64_t position = 0;  // next frame handed to the converter
    bool playing = false;
    bool looping = false;
    bool endReached = false;
    std::int64_t framesIn = 0;  // since the position was last set
    std::int64_t framesOut = 0;
    float gain = 1.0f;
    Converter converter;
};

// g_mix guards the handle tables and every playing state; the mixer holds it
// while it mixes, the engine only for short changes (never while decoding).
std::mutex g_mix;
HandleTable<Sound> g_sounds;
HandleTable<Ring> g_rings;
std::vector<Sound*> g_activeSounds;
std::vector<Ring*> g_activeRings;
std::vector<Fade> g_fades;

// g_streams guards the list of streams and their decoders; the audio thread
// never takes it.
std::mutex g_streams;
std::vector<std::shared_ptr<Stream>> g_streamList;

std::atomic<SDL_AudioDeviceID> g_device = 0;
bool g_ready = false;
// Opens the device off the main thread: probing for one takes a noticeable
// time where there is no sound card. Until it is open, sounds wait silent.
std::thread g_opener;
// Set (under g_mix) when no device, not even the silent one, could open:
// nothing plays, so nothing waits for a sound to end.
bool g_noDevice = false;
std::thread g_worker;
std::mutex g_workerLock;
std::condition_variable g_workerWake;
bool g_workerStop = false;
bool g_streamAdded = false;  // under g_workerLock: wakes an idle worker

double g_timeScale = 1.0;

// A rise of the whole mix from silence (guarded by g_mix): frames done of
// frames asked; done == total means no rise runs.
std::int64_t g_riseDone = 0;
std::int64_t g_riseTotal = 0;

// Headless catch-up with the virtual clock.
bool g_clockSeen = false;
std::uint32_t g_mixedUpToMs = 0;

float VolumeGain(int volume) {
    const float v = static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f;
    return v * v;
}

float DecibelGain(int hundredths) {
    if (hundredths <= -10000) return 0.0f;
    return static_cast<float>(std::pow(10.0, std::min(hundredths, 0) / 2000.0));
}

void Report(std::string_view path, const std::string& why) {
    LogToStderr("kit: sound " + std::string(path) + ": " + why);
}

// --- streams (writer side, under g_streams) ---------------------------------

// SDL's resampler keeps the last frames of its filter until more input
// comes (flushing does not give them in SDL 2.26), so the end of a sound is
// pushed out with silence and cut to the exact length.
constexpr int kPaddingFrames = 1024;

void RefillStream(Stream& s) {
    std::int16_t decoded[kDecodeChunkFrames * 8];
    std::int16_t converted[kDecodeChunkFrames * 2];
    bool seekedWithoutData = false;
    const int rate = s.decoder->rate;
    for (;;) {
        const std::uint64_t used = s.written.load(std::memory_order_relaxed) - s.read.load(std::memory_order_acquire);
        std::int64_t space = kStreamRingFrames - static_cast<std::int64_t>(used);
        if (s.sourceDone) {
            const std::int64_t expected = s.framesIn * kMixRate / rate;
            if (s.framesOut >= expected) {
                s.ended.store(true, std::memory_order_release);
                return;
            }
            space = std::min(space, expected - s.framesOut);
        }
        if (space <= 0) return;
        const int available = SDL_AudioStreamAvailable(s.converter.get()) / 4;
        if (available > 0) {
            const int want = static_cast<int>(std::min<std::int64_t>({space, available, kDecodeChunkFrames}));
            const int got = SDL_AudioStreamGet(s.converter.get(), converted, want * 4) / 4;
            if (got <= 0) return;
            std::uint64_t w = s.written.load(std::memory_order_relaxed);
            for (int i = 0; i < got; ++i, ++w) {
                const std::size_t at = static_cast<std::size_t>(w % kStreamRingFrames) * 2;
                s.ring[at] = converted[i * 2];
                s.ring[at + 1] = converted[i * 2 + 1];
            }
            s.framesOut += got;
            s.written.store(w, std::memory_order_release);
            continue;
        }
        if (s.sourceDone) {
            std::memset(decoded, 0, sizeof decoded);
            SDL_AudioStreamPut(s.converter.get(), decoded, kPaddingFrames * s.decoder->channels * 2);
            continue;
        }
        std::int64_t limit = kDecodeChunkFrames;
        if (s.looping && s.loopEnd > 0) limit = std::min(limit, s.loopEnd - s.sourcePosition);
        long got = limit > 0 ? s.decoder->Read(decoded, static_cast<long>(limit)) : 0;
        if ((got < 0 || s.decoder->damaged) && !s.damageReported) {
            s.damageReported = true;
            Report(s.path, got < 0 ? "damaged data; the rest is silent" : "damaged data passed over");
        }
        if (got < 0) got = 0;  // damaged data ends the sound
        if (got == 0) {
            if (s.looping && !seekedWithoutData && s.decoder->Seek(s.loopStart)) {
                s.sourcePosition = s.loopStart;
                seekedWithoutData = true;
                continue;
            }
            s.sourceDone = true;
            continue;
        }
        seekedWithoutData = false;
        s.sourcePosition += got;
        s.framesIn += got;
        SDL_AudioStreamPut(s.converter.get(), decoded, static_cast<int>(got * s.decoder->channels * 2));
    }
}

void ResetStream(Stream& s, bool looping, std::int64_t loopStart, std::int64_t loopEnd) {
    s.decoder->Seek(0);
    SDL_AudioStreamClear(s.converter.get());
    s.written.store(0);
    s.read.store(0);
    s.ended.store(false);
    s.looping = looping;
    s.loopStart = loopStart;
    s.loopEnd = loopEnd;
    s.sourcePosition = 0;
    s.sourceDone = false;
    s.framesIn = 0;
    s.framesOut = 0;
}

// Whether any stream is left to refill.
bool RefillAllStreams() {
    std::lock_guard lock(g_streams);
    for (auto& s : g_streamList) RefillStream(*s);
    return !g_streamList.empty();
}

void WorkerLoop() {
    std::unique_lock lock(g_workerLock);
    while (!g_workerStop) {
        lock.unlock();
        const bool streaming = RefillAllStreams();
        lock.lock();
        // A ring holds two seconds and a sound started is filled at once, so
        // a tenth of a second between refills is ample; waking more often
        // only costs a resting game its CPU. With no stream the worker
        // sleeps until one is made.
        if (streaming)
            g_workerWake.wait_for(lock, kRefillInterval);
        else
            g_workerWake.wait(lock, [] { return g_workerStop || g_streamAdded; });
        g_streamAdded = false;
    }
}

// --- mixing (under g_mix) ----------------------------------------------------

void LoopRange(const Sound& s, std::int64_t& from, std::int64_t& to) {
    // Tag positions are frames of the file; the engine's start is in ms.
    auto toMix = [&](std::int64_t sourceFrames) { return sourceFrames * kMixRate / std::max(s.sourceRate, 1); };
    from = 0;
    to = s.frames;
    if (s.tagLoopStart >= 0) from = toMix(s.tagLoopStart);
    if (s.tagLoopStart >= 0 && s.tagLoopLength > 0) to = std::min(s.frames, toMix(s.tagLoopStart + s.tagLoopLength));
    if (s.loopStartMs >= 0) from = s.loopStartMs * kMixRate / 1000;
    if (from >= to) {
        from = 0;
        to = s.frames;
    }
}

// Returns false when the sound has ended.
bool MixDecoded(Sound& s, float* acc, int frames) {
    const std::int16_t* pcm = s.pcm->data();
    int done = 0;
    while (done < frames) {
        const std::int64_t end = s.looping ? s.loopTo : s.frames;
        if (s.position >= end) {
            if (!s.looping || s.loopFrom >= s.loopTo) return false;
            s.position = s.loopFrom;
            continue;
        }
        const int n = static_cast<int>(std::min<std::int64_t>(frames - done, end - s.position));
        const std::int16_t* src = pcm + s.position * 2;
        float* dst = acc + done * 2;
        const float g = s.gain;
        for (int i = 0; i < n * 2; ++i) dst[i] += static_cast<float>(src[i]) * g;
        s.position += n;
        done += n;
        if (s.position >= end && !s.looping) return false;
    }
    return true;
}

bool MixStreamed(Sound& s, float* acc, int frames) {
    Stream& st = *s.stream;
    std::uint64_t r = st.read.load(std::memory_order_relaxed);
    const std::uint64_t w = st.written.load(std::memory_order_acquire);
    const int n = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(frames), w - r));
    const float g = s.gain;
    for (int i = 0; i < n; ++i, ++r) {
        const std::size_t at = static_cast<std::size_t>(r % kStreamRingFrames) * 2;
        acc[i * 2] += static_cast<float>(st.ring[at]) * g;
        acc[i * 2 + 1] += static_cast<float>(st.ring[at + 1]) * g;
    }
    st.read.store(r, std::memory_order_release);
    s.position += n;
    // An empty ring is an underrun unless the writer has finished.
    return !(r == w && st.ended.load(std::memory_order_acquire));
}

bool MixRing(Ring& ring, float* acc, int frames) {
    std::int16_t converted[1024 * 2];
    const int frameBytes = ring.channels * 2;
    int done = 0;
    while (done < frames) {
        std::int64_t owed = 1024;
        if (ring.endReached) {
            owed = ring.framesIn * kMixRate / ring.rate - ring.framesOut;
            if (owed <= 0) {
                // The end of a buffer played once: it stops there.
                ring.endReached = false;
                ring.position = 0;
                ring.framesIn = ring.framesOut = 0;
                SDL_AudioStreamClear(ring.converter.get());
                return false;
            }
        }
        const int available = SDL_AudioStreamAvailable(ring.converter.get()) / 4;
        if (available > 0) {
            const int want = static_cast<int>(std::min<std::int64_t>({frames - done, available, owed, 1024}));
            const int got = SDL_AudioStreamGet(ring.converter.get(), converted, want * 4) / 4;
            if (got <= 0) break;
            for (int i = 0; i < got * 2; ++i) acc[done * 2 + i] += static_cast<float>(converted[i]) * ring.gain;
            done += got;
            ring.framesOut += got;
            continue;
        }
        if (ring.endReached) {
            static const std::uint8_t silence[kPaddingFrames * 4] = {};
            SDL_AudioStreamPut(ring.converter.get(), silence, kPaddingFrames * frameBytes);
            continue;
        }
        const std::int64_t chunk = std::min<std::int64_t>(256, ring.frameCount - ring.position);
        SDL_AudioStreamPut(ring.converter.get(), ring.bytes.data() + ring.position * frameBytes, static_cast<int>(chunk * frameBytes));
        ring.position += chunk;
        ring.framesIn += chunk;
        if (ring.position >= ring.frameCount) {
            if (ring.looping) ring.position = 0;
            else ring.endReached = true;
        }
    }
    return true;
}

void MixFade(Fade& f, float* acc, int frames) {
    Sound& s = *f.sound;
    int at = 0;
    while (at < frames && f.done < f.total) {
        // Step k covers frames [k * total / 33, (k + 1) * total / 33); a
        // fade shorter than 33 frames passes over the steps it has no room for.
        std::int64_t step = f.done * kFadeSteps / f.total;
        while ((step + 1) * f.total / kFadeSteps <= f.done) ++step;
        const std::int64_t stepEnd = (step + 1) * f.total / kFadeSteps;
        const int n = static_cast<int>(std::min<std::int64_t>(frames - at, stepEnd - f.done));
        s.gain = VolumeGain(f.volume * static_cast<int>(kFadeSteps - 1 - step) / (kFadeSteps - 1));
        const bool goesOn = s.pcm ? MixDecoded(s, acc + static_cast<std::ptrdiff_t>(at) * 2, n)
                                  : MixStreamed(s, acc + static_cast<std::ptrdiff_t>(at) * 2, n);
        at += n;
        f.done = goesOn ? f.done + n : f.total;
    }
}

void MixLocked(std::int16_t* out, int frames) {
    static thread_local std::vector<float> acc;
    acc.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
    for (std::size_t i = 0; i < g_activeSounds.size();) {
        Sound& s = *g_activeSounds[i];
        const bool goesOn = s.pcm ? MixDecoded(s, acc.data(), frames) : MixStreamed(s, acc.data(), frames);
        if (goesOn) {
            ++i;
            continue;
        }
        s.playing = false;
        g_activeSounds[i] = g_activeSounds.back();
        g_activeSounds.pop_back();
    }
    for (std::size_t i = 0; i < g_activeRings.size();) {
        Ring& r = *g_activeRings[i];
        if (MixRing(r, acc.data(), frames)) {
            ++i;
            continue;
        }
        r.playing = false;
        g_activeRings[i] = g_activeRings.back();
        g_activeRings.pop_back();
    }
    for (Fade& f : g_fades) MixFade(f, acc.data(), frames);
    // The rise follows the square of its progress, as a volume setting
    // moving up step by step would sound.
    for (int f = 0; f < frames && g_riseDone < g_riseTotal; ++f, ++g_riseDone) {
        const float p = static_cast<float>(g_riseDone) / static_cast<float>(g_riseTotal);
        acc[static_cast<std::size_t>(f) * 2] *= p * p;
        acc[static_cast<std::size_t>(f) * 2 + 1] *= p * p;
    }
    for (int i = 0; i < frames * 2; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(std::lrintf(acc[static_cast<std::size_t>(i)]), -32768L, 32767L));
}

void AudioCallback(void*, Uint8* stream, int length) {
    std::lock_guard lock(g_mix);
    MixLocked(reinterpret_cast<std::int16_t*>(stream), length / 4);
}

// Headless: the refills and the mixing happen here, in order.
void MixHeadless(std::int16_t* out, std::int64_t frames) {
    std::vector<std::int16_t> scratch;
    while (frames > 0) {
        const int n = static_cast<int>(std::min<std::int64_t>(frames, 4096));
        RefillAllStreams();
        std::lock_guard lock(g_mix);
        if (out) {
            MixLocked(out, n);
            out += n * 2;
        } else {
            scratch.resize(static_cast<std::size_t>(n) * 2);
            MixLocked(scratch.data(), n);
        }
        frames -= n;
    }
}

// Before any question about playing, the headless mixer catches up with the
// virtual clock, so a once-sound ends when its time has passed.
void CatchUpHeadless() {
    if (g_device != 0 || !IsHeadless() || !IsVirtualClock()) return;
    const std::uint32_t now = GetNowMs();
    if (!g_clockSeen) {
        g_clockSeen = true;
        g_mixedUpToMs = now;
        return;
    }
    const std::int32_t passed = MsBetween(g_mixedUpToMs, now);
    if (passed <= 0) return;
    g_mixedUpToMs = now;
    {
        std::lock_guard lock(g_mix);
        if (g_activeSounds.empty() && g_activeRings.empty() && g_fades.empty()) return;
    }
    MixHeadless(nullptr, std::min<std::int64_t>(passed, kMaxCatchUpMs) * kMixRate / 1000);
}

void Deactivate(Sound* s) {
    s->playing = false;
    auto it = std::find(g_activeSounds.begin(), g_activeSounds.end(), s);
    if (it != g_activeSounds.end()) {
        *it = g_activeSounds.back();
        g_activeSounds.pop_back();
    }
}

void DeactivateRing(Ring* r) {
    r->playing = false;
    auto it = std::find(g_activeRings.begin(), g_activeRings.end(), r);
    if (it != g_activeRings.end()) {
        *it = g_activeRings.back();
        g_activeRings.pop_back();
    }
}

// Finished fades are freed here, on the engine's thread: a streamed sound's
// decoder is never closed by the audio thread.
void ReapFinishedFades() {
    std::vector<Fade> finished;
    {
        std::lock_guard lock(g_mix);
        if (g_fades.empty()) return;
        auto keep = std::partition(g_fades.begin(), g_fades.end(), [](const Fade& f) { return f.done < f.total; });
        finished.assign(std::make_move_iterator(keep), std::make_move_iterator(g_fades.end()));
        g_fades.erase(keep, g_fades.end());
    }
}

// Every call that asks about or changes what plays starts here.
void CatchUp() {
    CatchUpHeadless();
    ReapFinishedFades();
}

// Whether anything will mix a fade: a headless run on the real clock mixes
// only when a test asks, so a fade there would be kept for ever.
bool MixerRunsOn() { return !(g_device == 0 && IsHeadless() && !IsVirtualClock()); }

void ForgetStream(const std::shared_ptr<Stream>& stream) {
    if (!stream) return;
    std::lock_guard lock(g_streams);
    std::erase(g_streamList, stream);
}

// The handle is deleted at once; a playing sound is handed to the mixer to
// fade over fadeFrames (0: it stops at once).
int DeleteSound(int handle, int volume, std::int64_t fadeFrames) {
    std::shared_ptr<Stream> stream;
    std::unique_ptr<Sound> dropped;
    {
        std::lock_guard lock(g_mix);
        Sound* s = g_sounds.Get(handle);
        if (!s) return -1;
        const bool playing = s->playing;
        Deactivate(s);
        stream = s->stream;
        std::unique_ptr<Sound> taken = g_sounds.Take(handle);
        if (playing && fadeFrames > 0 && MixerRunsOn())
            g_fades.push_back(Fade{std::move(taken), std::clamp(volume, 0, 255), 0, fadeFrames});
        else
            dropped = std::move(taken);
    }
    // A fading stream plays out of its ring (two seconds ahead), so the
    // worker stops refilling it now.
    ForgetStream(stream);
    return 0;
}

bool ConvertWhole(const std::int16_t* samples, std::int64_t frames, int rate, int channels, Pcm& out) {
    if (rate == kMixRate && channels == 2) {
        out.assign(samples, samples + frames * 2);
        return true;
    }
    Converter owned = NewConverter(rate, channels);
    if (!owned) return false;
    SDL_AudioStream* converter = owned.get();
    out.clear();
    out.reserve(static_cast<std::size_t>(frames * kMixRate / std::max(rate, 1) + 64) * 2);
    std::int16_t chunk[4096 * 2];
    auto drain = [&] {
        for (;;) {
            const int got = SDL_AudioStreamGet(converter, chunk, sizeof chunk);
            if (got <= 0) break;
            out.insert(out.end(), chunk, chunk + got / 2);
        }
    };
    std::int64_t at = 0;
    while (at < frames) {
        const std::int64_t n = std::min<std::int64_t>(frames - at, 4096);
        SDL_AudioStreamPut(converter, samples + at * channels, static_cast<int>(n * channels * 2));
        at += n;
        drain();
    }
    const std::size_t expected = static_cast<std::size_t>(frames * kMixRate / rate) * 2;
    const std::vector<std::int16_t> silence(static_cast<std::size_t>(kPaddingFrames * channels), 0);
    for (int i = 0; i < 8 && out.size() < expected; ++i) {
        SDL_AudioStreamPut(converter, silence.data(), static_cast<int>(silence.size() * 2));
        drain();
    }
    out.resize(expected, 0);
    return true;
}

int AddSound(Sound sound) {
    std::lock_guard lock(g_mix);
    return g_sounds.Add(std::move(sound));
}

// The sound libraries print lines of their own on standard error when no
// device answers; the kit says it once in its own words instead. Standard
// error is set aside only while the device is being opened.
class QuietStandardError {
public:
    QuietStandardError() { SetStandardErrorAside(true); }
    ~QuietStandardError() { SetStandardErrorAside(false); }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
};

void OpenDevice() {
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // About 43 ms: a click's sound comes that much after it, and the
    // audio thread wakes half as often as with 1024 while the game rests.
    want.samples = 2048;
    want.callback = AudioCallback;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID device = 0;
    auto open = [&] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device != 0) return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    };
    bool opened = false;
    {
        QuietStandardError quiet;
        opened = open();
    }
    if (!opened) {
        // No sound device: the dummy driver keeps time so the game runs on.
        const std::string why = SDL_GetError();
        LogToStderr("kit: no sound device (" + (why.empty() ? std::string("none answered") : why) +
                    "); the game runs without sound");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (!open()) {
            LogToStderr(std::string("kit: the silent sound device failed too: ") + SDL_GetError());
            std::lock_guard lock(g_mix);
            g_noDevice = true;
            while (!g_activeSounds.empty()) Deactivate(g_activeSounds.back());
            while (!g_activeRings.empty()) DeactivateRing(g_activeRings.back());
            for (Fade& f : g_fades) f.done = f.total;
            return;
        }
    }
    g_workerStop = false;
    g_worker = std::thread(WorkerLoop);
    g_device = device;
    SDL_PauseAudioDevice(device, 0);
}

}  // namespace

void RiseMixFromSilence(int milliseconds) {
    std::lock_guard lock(g_mix);
    g_riseDone = 0;
    g_riseTotal = std::max(milliseconds, 0) * std::int64_t{kMixRate} / 1000;
}

int InitSoundDevice() {
    if (g_ready) return 0;
    g_riseDone = g_riseTotal = 0;
    if (IsHeadless()) {
        g_ready = true;
        g_clockSeen = false;
        return 0;
    }
    g_noDevice = false;
    // A process ended by exit() (a library giving up inside a call) stops
    // the audio threads first: they use the state its destructors free.
    static const bool stopsAtExit = std::atexit(EndSoundDevice) == 0;
    (void)stopsAtExit;
    g_opener = std::thread(OpenDevice);
    g_ready = true;
    return 0;
}

void EndSoundDevice() {
    if (g_opener.joinable()) g_opener.join();
    if (g_device != 0) {
        SDL_CloseAudioDevice(g_device);
        g_device = 0;
        {
            std::lock_guard lock(g_workerLock);
            g_workerStop = true;
        }
        g_workerWake.notify_all();
        if (g_worker.joinable()) g_worker.join();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    DeleteAllSoundHandles();
    g_ready = false;
    g_clockSeen = false;
    g_timeScale = 1.0;
}

bool IsSoundDeviceReady() { return g_ready; }

int CreateSoundFromFile(std::string_view path, int bufferCount) {
    std::string error;
    std::unique_ptr<SoundDecoder> decoder = OpenSoundDecoder(path, error);
    if (!decoder) {
        if (error != "no such file") Report(path, error);
        return -1;
    }
    Sound sound;
    sound.sourceRate = decoder->rate;
    sound.tagLoopStart = decoder->loopStart;
    sound.tagLoopLength = decoder->loopLength;
    const bool stretched = g_timeScale != 1.0;
    const bool longFile = decoder->frames < 0 || decoder->frames > kStreamAboveSeconds * decoder->rate;
    if (longFile && !stretched) {
        auto stream = std::make_shared<Stream>();
        stream->path = std::string(path);
        stream->converter = NewConverter(decoder->rate, decoder->channels);
        if (!stream->converter) {
            Report(path, "unsupported channel layout");
            return -1;
        }
        sound.frames = decoder->frames < 0 ? -1 : decoder->frames * kMixRate / decoder->rate;
        stream->decoder = std::move(decoder);
        sound.stream = stream;
        {
            std::lock_guard lock(g_streams);
            g_streamList.push_back(std::move(stream));
        }
        {
            std::lock_guard lock(g_workerLock);
            g_streamAdded = true;
        }
        g_workerWake.notify_all();
        return AddSound(std::move(sound));
    }
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> chunk(static_cast<std::size_t>(kDecodeChunkFrames) * static_cast<std::size_t>(decoder->channels));
    for (;;) {
        const long got = decoder->Read(chunk.data(), kDecodeChunkFrames);
        if (got < 0) {
            Report(path, "damaged data; the rest is silent");
            break;
        }
        if (got == 0) {
            if (decoder->damaged) Report(path, "damaged data passed over");
            break;
        }
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * decoder->channels);
    }
    std::int64_t frames = static_cast<std::int64_t>(samples.size()) / decoder->channels;
    int channels = decoder->channels;
    if (stretched) {
        std::vector<std::int16_t> out;
        if (StretchPcm(samples, decoder->rate, channels, g_timeScale, out)) {
            samples = std::move(out);
            frames = static_cast<std::int64_t>(samples.size()) / channels;
            // Loop tags count frames of the original timing.
            sound.tagLoopStart = sound.tagLoopStart < 0 ? -1 : static_cast<std::int64_t>(sound.tagLoopStart / g_timeScale);
            sound.tagLoopLength = sound.tagLoopLength < 0 ? -1 : static_cast<std::int64_t>(sound.tagLoopLength / g_timeScale);
        }
    }
    auto pcm = std::make_shared<Pcm>();
    if (!ConvertWhole(samples.data(), frames, decoder->rate, channels, *pcm)) {
        Report(path, "unsupported channel layout");
        return -1;
    }
    sound.frames = static_cast<std::int64_t>(pcm->size() / 2);
    sound.pcm = std::move(pcm);
    return AddSound(std::move(sound));
}

int CreateSoundFromPcm(const std::int16_t* samples, std::int64_t frames, int rate, int channels) {
    if (!samples || frames < 0 || (channels != 1 && channels != 2) || rate < 1000 || rate > 384000) return -1;
    auto pcm = std::make_shared<Pcm>();
    if (!ConvertWhole(samples, frames, rate, channels, *pcm)) return -1;
    Sound sound;
    sound.sourceRate = rate;
    sound.frames = static_cast<std::int64_t>(pcm->size() / 2);
    sound.pcm = std::move(pcm);
    return AddSound(std::move(sound));
}

int DeleteSoundHandle(int handle) { return DeleteSound(handle, 0, 0); }

int FadeOutAndDeleteSoundHandle(int handle, int volume, int milliseconds) {
    CatchUp();
    return DeleteSound(handle, volume, std::int64_t{std::max(milliseconds, 0)} * kMixRate / 1000);
}

void DeleteAllSoundHandles() {
    std::vector<Fade> fades;
    {
        std::lock_guard lock(g_mix);
        g_activeSounds.clear();
        g_activeRings.clear();
        g_sounds.Clear();
        g_rings.Clear();
        fades.swap(g_fades);
    }
    std::lock_guard lock(g_streams);
    g_streamList.clear();
}

int PlaySoundHandle(int handle, int playType, int fromStart) {
    CatchUp();
    std::shared_ptr<Stream> stream;
    std::int64_t loopStart = 0, loopEnd = -1;
    {
        std::lock_guard lock(g_mix);
        Sound* s = g_sounds.Get(handle);
        if (!s) return -1;
        if (g_noDevice) return 0;
        const bool looping = playType == kSoundPlayLoop;
        Deactivate(s);
        if (s->stream && (fromStart || s->looping != looping || s->stream->ended.load())) {
            stream = s->stream;
            s->position = 0;
            if (s->tagLoopStart >= 0) loopStart = s->tagLoopStart;
            if (s->tagLoopStart >= 0 && s->tagLoopLength > 0) loopEnd = s->tagLoopStart + s->tagLoopLength;
            if (s->loopStartMs >= 0) loopStart = s->loopStartMs * s->sourceRate / 1000;
            if (loopEnd > 0 && loopStart >= loopEnd) loopStart = 0;
        }
        s->looping = looping;
        if (fromStart || s->position >= s->frames) s->position = 0;
    }
    if (stream) {
        // The ring is filled before the mixer sees the sound again.
        std::lock_guard lock(g_streams);
        ResetStream(*stream, playType == kSoundPlayLoop, loopStart, loopEnd);
        RefillStream(*stream);
    }
    std::lock_guard lock(g_mix);
    Sound* s = g_sounds.Get(handle);
    if (!s) return -1;
    if (s->pcm) LoopRange(*s, s->loopFrom, s->loopTo);
    s->playing = true;
    g_activeSounds.push_back(s);
    return 0;
}

int StopSoundHandle(int handle) {
    CatchUp();
    std::lock_guard lock(g_mix);
    Sound* s = g_sounds.Get(handle);
    if (!s) return -1;
    Deactivate(s);
    return 0;
}

int IsSoundHandlePlaying(int handle) {
    CatchUp();
    std::lock_guard lock(g_mix);
    Sound* s = g_sounds.Get(handle);
    if (!s) return -1;
    return s->playing ? 1 : 0;
}

int SetSoundHandleVolume(int handle, int volume) {
    std::lock_guard lock(g_mix);
    Sound* s = g_sounds.Get(handle);
    if (!s) return -1;
    s->gain = VolumeGain(volume);
    return 0;
}

int SetSoundHandleLoopStart(int handle, int milliseconds) {
    std::lock_guard lock(g_mix);
    Sound* s = g_sounds.Get(handle);
    if (!s) return -1;
    s->loopStartMs = std::max(milliseconds, 0);
    if (s->pcm) LoopRange(*s, s->loopFrom, s->loopTo);
    return 0;
}

int SetLoadSoundTimeScale(double scale) {
    if (!(scale > 0.05 && scale < 20.0)) return -1;
    g_timeScale = scale;
    return 0;
}

std::int64_t GetSoundHandleFrames(int handle) {
    std::lock_guard lock(g_mix);
    Sound* s = g_sounds.Get(handle);
    return s ? s->frames : -1;
}

int CreatePcmRingBuffer(int rate, int channels, int bytes) {
    // Music may be written at any rate down to one sample a second.
    if ((channels != 1 && channels != 2) || rate < 1 || rate > 384000) return -1;
    const int frameBytes = channels * 2;
    if (bytes < frameBytes || bytes > (64 << 20) || bytes % frameBytes != 0) return -1;
    Ring ring;
    ring.rate = rate;
    ring.channels = channels;
    ring.bytes.assign(static_cast<std::size_t>(bytes), 0);
    ring.frameCount = bytes / frameBytes;
    ring.converter = NewConverter(rate, channels);
    if (!ring.converter) return -1;
    std::lock_guard lock(g_mix);
    return g_rings.Add(std::move(ring));
}

int DeletePcmRingBuffer(int handle) {
    std::lock_guard lock(g_mix);
    Ring* r = g_rings.Get(handle);
    if (!r) return -1;
    DeactivateRing(r);
    g_rings.Remove(handle);
    return 0;
}

int PlayPcmRingBuffer(int handle, int looping) {
    CatchUp();
    std::lock_guard lock(g_mix);
    Ring* r = g_rings.Get(handle);
    if (!r) return -1;
    if (g_noDevice) return 0;
    r->looping = looping != 0;
    r->endReached = false;
    if (!r->playing) {
        r->playing = true;
        g_activeRings.push_back(r);
    }
    return 0;
}

int StopPcmRingBuffer(int handle) {
    CatchUp();
    std::lock_guard lock(g_mix);
    Ring* r = g_rings.Get(handle);
    if (!r) return -1;
    DeactivateRing(r);
    return 0;
}

int GetPcmRingBufferStatus(int handle) {
    CatchUp();
    std::lock_guard lock(g_mix);
    Ring* r = g_rings.Get(handle);
    if (!r) return -1;
    return r->playing ? 1 : 0;
}

int GetPcmRingBufferPosition(int handle) {
    CatchUp();
    std::lock_guard lock(g_mix);
    Ring* r = g_rings.Get(handle);
    if (!r) return -1;
    return static_cast<int>(r->position * r->channels * 2);
}

int SetPcmRingBufferPosition(int handle, int byteOffset) {
    std::lock_guard lock(g_mix);
    Ring* r = g_rings.Get(handle);
    if (!r || byteOffset < 0) return -1;
    const std::int64_t frame = byteOffset / (r->channels * 2);
    if (frame >= r->frameCount) return -1;
    r->position = frame;
    r->endReached = false;
    r->framesIn = r->framesOut = 0;
    SDL_AudioStreamClear(r->converter.get());
    return 0;
}

int WritePcmRingBuffer(int handle, int byteOffset, const void* bytes, int count) {
    std::lock_guard lock(g_mix);
    Ring* r = g_rings.Get(handle);
    if (!r || !bytes || count < 0 || byteOffset < 0) return -1;
    const std::size_t size = r->bytes.size();
    const auto* src = static_cast<const std::uint8_t*>(bytes);
    std::size_t at = static_cast<std::size_t>(byteOffset) % size;
    std::size_t left = std::min(static_cast<std::size_t>(count), size);
    while (left > 0) {
        const std::size_t n = std::min(left, size - at);
        std::memcpy(r->bytes.data() + at, src, n);
        src += n;
        left -= n;
        at = (at + n) % size;
    }
    return 0;
}

int ReadPcmRingBuffer(int handle, int byteOffset, void* bytes, int count) {
    std::lock_guard lock(g_mix);
    Ring* r = g_rings.Get(handle);
    if (!r || !bytes || count < 0 || byteOffset < 0) return -1;
    const std::size_t size = r->bytes.size();
    auto* dst = static_cast<std::uint8_t*>(bytes);
    std::size_t at = static_cast<std::size_t>(byteOffset) % size;
    std::size_t left = std::min(static_cast<std::size_t>(count), size);
    while (left > 0) {
        const std::size_t n = std::min(left, size - at);
        std::memcpy(dst, r->bytes.data() + at, n);
        dst += n;
        left -= n;
        at = (at + n) % size;
    }
    return 0;
}

int SetPcmRingBufferVolume(int handle, int hundredthsOfDecibel) {
    std::lock_guard lock(g_mix);
    Ring* r = g_rings.Get(handle);
    if (!r) return -1;
    r->gain = DecibelGain(hundredthsOfDecibel);
    return 0;
}

std::vector<std::int16_t> HeadlessMixAudio(int frames) {
    if (g_device != 0 || frames <= 0) return {};
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    MixHeadless(out.data(), frames);
    return out;
}

}  // namespace kit
