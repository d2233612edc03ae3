// Feeds arbitrary bytes to the TIFF decoder.
#include "decode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kMagic[] = {'I', 'I', 42, 0};
    return FuzzPictureDecoder(data, size, kMagic, kit::DecodeTiff);
}
