// Arbitrary bytes as an archive file: header and index are read for every
// entry layout, and names are looked up, without reading outside the data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/data_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tsuzuri::DataArchiveHeader header;
    if (!tsuzuri::ParseDataArchiveHeader(data, size, header)) return 0;
    for (auto layout : {tsuzuri::DataArchiveLayout::Script, tsuzuri::DataArchiveLayout::Picture,
                        tsuzuri::DataArchiveLayout::Append}) {
        tsuzuri::DataArchiveIndex index;
        std::string error;
        if (!tsuzuri::BuildDataArchiveIndex(header, data + 16, size - 16, static_cast<std::int64_t>(size), layout,
                                            index, error))
            continue;
        for (int j = 0; j < index.count; ++j) {
            // Every member the index accepts lies inside the file.
            const std::size_t end = std::size_t(index.offsets[j]) + std::size_t(index.sizes[j]);
            if (end > size) __builtin_trap();
            if (tsuzuri::FindArchiveEntry(index, index.names[j]) > j) __builtin_trap();
        }
    }
    return 0;
}
