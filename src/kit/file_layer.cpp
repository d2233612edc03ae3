/*
 * Routes every file open, read, seek and folder listing through a replaceable table of function
 * pointers, which starts out as plain-file hooks over the raw file functions. The plain hooks
 * shift raw handles up by one so that 0 can mean failure. Each plain listing lives in a locked
 * global map keyed by an increasing id and holds the folder's names plus an upper-cased pattern
 * that NextPlainEntry walks. The FileLayer functions call whichever table is current.
 * FileLayerList needs findFirst before findNext and calls findClose only when findFirst returned a
 * listing.
 */
#include "kit/file_layer.h"

#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>

#include "kit/archive_file_layer.h"
#include "kit/files.h"
#include "kit/sjis.h"

namespace kit {

namespace {

// Plain-file hooks: raw file handles shifted by one so that 0 means failure.
std::int64_t PlainOpen(std::string_view path) {
    int h = OpenRawFile(path, FileMode::Read);
    // Raw handle 0 becomes 1 and a raw failure (-1) becomes 0, so every plain hook subtracts one
    // before calling the raw function.
    return h < 0 ? 0 : std::int64_t{h} + 1;
}
int PlainClose(std::int64_t h) { return CloseRawFile(static_cast<int>(h - 1)); }
std::int64_t PlainTell(std::int64_t h) { return TellRawFile(static_cast<int>(h - 1)); }
int PlainSeek(std::int64_t h, std::int64_t offset, int origin) {
    return SeekRawFile(static_cast<int>(h - 1), offset, origin);
}
std::int64_t PlainRead(void* buffer, std::int64_t elementSize, std::int64_t count, std::int64_t h) {
    // Rejects a byte total that would overflow int64, so elementSize * count below is always
    // representable.
    if (elementSize <= 0 || count < 0 || count > INT64_MAX / elementSize) return -1;
    std::int64_t n = ReadRawFile(static_cast<int>(h - 1), buffer, elementSize * count);
    // Counts whole elements only: 10 bytes read with elementSize 4 gives 2.
    return n < 0 ? -1 : n / elementSize;
}
int PlainEof(std::int64_t h) { return IsRawFileEof(static_cast<int>(h - 1)) ? -1 : 0; }
// Never reports busy (0), because a handle whose position can be told counts as idle.
int PlainPoll(std::int64_t h) { return TellRawFile(static_cast<int>(h - 1)) < 0 ? -1 : 1; }

struct PlainListing {
    std::string folder;
    std::vector<std::string> names;
    std::string pattern;  // upper-cased Shift-JIS
    // Index into names of the next name to test, so FindNext resumes where the last match left
    // off.
    std::size_t next = 0;
};
std::mutex g_listLock;
std::map<std::int64_t, std::unique_ptr<PlainListing>> g_listings;
std::int64_t g_nextListing = 1;

bool NextPlainEntry(PlainListing& l, FileLayerEntry& entry) {
    while (l.next < l.names.size()) {
        const std::string& name = l.names[l.next++];
        // Both sides are upper-cased Shift-JIS, so matching ignores single-byte letter case; names
        // that fail are skipped.
        if (!MatchArchiveWildcard(UpperSjis(name), l.pattern)) continue;
        std::string path = l.folder.empty() ? name : l.folder + "/" + name;
        std::string host = ToHostPath(path);
        struct stat st {};
        entry = {};
        entry.name = name;
        // If stat fails, the entry still comes back with only its name set and zero size and
        // times.
        if (::stat(host.c_str(), &st) == 0) {
            entry.isFolder = S_ISDIR(st.st_mode);
            entry.size = entry.isFolder ? 0 : st.st_size;
            entry.writeTime = st.st_mtime;
            entry.creationTime = st.st_ctime;
        }
        return true;
    }
    return false;
}

std::int64_t PlainFindFirst(std::string_view pattern, FileLayerEntry& entry) {
    // ':' also splits, so "DATA\*.PNG" gives folder "DATA" and pattern "*.PNG", and a pattern with
    // no separator lists ".".
    std::size_t cut = FindLastSjisCharOf(pattern, "\\/:");
    auto l = std::make_unique<PlainListing>();
    if (cut != std::string_view::npos) {
        l->folder = std::string(pattern.substr(0, cut));
        l->pattern = UpperSjis(pattern.substr(cut + 1));
    } else {
        l->pattern = UpperSjis(pattern);
    }
    l->names = ListFolder(l->folder.empty() ? "." : l->folder);
    // With no first match the listing is freed unregistered, so the caller has nothing to close.
    if (!NextPlainEntry(*l, entry)) return -1;
    std::lock_guard lock(g_listLock);
    std::int64_t id = g_nextListing++;
    g_listings[id] = std::move(l);
    return id;
}

int PlainFindNext(std::int64_t listing, FileLayerEntry& entry) {
    std::lock_guard lock(g_listLock);
    auto it = g_listings.find(listing);
    if (it == g_listings.end()) return -1;
    // The listing is walked under the lock, so a concurrent FindClose cannot erase it mid-walk.
    return NextPlainEntry(*it->second, entry) ? 0 : -1;
}

int PlainFindClose(std::int64_t listing) {
    std::lock_guard lock(g_listLock);
    g_listings.erase(listing);
    return 0;
}

const FileLayerHooks kPlainHooks{PlainOpen, PlainClose, PlainTell,      PlainSeek,     PlainRead,
                                 PlainEof,  PlainPoll,  PlainFindFirst, PlainFindNext, PlainFindClose};

FileLayerHooks g_hooks = kPlainHooks;

}  // namespace

void SetFileLayerHooks(const FileLayerHooks& hooks) { g_hooks = hooks; }
void ResetFileLayerHooks() { g_hooks = kPlainHooks; }
const FileLayerHooks& GetFileLayerHooks() { return g_hooks; }
const FileLayerHooks& PlainFileHooks() { return kPlainHooks; }

std::int64_t FileLayerOpen(std::string_view path) { return g_hooks.open(path); }
int FileLayerClose(std::int64_t handle) { return g_hooks.close(handle); }
std::int64_t FileLayerRead(std::int64_t handle, void* buffer, std::int64_t size) {
    // An element size of 1 makes the element count returned equal to the byte count.
    return g_hooks.read(buffer, 1, size, handle);
}
int FileLayerSeek(std::int64_t handle, std::int64_t offset, int origin) { return g_hooks.seek(handle, offset, origin); }
std::int64_t FileLayerTell(std::int64_t handle) { return g_hooks.tell(handle); }
bool FileLayerEof(std::int64_t handle) { return g_hooks.eof(handle) != 0; }

std::int64_t FileLayerSize(std::int64_t handle) {
    std::int64_t here = g_hooks.tell(handle);
    // At position 100 in a 500-byte file, this seeks to the end, tells 500, then seeks back to
    // 100, leaving the caller's position unchanged.
    if (here < 0 || g_hooks.seek(handle, 0, 2) != 0) return -1;
    std::int64_t size = g_hooks.tell(handle);
    if (g_hooks.seek(handle, here, 0) != 0) return -1;
    return size;
}

bool FileLayerReadAll(std::string_view path, std::vector<std::uint8_t>& out, std::int64_t maxSize) {
    out.clear();
    std::int64_t h = FileLayerOpen(path);
    if (h == 0) return false;
    std::int64_t size = FileLayerSize(h);
    bool ok = size >= 0 && size <= maxSize;
    if (ok) {
        out.resize(static_cast<std::size_t>(size));
        // A zero-size file skips the read, which otherwise would be handed an empty vector's data
        // pointer.
        ok = size == 0 || FileLayerRead(h, out.data(), size) == size;
    }
    FileLayerClose(h);
    if (!ok) out.clear();
    return ok;
}

bool FileLayerExists(std::string_view path) {
    std::int64_t h = FileLayerOpen(path);
    if (h == 0) return false;
    FileLayerClose(h);
    return true;
}

std::vector<FileLayerEntry> FileLayerList(std::string_view pattern) {
    std::vector<FileLayerEntry> entries;
    FileLayerEntry e;
    std::int64_t l = g_hooks.findFirst(pattern, e);
    if (l == -1) return entries;
    // The entry filled by findFirst is stored before findNext overwrites e.
    do entries.push_back(e);
    while (g_hooks.findNext(l, e) == 0);
    g_hooks.findClose(l);
    return entries;
}

}  // namespace kit
