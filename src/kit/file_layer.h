// The file layer: every loader of the kit (pictures, sounds, movies, fonts)
// opens, reads and lists files through this hook table, so that the archive
// layer can serve any folder from an archive. Until hooks are installed the
// plain files are read. Paths are engine paths (Shift-JIS, "\" or "/").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct FileLayerEntry {
    std::string name;  // Shift-JIS, as stored
    bool isFolder = false;
    std::int64_t size = 0;
    std::int64_t creationTime = 0;  // seconds since the epoch, 0 unknown
    std::int64_t writeTime = 0;
};

// Handles are non-zero on success and 0 on failure, as the archive layer's
// open hook gives them.
struct FileLayerHooks {
    std::int64_t (*open)(std::string_view path) = nullptr;
    int (*close)(std::int64_t handle) = nullptr;                                     // 0, or -1
    std::int64_t (*tell)(std::int64_t handle) = nullptr;                             // position, or -1
    int (*seek)(std::int64_t handle, std::int64_t offset, int origin) = nullptr;     // 0, or -1
    std::int64_t (*read)(void* buffer, std::int64_t elementSize, std::int64_t count,
                         std::int64_t handle) = nullptr;                             // elements, or -1
    int (*eof)(std::int64_t handle) = nullptr;                                       // -1 at the end, else 0
    int (*poll)(std::int64_t handle) = nullptr;                                      // 1 idle, 0 busy, -1 bad
    std::int64_t (*findFirst)(std::string_view pattern, FileLayerEntry& entry) = nullptr;  // listing, or -1
    int (*findNext)(std::int64_t listing, FileLayerEntry& entry) = nullptr;              // 0, or -1 at the end
    int (*findClose)(std::int64_t listing) = nullptr;                                    // 0
};

// Installs a hook table (every member must be set); ResetFileLayerHooks puts
// the plain-file hooks back.
void SetFileLayerHooks(const FileLayerHooks& hooks);
void ResetFileLayerHooks();
const FileLayerHooks& GetFileLayerHooks();
// The plain-file hooks, for a layer that falls back to them.
const FileLayerHooks& PlainFileHooks();

// Convenience over the current hooks.
std::int64_t FileLayerOpen(std::string_view path);
int FileLayerClose(std::int64_t handle);
std::int64_t FileLayerRead(std::int64_t handle, void* buffer, std::int64_t size);
int FileLayerSeek(std::int64_t handle, std::int64_t offset, int origin);
std::int64_t FileLayerTell(std::int64_t handle);
bool FileLayerEof(std::int64_t handle);
// Size by seeking to the end and back; -1 when it cannot be told.
std::int64_t FileLayerSize(std::int64_t handle);
// Reads a whole file through the hooks; refuses files above maxSize.
bool FileLayerReadAll(std::string_view path, std::vector<std::uint8_t>& out,
                      std::int64_t maxSize = std::int64_t{1} << 30);
bool FileLayerExists(std::string_view path);
// Lists the entries matching a wildcard path ("FOLDER\*.PNG").
std::vector<FileLayerEntry> FileLayerList(std::string_view pattern);

}  // namespace kit
