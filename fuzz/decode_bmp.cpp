// Feeds arbitrary bytes to the BMP decoder.
#include "decode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kMagic[] = {'B', 'M'};
    return FuzzPictureDecoder(data, size, kMagic, kit::DecodeBmp);
}
