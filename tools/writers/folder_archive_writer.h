// Writes folder archives (the format kit/folder_archive.h reads): nested
// folders, stored or LZ-compressed members, versions 0 to 6. Used by the
// pack-folder command of tsuzuri-build, by the tests and by the demo build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tsuzuri::writers {

enum class FolderArchiveCompression {
    Store,        // always as it is
    Compress,     // always compressed (versions 2 and above)
    WhenSmaller,  // compressed when that makes it smaller
};

struct FolderArchiveItem {
    std::string path;  // inside the archive, Shift-JIS, "\" or "/" between folders
    std::vector<std::uint8_t> data;
    bool isFolder = false;  // an empty folder; folders on the way to a file are made anyway
    FolderArchiveCompression compression = FolderArchiveCompression::WhenSmaller;
    std::uint64_t creationTime = 0;  // Windows FILETIME, 100 ns since 1601
    std::uint64_t accessTime = 0;
    std::uint64_t writeTime = 0;
};

struct FolderArchiveWriteOptions {
    int version = 6;
    std::uint32_t codePage = 932;  // versions 0 to 3 take only 932
    std::string keyText;           // empty: the default key
    bool secondKey = false;        // scramble with the second key instead
};

// Builds a whole archive image. false, with a reason in error, for a version
// out of range, a name that repeats (letter case aside), a name that does not
// convert into the code page, or a size too large for 32-bit tables.
bool BuildFolderArchive(const std::vector<FolderArchiveItem>& items, const FolderArchiveWriteOptions& options,
                        std::vector<std::uint8_t>& out, std::string* error = nullptr);

// Packs a host folder (every file and folder below it, sorted by name) into
// an archive file at archivePath (host paths).
bool PackFolderIntoArchive(const std::string& folder, const std::string& archivePath,
                           const FolderArchiveWriteOptions& options, FolderArchiveCompression compression,
                           std::string* error = nullptr);

// The LZ stream of a member: 9-byte header (size, stream size, escape byte)
// and the codes.
std::vector<std::uint8_t> EncodeFolderArchiveLz(const std::uint8_t* data, std::size_t size);

// Windows FILETIME of a time in seconds since the epoch.
std::uint64_t FileTimeFromUnixSeconds(std::int64_t seconds);

}  // namespace tsuzuri::writers
