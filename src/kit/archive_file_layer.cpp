// The archive file layer: the open-file and archive tables, the folder
// prefix walk, the hooks and folder listings.
#include "kit/archive_file_layer.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "kit/files.h"
#include "kit/folder_archive.h"
#include "kit/handles.h"
#include "kit/sjis.h"

namespace kit {

namespace {

// Used when no extension is set, so the archive standing for the folder "/game/bg" is
// "/game/bg.KTA".
constexpr const char* kDefaultExtension = "KTA";
// Counted in Shift-JIS characters rather than bytes; an empty or longer extension falls back to
// the default.
constexpr std::size_t kMaxExtensionChars = 63;

// One open file behind a handle: either a member read from the archive in slot archive, which
// holds one reference on it, or a plain file descriptor from OpenRawFile.
struct OpenFileRecord {
    bool isMember = false;
    int archive = -1;
    ArchivedMember member;
    int rawFile = -1;
};

// An archive kept open by path; references counts the open files and listings using it, and at
// zero it stays open until CloseUnusedLocked closes it.
struct OpenArchive {
    FolderArchiveContext context;
    int references = 0;
    // The key that OpenCachedFolderArchive compares case-insensitively; cleared for relative paths
    // when the current folder moves, so the archive can no longer be found by path.
    std::string fullPath;
};

// State of one find-first or find-next walk: either a directory inside an archive, with its read
// position, or the plain hooks' own listing id in plain.
struct Listing {
    bool inArchive = false;
    int archive = -1;
    std::uint64_t directory = 0;
    bool belowRoot = false;
    // Indices below the directory's file count are files, the next one is ".", and the one after
    // that is ".." when belowRoot is set.
    std::uint64_t next = 0;
    std::string pattern;  // upper-cased Shift-JIS
    std::int64_t plain = -1;
};

// Everything below is guarded by g_lock, except that the hooks on one open
// file read its slot without it.
std::mutex g_lock;
// Atomic because OpenArchivedFile tests it before it takes g_lock.
std::atomic<bool> g_started{false};
std::string g_extension;
// Slot i of g_files pairs with generation i of g_fileGenerations; closing a file bumps its
// generation, so a stale handle to a reused slot no longer resolves.
std::vector<std::unique_ptr<OpenFileRecord>> g_files(kOpenFileSlots);
std::vector<std::uint32_t> g_fileGenerations(kOpenFileSlots);
// Checked against g_fileLimit before a slot is searched for.
int g_openFiles = 0;
std::vector<std::unique_ptr<OpenArchive>> g_archives(kOpenArchiveSlots);
int g_openArchives = 0;
// The folder prefix of the last archive found and its slot, tried first by
// FindFolderArchiveForPath before the folder walk.
LastArchiveFolder g_last;
// Both limits equal the table sizes unless SetFolderArchiveLimitsForTest lowers them.
int g_fileLimit = kOpenFileSlots;
int g_archiveLimit = kOpenArchiveSlots;
HandleTable<Listing> g_listings;
// The current folder, converted once per change.
std::mutex g_cwdLock;
// Shift-JIS conversion runs only when getcwd returns a different folder from the cached one.
std::string g_cwdHost, g_cwdSjis;
// The host folder that relative archive paths were taken against.
std::string g_relativeBase;

// Callers hold g_lock, which guards g_extension.
std::string ArchiveNameFor(std::string_view prefix) {
    return std::string(prefix) + "." + (g_extension.empty() ? std::string(kDefaultExtension) : g_extension);
}

// ---- Handles ----

std::int64_t MakeHandle(int slot) {
    // The generation fills the upper 32 bits, the tag the bits RecordOf checks with 0xF0000000,
    // and the slot the low 28 bits.
    return static_cast<std::int64_t>(g_fileGenerations[static_cast<std::size_t>(slot)]) << 32 | kArchiveFileHandleTag |
           slot;
}

// Null for a non-positive handle, a wrong tag, an out-of-range slot, a generation that no longer
// matches, or an empty slot. Every hook except close calls this without g_lock.
OpenFileRecord* RecordOf(std::int64_t handle) {
    if (handle <= 0 || (handle & 0xF0000000) != kArchiveFileHandleTag) return nullptr;
    auto slot = static_cast<std::size_t>(handle & 0x0FFFFFFF);
    auto generation = static_cast<std::uint64_t>(handle) >> 32;
    if (slot >= g_files.size() || g_fileGenerations[slot] != generation) return nullptr;
    return g_files[slot].get();
}

// ---- Paths ----

// The current folder in Shift-JIS; empty when it has no Shift-JIS form (a
// letter the code page lacks), and its host form in host.
std::string CurrentFolderSjis(std::string* host = nullptr) {
    // A failed getcwd leaves an empty host path, which is then cached like any other.
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) buf[0] = '\0';
    std::lock_guard lock(g_cwdLock);
    if (g_cwdHost != buf) {
        g_cwdHost = buf;
        std::string sjis;
        g_cwdSjis = Utf8ToCp932(g_cwdHost, sjis) ? sjis : std::string();
    }
    if (host) *host = g_cwdHost;
    return g_cwdSjis;
}

// Only a leading '/' counts as absolute here; an empty path counts as neither relative nor moved.
bool IsRelative(std::string_view full) { return !full.empty() && full[0] != '/'; }

// A relative folder made only of ".." steps is the data folder's ancestor.
bool OnlyParentSteps(std::string_view folder) {
    // "../.." passes; "../a" does not.
    for (const std::string& part : SplitSjis(folder, "/"))
        if (part != "..") return false;
    return true;
}

// Relative paths name other files once the current folder changes: the
// archives and the last folder found under the old one no longer match.
void ForgetRelativeArchivesIfMoved() {
    std::string host;
    CurrentFolderSjis(&host);
    if (host == g_relativeBase) return;
    g_relativeBase = host;
    // Absolute entries stay valid, since they name the same files from any current folder.
    if (IsRelative(g_last.prefix)) g_last = LastArchiveFolder{};
    for (auto& a : g_archives)
        if (a && IsRelative(a->fullPath)) a->fullPath.clear();
}

// prefix is folder itself or one of its ancestors.
bool IsSelfOrAncestor(std::string_view prefix, std::string_view folder) {
    // With prefix "/a/b", "/a/b" and "/a/b/c" pass but "/a/bc" does not; the comparison ignores
    // case.
    if (folder.size() < prefix.size() || !EqualsSjisNoCase(folder.substr(0, prefix.size()), prefix)) return false;
    return folder.size() == prefix.size() || folder[prefix.size()] == '/';
}

OpenArchive* ArchiveAt(int archive) {
    // Null both for an index outside the table and for an empty slot.
    if (archive < 0 || archive >= kOpenArchiveSlots) return nullptr;
    return g_archives[static_cast<std::size_t>(archive)].get();
}

// ---- Listing inside an archive ----

std::int64_t FileTimeToUnixSeconds(std::uint64_t fileTime) {
    // File times count 100-nanosecond ticks from 1601, and 11644473600 is the number of seconds
    // from then to 1970. A zero time stays 0 instead of becoming a date before 1970.
    constexpr std::int64_t kEpochDifference = 11644473600;
    if (fileTime == 0) return 0;
    return static_cast<std::int64_t>(fileTime / 10000000u) - kEpochDifference;
}

// Reads the directory again on each call and returns the next entry that matches the pattern, or
// -1 when none is left. Entries whose stored name cannot be read or converted are skipped.
int ReadFolderArchiveDirEntry(Listing& listing, FileLayerEntry& out) {
    OpenArchive* a = ArchiveAt(listing.archive);
    FolderArchiveDirectory dir;
    if (!a || !ReadFolderArchiveDirectory(a->context, listing.directory, dir)) return -1;
    while (true) {
        // Advanced before any check, so a skipped entry is never visited again.
        std::uint64_t i = listing.next++;
        if (i < dir.fileCount) {
            FolderArchiveFileEntry e;
            std::string stored, name;
            if (!ReadFolderArchiveFileEntry(a->context, dir, i, e)) return -1;
            if (!ReadFolderArchiveStoredName(a->context, e, stored) ||
                !ConvertArchiveCodePageToSjis(a->context.codePage, stored, name))
                continue;
            // The name is upper-cased only for matching; out.name keeps its stored case.
            if (!MatchArchiveWildcard(UpperSjis(name), listing.pattern)) continue;
            out = FileLayerEntry{};
            out.name = name;
            out.isFolder = e.IsDirectory();
            out.size = out.isFolder ? 0 : static_cast<std::int64_t>(e.size);
            out.creationTime = FileTimeToUnixSeconds(e.creationTime);
            out.writeTime = FileTimeToUnixSeconds(e.writeTime);
            return 0;
        }
        // Then "." and, below the root, "..".
        std::uint64_t extra = i - dir.fileCount;
        // With a file count of 5, index 5 is ".", index 6 is ".." only below the root, and index 7
        // ends the listing.
        if (extra > 1 || (extra == 1 && !listing.belowRoot)) return -1;
        std::string name = extra == 0 ? "." : "..";
        if (!MatchArchiveWildcard(name, listing.pattern)) continue;
        out = FileLayerEntry{};
        out.name = name;
        out.isFolder = true;
        return 0;
    }
}

int FindFirstInFolderArchive(Listing& listing, std::string_view innerPath, FileLayerEntry& out) {
    OpenArchive* a = ArchiveAt(listing.archive);
    if (!a) return -1;
    std::size_t cut = FindLastSjisCharOf(innerPath, "\\/:");
    std::string folder = cut == std::string_view::npos ? std::string() : UpperSjis(innerPath.substr(0, cut));
    listing.pattern = UpperSjis(cut == std::string_view::npos ? innerPath : innerPath.substr(cut + 1));
    FolderArchiveContext& context = a->context;
    std::uint64_t saved = context.currentDirectory;
    if (!folder.empty()) {
        std::string converted;
        if (!ConvertSjisToArchiveCodePage(context.codePage, folder, converted) ||
            ChangeFolderArchiveDirectory(context, converted, true) != 0)
            return -1;
    }
    listing.directory = context.currentDirectory;
    // Restores the archive's own current directory, so a listing leaves later path lookups in the
    // archive unchanged.
    context.currentDirectory = saved;
    FolderArchiveDirectory dir;
    if (!ReadFolderArchiveDirectory(context, listing.directory, dir)) return -1;
    // A directory with a parent offset is below the root and so also lists "..".
    listing.belowRoot = dir.parentOffset != FolderArchiveNone(*context.layout);
    listing.next = 0;
    return ReadFolderArchiveDirEntry(listing, out);
}

// The table that InitFolderArchives installs, so every file-layer call reaches the functions
// below.
const FileLayerHooks kArchiveHooks{OpenArchivedFile,     CloseArchivedFile,    TellArchivedFile, SeekArchivedFile,
                                   ReadArchivedFile,     IsArchivedFileEof,    PollArchivedFile, FindFirstArchivedFile,
                                   FindNextArchivedFile, FindCloseArchivedFile};

// The caller holds g_lock. Archives still used by open files or listings are left open.
void CloseUnusedLocked() {
    for (auto& slot : g_archives) {
        if (slot && slot->references == 0) {
            CloseFolderArchive(slot->context);
            slot.reset();
            --g_openArchives;
        }
    }
}

}  // namespace

// ---- Set-up ----

void SetFolderArchiveExtension(std::string_view extension) {
    std::lock_guard lock(g_lock);
    if (!extension.empty() && CountSjisChars(extension) <= kMaxExtensionChars)
        g_extension.assign(extension);
    else
        g_extension.clear();
    // The remembered folder belongs to archives of the old extension.
    g_last = LastArchiveFolder{};
}

std::string GetFolderArchiveExtension() {
    std::lock_guard lock(g_lock);
    return g_extension.empty() ? std::string(kDefaultExtension) : g_extension;
}

int InitFolderArchives() {
    std::lock_guard lock(g_lock);
    // A second start fails; leftover unused archives are closed before the hooks are installed.
    if (g_started) return -1;
    CloseUnusedLocked();
    g_started = true;
    SetFileLayerHooks(kArchiveHooks);
    return 0;
}

int EndFolderArchives() {
    std::lock_guard lock(g_lock);
    if (!g_started) return -1;
    // Archives that open files still reference stay open after the hooks are reset.
    CloseUnusedLocked();
    g_last = LastArchiveFolder{};
    g_started = false;
    ResetFileLayerHooks();
    return 0;
}

bool FolderArchivesStarted() { return g_started; }

// ---- Paths and archives ----

std::string BuildFullArchivePath(std::string_view path) {
    // Builds a '/'-separated path from the current folder, resolving "." and "..": with current
    // folder "/game", "data\\..\\bg\\a.bmp" gives "/game/bg/a.bmp", and "/../a" gives "/a". When
    // the current folder has no Shift-JIS form, "../a" stays "../a".
    std::vector<std::string_view> parts;
    bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
    std::string cwd;
    if (!absolute) cwd = CurrentFolderSjis();
    // A current folder without a Shift-JIS form cannot be written out, so
    // the path stays relative to it.
    const bool relative = !absolute && cwd.empty();
    auto add = [&](std::string_view text) {
        std::size_t pos = 0;
        // The <= lets the part after a trailing separator be read as empty and skipped.
        while (pos <= text.size()) {
            std::size_t end = pos;
            while (end < text.size() && text[end] != '\\' && text[end] != '/') end = NextSjisChar(text, end);
            std::string_view part = text.substr(pos, end - pos);
            if (part == "..") {
                // A ".." removes the part before it; at the root of an absolute path it is
                // dropped, while a relative path keeps its leading ".." steps, as in "../../a".
                if (!parts.empty() && parts.back() != "..") parts.pop_back();
                else if (relative) parts.push_back(part);
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            pos = end + 1;
        }
    };
    if (!absolute && !relative) add(cwd);
    add(path);
    std::string full;
    for (std::string_view part : parts) {
        // Relative results get no leading '/'.
        if (!relative || !full.empty()) full += '/';
        full += part;
    }
    // An empty result means the root, or the current folder itself when the path is relative.
    if (full.empty()) return relative ? "." : "/";
    return full;
}

// The caller holds g_lock. It tries the hint slot, then every slot by path. Each success adds a
// reference that the caller must release. Slots whose path was cleared never match a non-empty
// path.
int OpenCachedFolderArchive(std::string_view fullArchivePath, int hint) {
    OpenArchive* h = ArchiveAt(hint);
    if (h && EqualsSjisNoCase(h->fullPath, fullArchivePath)) {
        ++h->references;
        return hint;
    }
    for (int i = 0; i < kOpenArchiveSlots; ++i) {
        OpenArchive* a = g_archives[static_cast<std::size_t>(i)].get();
        if (a && EqualsSjisNoCase(a->fullPath, fullArchivePath)) {
            ++a->references;
            return i;
        }
    }
    if (g_openArchives >= g_archiveLimit) {
        CloseUnusedLocked();
        // Only archives nobody uses are closed to make room; if the table is still full, the open
        // fails.
        if (g_openArchives >= g_archiveLimit) return -1;
    }
    int slot = 0;
    while (slot < kOpenArchiveSlots && g_archives[static_cast<std::size_t>(slot)]) ++slot;
    if (slot == kOpenArchiveSlots) return -1;
    auto a = std::make_unique<OpenArchive>();
    // On failure the unique_ptr frees the unused record and no slot is taken.
    if (OpenFolderArchiveFile(a->context, fullArchivePath) != 0) return -1;
    a->fullPath.assign(fullArchivePath);
    a->references = 1;
    g_archives[static_cast<std::size_t>(slot)] = std::move(a);
    ++g_openArchives;
    return slot;
}

// Does not close the archive at zero references; -1 for an empty slot or one already at zero.
int ReleaseFolderArchive(int archive) {
    OpenArchive* a = ArchiveAt(archive);
    if (!a || a->references <= 0) return -1;
    --a->references;
    return 0;
}

void CloseUnusedFolderArchives() {
    std::lock_guard lock(g_lock);
    CloseUnusedLocked();
}

// The caller holds g_lock. On success archive holds a new reference and innerPath is the rest of
// the path below the archive's folder. A result of -1 sends callers to plain files.
int FindFolderArchiveForPath(std::string_view path, int& archive, std::string& innerPath) {
    std::string full = BuildFullArchivePath(path);
    const bool relative = IsRelative(full);
    if (relative) ForgetRelativeArchivesIfMoved();
    const std::string& prefix = g_last.prefix;
    // Requires a '/' after the prefix and at least one more character: with prefix "/game/bg",
    // "/game/bg/a.bmp" gives archive "/game/bg.KTA" and inner path "a.bmp".
    if (!prefix.empty() && full.size() > prefix.size() + 1 && full[prefix.size()] == '/' &&
        EqualsSjisNoCase(std::string_view(full).substr(0, prefix.size()), prefix)) {
        int n = OpenCachedFolderArchive(ArchiveNameFor(prefix), g_last.archive);
        if (n >= 0) {
            // Kept up to date in case the archive was found in a different slot from the hint.
            g_last.archive = n;
            archive = n;
            innerPath = full.substr(prefix.size() + 1);
            return 0;
        }
    }
    // Walk the folders from the data folder down; the last component is the
    // file's own name and never an archive. The walk starts on the first
    // character, as a relative path may begin with a double-byte one.
    std::string dataFolder = relative ? std::string() : BuildFullArchivePath(CurrentFolderSjis());
    for (std::size_t pos = 0; pos < full.size(); pos = NextSjisChar(full, pos)) {
        // Position 0 is skipped, so the root of an absolute path is never tried as a folder.
        if (pos == 0 || full[pos] != '/') continue;
        std::string_view folder = std::string_view(full).substr(0, pos);
        // With data folder "/game", "/game/bg/sub/a.bmp" skips "/game" and tries "/game/bg.KTA",
        // then "/game/bg/sub.KTA"; the shallowest archive that opens wins.
        if (relative ? OnlyParentSteps(folder) : IsSelfOrAncestor(folder, dataFolder)) continue;
        int n = OpenCachedFolderArchive(ArchiveNameFor(folder), -1);
        if (n < 0) continue;
        g_last = LastArchiveFolder{std::string(folder), n};
        archive = n;
        innerPath = full.substr(pos + 1);
        return 0;
    }
    return -1;
}

LastArchiveFolder GetLastArchiveFolder() {
    std::lock_guard lock(g_lock);
    return g_last;
}

// ---- Hooks ----

std::int64_t OpenArchivedFile(std::string_view path) {
    // Failures return 0, not -1. The hooks start themselves on first use.
    if (!g_started) InitFolderArchives();
    std::lock_guard lock(g_lock);
    if (g_openFiles >= g_fileLimit) {
        ReportFolderArchiveProblem(Sj("同時に開けるファイルの数が限界を超えました\n"));
        return 0;
    }
    int slot = 0;
    while (slot < kOpenFileSlots && g_files[static_cast<std::size_t>(slot)]) ++slot;
    // Also null when every slot is taken, which reports the same memory message.
    std::unique_ptr<OpenFileRecord> record(slot < kOpenFileSlots ? new (std::nothrow) OpenFileRecord : nullptr);
    if (!record) {
        ReportFolderArchiveProblem(Sj("ファイルの情報を格納するメモリの確保に失敗しました\n"));
        return 0;
    }
    int archive = -1;
    std::string inner;
    if (FindFolderArchiveForPath(path, archive, inner) == 0) {
        FolderArchiveContext& context = g_archives[static_cast<std::size_t>(archive)]->context;
        std::string converted;
        if (ConvertSjisToArchiveCodePage(context.codePage, inner, converted) &&
            OpenArchivedMember(record->member, context, converted) == 0) {
            record->isMember = true;
            record->archive = archive;
        } else {
            // A path that lies under an archive but names no member in it is tried next as a plain
            // file.
            ReleaseFolderArchive(archive);
        }
    }
    if (!record->isMember) {
        record->rawFile = OpenRawFile(path, FileMode::Read);
        // The unique_ptr frees the record, so no slot is used.
        if (record->rawFile < 0) return 0;
    }
    g_files[static_cast<std::size_t>(slot)] = std::move(record);
    ++g_openFiles;
    return MakeHandle(slot);
}

// The archive keeps running at zero references until an unused-close. The generation bump
// invalidates this handle and every copy of it.
int CloseArchivedFile(std::int64_t handle) {
    std::lock_guard lock(g_lock);
    OpenFileRecord* r = RecordOf(handle);
    if (!r) return -1;
    if (r->isMember) {
        ReleaseFolderArchive(r->archive);
        CloseArchivedMember(r->member);
    } else {
        CloseRawFile(r->rawFile);
    }
    // Safe to derive after RecordOf accepted the handle.
    auto slot = static_cast<std::size_t>(handle & 0x0FFFFFFF);
    g_files[slot].reset();
    ++g_fileGenerations[slot];
    --g_openFiles;
    return 0;
}

// -1 for a handle RecordOf rejects.
std::int64_t TellArchivedFile(std::int64_t handle) {
    OpenFileRecord* r = RecordOf(handle);
    if (!r) return -1;
    return r->isMember ? TellArchivedMember(r->member) : TellRawFile(r->rawFile);
}

int SeekArchivedFile(std::int64_t handle, std::int64_t offset, int origin) {
    OpenFileRecord* r = RecordOf(handle);
    if (!r) return -1;
    return r->isMember ? SeekArchivedMember(r->member, offset, origin) : SeekRawFile(r->rawFile, offset, origin);
}

std::int64_t ReadArchivedFile(void* buffer, std::int64_t elementSize, std::int64_t count, std::int64_t handle) {
    OpenFileRecord* r = RecordOf(handle);
    // Rejects a zero element size before the division below and any count whose byte total would
    // overflow.
    if (!r || elementSize <= 0 || count < 0 || count > INT64_MAX / elementSize) return -1;
    std::int64_t bytes = elementSize * count;
    std::int64_t got =
        r->isMember ? ReadArchivedMember(r->member, buffer, bytes) : ReadRawFile(r->rawFile, buffer, bytes);
    // Returns whole elements: 10 bytes read with element size 4 gives 2.
    return got < 0 ? -1 : got / elementSize;
}

int IsArchivedFileEof(std::int64_t handle) {
    OpenFileRecord* r = RecordOf(handle);
    if (!r) return -1;
    if (r->isMember) return IsArchivedMemberEof(r->member);
    return IsRawFileEof(r->rawFile) ? -1 : 0;
}

int PollArchivedFile(std::int64_t handle) {
    OpenFileRecord* r = RecordOf(handle);
    if (!r) return -1;
    // Plain files always report 1.
    return r->isMember ? PollArchivedMember(r->member) : 1;
}

// ---- Listings ----

std::int64_t FindFirstArchivedFile(std::string_view pattern, FileLayerEntry& entry) {
    // The pattern goes through the same archive search as an open. An archive listing holds its
    // reference for the listing's life, and the first match is already in entry when the id is
    // returned.
    std::lock_guard lock(g_lock);
    Listing listing;
    int archive = -1;
    std::string inner;
    if (FindFolderArchiveForPath(pattern, archive, inner) == 0) {
        listing.inArchive = true;
        listing.archive = archive;
        if (FindFirstInFolderArchive(listing, inner, entry) != 0) {
            ReleaseFolderArchive(archive);
            return -1;
        }
    } else {
        listing.plain = PlainFileHooks().findFirst(pattern, entry);
        if (listing.plain == -1) return -1;
    }
    int id = g_listings.Add(listing);
    // A full listing table undoes the reference or the plain listing just taken.
    if (id < 0) {
        if (listing.inArchive)
            ReleaseFolderArchive(archive);
        else
            PlainFileHooks().findClose(listing.plain);
        return -1;
    }
    return id;
}

int FindNextArchivedFile(std::int64_t listing, FileLayerEntry& entry) {
    std::lock_guard lock(g_lock);
    // Values outside the int range are rejected before narrowing.
    Listing* l = listing < 0 || listing > INT32_MAX ? nullptr : g_listings.Get(static_cast<int>(listing));
    if (!l) return -1;
    return l->inArchive ? ReadFolderArchiveDirEntry(*l, entry) : PlainFileHooks().findNext(l->plain, entry);
}

int FindCloseArchivedFile(std::int64_t listing) {
    std::lock_guard lock(g_lock);
    Listing* l = listing < 0 || listing > INT32_MAX ? nullptr : g_listings.Get(static_cast<int>(listing));
    if (!l) return -1;
    // Releases the reference that FindFirstArchivedFile took.
    if (l->inArchive)
        ReleaseFolderArchive(l->archive);
    else
        PlainFileHooks().findClose(l->plain);
    g_listings.Remove(static_cast<int>(listing));
    return 0;
}

// '*' matches any run of characters and '?' one whole character, single- or double-byte. Other
// characters compare by exact bytes, so callers upper-case both sides. For example, "*.PNG"
// matches "A.B.PNG" once the star backs off to "A.B".
bool MatchArchiveWildcard(std::string_view name, std::string_view pattern) {
    // On a mismatch after a '*', the star takes one more character and the
    // match is tried again from there.
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
            continue;
        }
        std::size_t nl = SjisCharLength(name, n);
        std::size_t pl = p < pattern.size() ? SjisCharLength(pattern, p) : 0;
        if (pl && ((pl == 1 && pattern[p] == '?') || name.substr(n, nl) == pattern.substr(p, pl))) {
            n += nl;
            p += pl;
        } else if (starP != std::string_view::npos) {
            starN = NextSjisChar(name, starN);
            n = starN;
            p = starP;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left at the pattern's end were skipped just above, so "AB" matches "AB**".
    return p == pattern.size();
}

// ---- Counts ----

int CountOpenArchivedFiles() {
    // Open plain files count too, since each takes a slot.
    std::lock_guard lock(g_lock);
    return g_openFiles;
}

int CountOpenFolderArchives() {
    std::lock_guard lock(g_lock);
    return g_openArchives;
}

void SetFolderArchiveLimitsForTest(int openFiles, int openArchives) {
    std::lock_guard lock(g_lock);
    // A value of zero or less, or one at or above the table size, restores the full table size.
    g_fileLimit = openFiles > 0 && openFiles < kOpenFileSlots ? openFiles : kOpenFileSlots;
    g_archiveLimit = openArchives > 0 && openArchives < kOpenArchiveSlots ? openArchives : kOpenArchiveSlots;
}

}  // namespace kit
