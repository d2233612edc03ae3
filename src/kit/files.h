// File services: engine paths (Shift-JIS, "\" or "/") resolved on the host
// file system without regard to letter case, raw files with handles, and the
// atomic replace-write for files the player would miss.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Turns an engine path into a host path (UTF-8, "/"), resolving each existing
// component without regard to ASCII letter case (an exact match wins).
// Components that do not exist are kept as written. Relative paths stay
// relative to the current folder. An empty result means the path could not be
// converted (invalid Shift-JIS).
std::string ToHostPath(std::string_view enginePath);

// Raw files. Handles are ints from a slot table (index plus generation), -1 is
// none; a stale handle makes a call fail with -1.
enum class FileMode { Read, Write, Append };
int OpenRawFile(std::string_view enginePath, FileMode mode = FileMode::Read);
int CloseRawFile(int handle);
// Reads up to size bytes; returns the count read (0 at the end) or -1.
std::int64_t ReadRawFile(int handle, void* buffer, std::int64_t size);
// Reads at an absolute position without moving the file position, so several
// readers can share one descriptor.
std::int64_t ReadRawFileAt(int handle, std::int64_t offset, void* buffer, std::int64_t size);
std::int64_t WriteRawFile(int handle, const void* data, std::int64_t size);
// origin 0 start, 1 current, 2 end; 0 when done, -1 when it failed.
int SeekRawFile(int handle, std::int64_t offset, int origin);
std::int64_t TellRawFile(int handle);
std::int64_t GetRawFileSize(int handle);
bool IsRawFileEof(int handle);
int CloseAllRawFiles();

// Whole-file helpers.
bool ReadWholeFile(std::string_view enginePath, std::vector<std::uint8_t>& out);
// Writes through a temporary file in the same folder, flushed and renamed
// over the old file; on any failure the old file is left as it was. What an
// earlier write of the same file left when its process was stopped goes
// first (see RemoveAtomicWriteLeftovers; a host path's by its exact
// spelling only).
bool WriteFileAtomic(std::string_view enginePath, const void* data, std::size_t size);
inline bool WriteFileAtomic(std::string_view enginePath, const std::vector<std::uint8_t>& data) {
    return WriteFileAtomic(enginePath, data.data(), data.size());
}
// The same from several blocks one after another, so a large file needs no
// joined copy.
struct FilePart {
    const void* data = nullptr;
    std::size_t size = 0;
};
bool WriteFileAtomic(std::string_view enginePath, std::initializer_list<FilePart> parts);
// The same for a host path (UTF-8, "/"), which needs no Shift-JIS form.
bool WriteHostFileAtomic(const std::string& hostPath, const void* data, std::size_t size);
bool WriteHostFileAtomic(const std::string& hostPath, std::initializer_list<FilePart> parts);
// A write that a stop request abandons (looked at between slices of a
// megabyte and before the flush): the temporary file is removed, the old
// file stays as it was, and the result is false.
bool WriteFileAtomic(std::string_view enginePath, std::initializer_list<FilePart> parts, std::stop_token stop);
bool WriteHostFileAtomic(const std::string& hostPath, std::initializer_list<FilePart> parts, std::stop_token stop);

// A process stopped during an atomic write leaves its temporary file,
// "<name>.tmp-" and six letters or digits, beside the file. This removes
// those of the folder whose <name> is the whole name of one of the files
// given (ASCII letters in either case, as engine paths resolve): a player's
// file that merely begins like one, such as "<name>.bak.tmp-abc123", is
// never touched. A temporary file that a write still holds (in this process
// or another running copy) is left alone. Returns the count removed. An
// empty folder is the current one.
int RemoveAtomicWriteLeftovers(std::string_view engineFolder, std::initializer_list<std::string_view> fileNames);
// The same for a family of numbered files: ownFile says whether a name
// (Shift-JIS, the part before ".tmp-") is one the engine writes there.
int RemoveAtomicWriteLeftovers(std::string_view engineFolder, bool (*ownFile)(std::string_view name));
// The leftovers of the one file, in its own folder: for a file whose name
// a caller chose, before it is written again.
int RemoveAtomicWriteLeftoversOf(std::string_view enginePath);
// The same for a host folder and UTF-8 names, spelt exactly: a host path
// is opened as spelt, so a name in other letter case is another file.
int RemoveHostAtomicWriteLeftovers(const std::string& hostFolder, std::initializer_list<std::string_view> fileNames);

// A whole file mapped into memory copy-on-write: a page is read from the
// file only when first touched, and writes stay in this process. base is
// null when there is no mapping.
struct FileMapping {
    void* base = nullptr;
    std::size_t size = 0;
};
// False (and no mapping) when the file cannot be opened or is empty.
bool MapFile(std::string_view enginePath, FileMapping& out);
// size bytes of zeroes, writable, that the system hands out page by page as
// they are first touched: a large block that starts blank costs nothing
// until it is used. Released by UnmapFile; false (and no mapping) when the
// system has no room.
bool MapZeroedMemory(std::size_t size, FileMapping& out);
void UnmapFile(FileMapping& mapping);

bool FileExists(std::string_view enginePath);
bool FolderExists(std::string_view enginePath);
// -1 when the file does not exist.
std::int64_t GetFileSizeByPath(std::string_view enginePath);
// Last write time in seconds since the epoch; -1 when the file does not exist.
std::int64_t GetFileTime(std::string_view enginePath);
bool CreateFolder(std::string_view enginePath);  // true also when it exists
// A file can be made in the folder (a read-only folder, or one of another
// user, says no). The test makes and removes ".write-test-" and six letters
// or digits there; one that a stop in between left is removed first.
bool FolderWritable(std::string_view enginePath);
bool DeleteFileByPath(std::string_view enginePath);
// Renames a file, replacing a file of the target name (in one step on one
// file system); false leaves both names as they were.
bool RenameFile(std::string_view fromPath, std::string_view toPath);
bool CopyFileByPath(std::string_view fromPath, std::string_view toPath);  // atomic at the target

// Names (Shift-JIS) of the entries of a folder, without "." and "..".
std::vector<std::string> ListFolder(std::string_view enginePath);

// The process's current folder, as an engine path (Shift-JIS, "/").
std::string GetCurrentFolderPath();
bool SetCurrentFolderPath(std::string_view enginePath);

// Test hook: the next atomic write of the calling thread fails after writing
// this many bytes of the temporary file (as a full disk would), -1 to switch
// off; skipWrites atomic writes pass first.
void SetAtomicWriteFailureForTest(std::int64_t afterBytes, int skipWrites = 0);
// Test hook: FolderWritable says no for this folder, as it would for a
// read-only one to a user without the rights (tests may run as the
// superuser, whom permissions do not stop); "" switches it off.
void SetFolderUnwritableForTest(std::string_view enginePath);
// Test hook: the process kills itself (SIGKILL) when the calling thread has
// made this many steps of file changes, so a test can stop it at a moment it can name
// again: an atomic write's temporary file made, each part written, the
// moment before its rename and after it; a rename; a deletion. 0 switches
// it off.
void SetKillAtFileStepForTest(std::int64_t step);
// Test hook: the same steps, but the process stops (SIGSTOP) instead, so
// that a test can act beside a write held half-way and let it go on
// (SIGCONT). 0 switches it off.
void SetPauseAtFileStepForTest(std::int64_t step);

}  // namespace kit
