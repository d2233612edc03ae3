// Bytes as the system data file ("save00.sav") read by the running demo
// game, its CRC made right after the mutation (anyone can recompute it), so
// the stored flags, settings and persistent bytes are taken in as the game
// takes its own; then the settings are put to use: the reveal speed, a
// system sound, three frames of the scene. Settings from
// the file must stay within what the game can use. The base of a short
// input is the file the demo wrote at its second stop.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "started_demo.h"
#include "presentation/sound_channels.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "script/crc32.h"

namespace {

const std::vector<std::uint8_t>& BaseSystemData() {
    static const std::vector<std::uint8_t> base =
        started_demo::FileTheGameWrites([] { tsuzuri::WriteSystemData(); }, tsuzuri::SaveFilePath(0));
    return base;
}

}  // namespace

// The demo starts before libFuzzer's timer does: its start is no input's.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    BaseSystemData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tsuzuri;
    const std::vector<std::uint8_t>& base = BaseSystemData();
    std::vector<std::uint8_t> file = started_demo::FileFromInput(data, size, base);
    file.resize(kSystemDataSize, 0);
    const std::uint32_t crc = UpdateCrc32(file.data(), kSystemDataCrcOffset, 0);
    for (int i = 0; i < 4; ++i) file[kSystemDataCrcOffset + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    started_demo::WriteEngineFile(SaveFilePath(0), file);
    LoadSaveFile(0);
    UpdateRevealSpeed();
    PlaySystemSe(1);
    started_demo::RunFrames(3);
    return 0;
}
