// Fuzzes the LZ decoder of folder archive members with whole streams.
#include <cstdint>
#include <vector>

#include "kit/folder_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int64_t declared = kit::DecodeFolderArchiveLz(data, size, nullptr, 0);
    if (declared < 0) return 0;
    // Larger outputs teach nothing new and only slow the search down.
    std::size_t outputSize = declared > (1 << 20) ? (1 << 20) : static_cast<std::size_t>(declared);
    std::vector<std::uint8_t> out(outputSize + kit::kFolderArchiveLzSlack);
    // With room past the end (the word-wide paths) and without (the exact ones).
    kit::DecodeFolderArchiveLz(data, size, out.data(), out.size());
    kit::DecodeFolderArchiveLz(data, size, out.data(), outputSize);
    return 0;
}
