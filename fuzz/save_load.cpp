// Bytes as a save file loaded into the running demo game through the
// player's load: the file is checked, the scene made again from it (names,
// stored words, backlog, music, the message and its glyphs), two frames are
// drawn from what it left, and the save screen's thumbnail is read from it.
// A damaged file must be refused or loaded within every table; the base of
// a short input is a save the demo wrote at its second stop.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "started_demo.h"
#include "screens/save_files.h"

namespace {

const std::vector<std::uint8_t>& BaseSave() {
    static const std::vector<std::uint8_t> base =
        started_demo::FileTheGameWrites([] { tsuzuri::WriteSaveFile(1); }, tsuzuri::SaveFilePath(1));
    return base;
}

}  // namespace

// The demo starts before libFuzzer's timer does: its start is no input's.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    BaseSave();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tsuzuri;
    const std::vector<std::uint8_t>& base = BaseSave();
    started_demo::WriteEngineFile(SaveFilePath(1), started_demo::FileFromInput(data, size, base));
    LoadSaveFile(1);
    started_demo::RunFrames(2);
    std::vector<std::uint32_t> preview;
    LoadSaveSlotPreview(1, preview);
    if (preview.size() != static_cast<std::size_t>(SaveThumbnailWidth()) * SaveThumbnailHeight()) __builtin_trap();
    return 0;
}
