// The archive file layer: installed into the kit's file-layer hooks, it serves
// any path through a folder from the folder archive of the same name (the
// folder's name plus "." and the archive extension), when that archive holds
// the file, and every other path from the plain file. So "tn_pg.trn" beside
// the data folder serves "tn_pg\NAME.png", while a file only the plain folder
// "tn_pg" has still comes from there.
//
// Archives are looked for only in folders below the data folder (the current
// folder, against which the engine's relative paths are taken). Opening and
// closing take the layer's one lock; reads of one open file are made by one
// thread at a time and take none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/file_layer.h"

namespace kit {

// Open-file and archive tables.
constexpr int kOpenFileSlots = 32768;
constexpr int kOpenArchiveSlots = 4096;
// A file handle is its slot with the top four bits of the low word set; the
// generation above the low word keeps a closed handle from reaching a later
// file in the same slot.
constexpr std::int64_t kArchiveFileHandleTag = 0xF0000000;

// Sets the archive extension (Shift-JIS, fewer than 64 characters); an empty
// or longer text clears it, and archive names then take "KTA".
void SetFolderArchiveExtension(std::string_view extension);
std::string GetFolderArchiveExtension();

// Starts the layer and installs its hooks: 0, or -1 when already started.
int InitFolderArchives();
// Closes the archives no open file uses and puts the plain hooks back: 0, or
// -1 when not started.
int EndFolderArchives();
bool FolderArchivesStarted();

// The hooks (also reachable through kit/file_layer.h once installed).
std::int64_t OpenArchivedFile(std::string_view path);
int CloseArchivedFile(std::int64_t handle);
std::int64_t TellArchivedFile(std::int64_t handle);
int SeekArchivedFile(std::int64_t handle, std::int64_t offset, int origin);
std::int64_t ReadArchivedFile(void* buffer, std::int64_t elementSize, std::int64_t count, std::int64_t handle);
int IsArchivedFileEof(std::int64_t handle);
int PollArchivedFile(std::int64_t handle);
std::int64_t FindFirstArchivedFile(std::string_view pattern, FileLayerEntry& entry);
int FindNextArchivedFile(std::int64_t listing, FileLayerEntry& entry);
int FindCloseArchivedFile(std::int64_t listing);

// The absolute form of an engine path: '/' between components, "." and ".."
// resolved, relative paths taken against the current folder. Letter case is
// kept (names are matched without regard to it). When the current folder has
// no Shift-JIS form, a relative path stays relative to it (leading ".." kept).
std::string BuildFullArchivePath(std::string_view path);

// Finds the archive that holds a path: 0 with the archive's number (one
// reference taken, give it back with ReleaseFolderArchive) and the path
// inside it (Shift-JIS), or -1 when the path lies in no archive.
int FindFolderArchiveForPath(std::string_view path, int& archive, std::string& innerPath);
// Opens an archive or takes one more reference on it when it is open
// already; hint is the number it probably has. The archive number, or -1.
int OpenCachedFolderArchive(std::string_view fullArchivePath, int hint);
int ReleaseFolderArchive(int archive);
void CloseUnusedFolderArchives();

// The folder prefix and archive number of the last path found in an archive.
struct LastArchiveFolder {
    std::string prefix;
    int archive = -1;
};
LastArchiveFolder GetLastArchiveFolder();

// Matches a name against a pattern of '?' (one character) and '*' (any run),
// by Shift-JIS character; the caller upper-cases both.
bool MatchArchiveWildcard(std::string_view name, std::string_view pattern);

// Counts for tests and diagnostics.
int CountOpenArchivedFiles();
int CountOpenFolderArchives();
// Test hook: lowers the open-file and open-archive limits (0 or less: the
// table sizes).
void SetFolderArchiveLimitsForTest(int openFiles, int openArchives);

}  // namespace kit
