// Arbitrary bytes as a sound file, opened through the file layer and told
// apart by content (Ogg Vorbis, Ogg Opus, MP3, WAV): the decoder opens or
// refuses with a reason, and one that opens reads inside the buffer it is
// given, seeks, and reads again without fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/sound_decode.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    memory_file::Serve(data, size);
    std::string error;
    const std::unique_ptr<kit::SoundDecoder> decoder = kit::OpenSoundDecoder(memory_file::kPath, error);
    if (!decoder) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (decoder->rate < 1000 || decoder->channels < 1 || decoder->channels > 8) __builtin_trap();
    constexpr long kChunk = 2048;
    // One frame more than asked for: a decoder that writes past its request
    // lands there and is caught.
    std::vector<std::int16_t> out(static_cast<std::size_t>((kChunk + 1) * decoder->channels));
    const auto readSome = [&](int chunks) {
        std::int64_t total = 0;
        for (int i = 0; i < chunks; ++i) {
            std::fill(out.begin() + kChunk * decoder->channels, out.end(), std::int16_t{0x5A5A});
            const long got = decoder->Read(out.data(), kChunk);
            if (got > kChunk) __builtin_trap();
            for (auto it = out.begin() + kChunk * decoder->channels; it != out.end(); ++it)
                if (*it != 0x5A5A) __builtin_trap();
            if (got <= 0) break;
            total += got;
        }
        return total;
    };
    const std::int64_t read = readSome(64);
    if (decoder->Seek(read / 2)) readSome(4);
    decoder->Seek(0);
    readSome(2);
    return 0;
}
