// Feeds arbitrary bytes to the JPEG decoder.
#include "decode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kMagic[] = {0xFF, 0xD8, 0xFF};
    return FuzzPictureDecoder(data, size, kMagic, kit::DecodeJpeg);
}
