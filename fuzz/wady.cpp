// Arbitrary bytes as a WADY music member: the header is refused or taken,
// the decoder stays inside its buffers, and the player opens, refills as
// the play cursor moves round the ring, wraps to the loop start and closes.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/sound.h"
#include "kit/system.h"
#include "kit/window.h"
#include "presentation/sound_channels.h"
#include "presentation/wady_music.h"

namespace {

// Kept to the end of the run (never destroyed), so the exit handler can
// remove the file.
const std::string& StreamFile() {
    static const std::string* path = [] {
        setenv("TSUZURI_HEADLESS", "1", 0);
        kit::InitializeKit();
        tsuzuri::InitSoundState();
        auto* p = new std::string(kit::GetTempFolder() + "/fuzz_wady_" + std::to_string(::getpid()) + ".trn");
        std::atexit([] { std::remove(StreamFile().c_str()); });
        return p;
    }();
    return *path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tsuzuri::WadyHeader header;
    if (tsuzuri::ParseWadyHeader(data, size, header)) {
        if (header.channels != 1 && header.channels != 2) __builtin_trap();
        if (header.rate * static_cast<std::uint32_t>(header.channels) > tsuzuri::kWadyMaxSamplesPerSecond) __builtin_trap();
        if (header.loopStart >= header.dataSize) __builtin_trap();
    }
    // The decoder over whatever follows the header.
    const std::size_t body = size > 48 ? size - 48 : 0;
    const int channels = size > 0 && (data[0] & 1) ? 2 : 1;
    const int frames = static_cast<int>(body / static_cast<std::size_t>(channels));
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) + 1);
    std::array<std::int16_t, 2> predictors{};
    tsuzuri::DecodeWadyBlock(data + (size - body), pcm.data(), frames, size > 5 ? data[5] : 1, predictors, channels);

    // The player over the bytes as a file. Half the inputs get a header
    // shaped to pass the checks, so the refills and wraps are reached.
    std::vector<std::uint8_t> file(data, data + size);
    if (size >= 48 && (data[4] & 1) != 0) {
        const std::uint32_t bodySize = static_cast<std::uint32_t>(size - 48);
        const std::uint32_t ch = 1 + (data[6] & 1u);
        const std::uint32_t rate = 1000 + (data[8] | data[9] << 8) % 20000;
        const std::uint32_t dataSize = bodySize - bodySize % ch;
        const std::uint32_t loop = dataSize == 0 ? 0 : (data[24] | data[25] << 8) % dataSize / ch * ch;
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        file[0] = 'W', file[1] = 'A', file[2] = 'D', file[3] = 'Y';
        file[6] = static_cast<std::uint8_t>(ch), file[7] = 0;
        put32(8, rate);
        put32(12, dataSize);
        put32(24, loop);
    }
    const std::string& path = StreamFile();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (!file.empty()) std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    if (tsuzuri::OpenWadyStream(path, 0) == 0) {
        const int ring = tsuzuri::GetBgmStreamBuffer();
        const int block = tsuzuri::GetBgmStreamBlockBytes();
        if (ring >= 0 && block > 0) {
            kit::StopPcmRingBuffer(ring);
            for (int i = 0; i < 16; ++i) {
                kit::SetPcmRingBufferPosition(ring, ((i / 2) % 4) * block);
                tsuzuri::PumpBgmStream();
            }
        }
        tsuzuri::CloseBgmStream();
    }
    return 0;
}
