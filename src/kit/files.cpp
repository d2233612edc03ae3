#include "kit/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "kit/handles.h"
#include "kit/sjis.h"

namespace kit {

namespace {

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool PathExists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

// Finds the entry of folder whose name equals name without regard to case.
// UTF-8 bytes of non-ASCII characters compare exactly, which is what folding
// single-byte a-z of the Shift-JIS form means.
bool ResolveComponent(const std::string& folder, const std::string& name, std::string& found) {
    std::string exact = folder.empty() ? name : (folder == "/" ? "/" + name : folder + "/" + name);
    if (PathExists(exact)) {
        found = name;
        return true;
    }
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool ok = false;
    while (dirent* e = ::readdir(dir)) {
        if (EqualsAsciiNoCase(e->d_name, name)) {
            found = e->d_name;
            ok = true;
            break;
        }
    }
    ::closedir(dir);
    return ok;
}

struct RawFile {
    int fd = -1;
    bool eof = false;
};

HandleTable<RawFile>& RawFiles() {
    static HandleTable<RawFile> table;
    return table;
}
std::mutex& RawFilesLock() {
    static std::mutex m;
    return m;
}

// The injected failure and the kill step count the writes of the thread
// that asked for them: a font cache written by a build thread meanwhile
// neither takes the failure nor moves the count.
thread_local std::int64_t g_failAfter = -1;
thread_local int g_failSkip = 0;  // writes that pass before the failing one
std::string g_unwritableFolder;  // host path; see SetFolderUnwritableForTest
thread_local std::int64_t g_killAtStep = 0;  // see SetKillAtFileStepForTest
thread_local std::int64_t g_pauseAtStep = 0;  // see SetPauseAtFileStepForTest

// One step of a file change done: the test hooks may end or stop the
// process here.
void FileStep() {
    if (g_killAtStep > 0 && --g_killAtStep == 0) ::raise(SIGKILL);
    if (g_pauseAtStep > 0 && --g_pauseAtStep == 0) ::raise(SIGSTOP);
}

}  // namespace

std::string ToHostPath(std::string_view enginePath) {
    std::string utf8;
    if (!Cp932ToUtf8(enginePath, utf8)) return {};
    for (char& c : utf8)
        if (c == '\\') c = '/';
    std::string result;
    bool absolute = !utf8.empty() && utf8[0] == '/';
    if (absolute) result = "/";
    bool resolving = true;
    std::size_t start = 0;
    while (start <= utf8.size()) {
        std::size_t end = utf8.find('/', start);
        if (end == std::string::npos) end = utf8.size();
        std::string comp = utf8.substr(start, end - start);
        start = end + 1;
        if (comp.empty()) {
            if (end == utf8.size()) break;
            continue;
        }
        std::string actual = comp;
        if (resolving && comp != "." && comp != "..") {
            if (!ResolveComponent(result, comp, actual)) resolving = false;
        }
        if (!result.empty() && result.back() != '/') result += '/';
        result += actual;
        if (end == utf8.size()) break;
    }
    // One character, not a literal: GCC 12 warns falsely on that (-Wrestrict).
    if (result.empty() && !utf8.empty()) result.assign(1, '.');
    return result;
}

int OpenRawFile(std::string_view enginePath, FileMode mode) {
    std::string host = ToHostPath(enginePath);
    if (host.empty()) return -1;
    int flags = O_RDONLY;
    if (mode == FileMode::Write) flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (mode == FileMode::Append) flags = O_WRONLY | O_CREAT | O_APPEND;
    int fd = ::open(host.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    std::lock_guard lock(RawFilesLock());
    int h = RawFiles().Add(RawFile{fd, false});
    if (h < 0) ::close(fd);
    return h;
}

int CloseRawFile(int handle) {
    std::lock_guard lock(RawFilesLock());
    RawFile* f = RawFiles().Get(handle);
    if (!f) return -1;
    ::close(f->fd);
    RawFiles().Remove(handle);
    return 0;
}

int CloseAllRawFiles() {
    std::lock_guard lock(RawFilesLock());
    RawFiles().ForEach([](int, RawFile& f) { ::close(f.fd); });
    RawFiles().Clear();
    return 0;
}

static RawFile* LookUp(int handle) {
    std::lock_guard lock(RawFilesLock());
    return RawFiles().Get(handle);
}

std::int64_t ReadRawFile(int handle, void* buffer, std::int64_t size) {
    RawFile* f = LookUp(handle);
    if (!f || size < 0) return -1;
    std::int64_t total = 0;
    auto* p = static_cast<char*>(buffer);
    while (total < size) {
        ssize_t n = ::read(f->fd, p + total, static_cast<std::size_t>(size - total));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) {
            f->eof = true;
            break;
        }
        total += n;
    }
    return total;
}

std::int64_t ReadRawFileAt(int handle, std::int64_t offset, void* buffer, std::int64_t size) {
    RawFile* f = LookUp(handle);
    if (!f || size < 0 || offset < 0) return -1;
    std::int64_t total = 0;
    auto* p = static_cast<char*>(buffer);
    while (total < size) {
        ssize_t n = ::pread(f->fd, p + total, static_cast<std::size_t>(size - total), offset + total);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        total += n;
    }
    return total;
}

std::int64_t WriteRawFile(int handle, const void* data, std::int64_t size) {
    RawFile* f = LookUp(handle);
    if (!f || size < 0) return -1;
    std::int64_t total = 0;
    auto* p = static_cast<const char*>(data);
    while (total < size) {
        ssize_t n = ::write(f->fd, p + total, static_cast<std::size_t>(size - total));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        total += n;
    }
    return total;
}

int SeekRawFile(int handle, std::int64_t offset, int origin) {
    RawFile* f = LookUp(handle);
    if (!f) return -1;
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) return -1;
    if (::lseek(f->fd, offset, whence) < 0) return -1;
    f->eof = false;
    return 0;
}

std::int64_t TellRawFile(int handle) {
    RawFile* f = LookUp(handle);
    if (!f) return -1;
    return ::lseek(f->fd, 0, SEEK_CUR);
}

std::int64_t GetRawFileSize(int handle) {
    RawFile* f = LookUp(handle);
    if (!f) return -1;
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return -1;
    return st.st_size;
}

bool IsRawFileEof(int handle) {
    RawFile* f = LookUp(handle);
    if (!f) return true;
    std::int64_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    return f->eof || pos >= GetRawFileSize(handle);
}

bool ReadWholeFile(std::string_view enginePath, std::vector<std::uint8_t>& out) {
    out.clear();
    int h = OpenRawFile(enginePath);
    if (h < 0) return false;
    std::int64_t size = GetRawFileSize(h);
    bool ok = size >= 0;
    if (ok) {
        out.resize(static_cast<std::size_t>(size));
        ok = ReadRawFile(h, out.data(), size) == size;
    }
    CloseRawFile(h);
    if (!ok) out.clear();
    return ok;
}

bool MapFile(std::string_view enginePath, FileMapping& out) {
    out = FileMapping{};
    const std::string host = ToHostPath(enginePath);
    if (host.empty()) return false;
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    ::close(fd);  // the mapping keeps the file
    if (base == MAP_FAILED) return false;
    out.base = base;
    out.size = size;
    return true;
}

bool MapZeroedMemory(std::size_t size, FileMapping& out) {
    out = FileMapping{};
    if (size == 0) return false;
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return false;
    out.base = base;
    out.size = size;
    return true;
}

void UnmapFile(FileMapping& mapping) {
    if (mapping.base != nullptr) ::munmap(mapping.base, mapping.size);
    mapping = FileMapping{};
}

namespace {

constexpr std::size_t kWriteSlice = std::size_t{1} << 20;
// The names a process stopped half-way leaves: "<name>" and a mark, then
// the six letters or digits of mkstemp's XXXXXX.
constexpr std::string_view kTemporaryMark = ".tmp-";  // beside a file written whole
constexpr std::string_view kWriteTestName = ".write-test";  // the probe of FolderWritable
constexpr std::string_view kWriteTestMark = "-";
constexpr std::string_view kUniqueTail = "XXXXXX";

// The temporary file of an atomic write, locked for as long as it is open:
// the lock tells a clean-up at another start that the file is being
// written. One that a clean-up removed before the lock was taken is made
// again. -1 when none can be made.
int MakeLockedTemporary(const std::string& host, std::string& tmp) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        tmp = host;
        tmp += kTemporaryMark;
        tmp += kUniqueTail;
        const int fd = ::mkstemp(tmp.data());
        if (fd < 0) return -1;
        // A file system without locks still writes; its leftovers stay.
        ::flock(fd, LOCK_EX);
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);
    }
    return -1;
}

// The name of the file whose write left this one ("<file>", the mark and
// six letters or digits); false when it is no such leftover.
bool LeftoverOf(std::string_view name, std::string_view mark, std::string_view& file) {
    const std::size_t tail = mark.size() + kUniqueTail.size();
    if (name.size() <= tail || name.substr(name.size() - tail, mark.size()) != mark) return false;
    for (char c : name.substr(name.size() - kUniqueTail.size())) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    file = name.substr(0, name.size() - tail);
    return true;
}

// Removes the folder's leftovers (names with this mark) of the files
// ownFile names (it is given the UTF-8 name of the file written).
template <typename OwnFile>
int RemoveLeftoversOfFiles(const std::string& hostFolder, std::string_view mark, OwnFile ownFile) {
    const std::string folder = hostFolder.empty() ? std::string(".") : hostFolder;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        std::string_view file;
        if (LeftoverOf(e->d_name, mark, file) && ownFile(file)) names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Removed only while this lock shows that no write holds the file,
        // and only when the name still names the file locked.
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
            ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

// How a leftover's file name is compared with the name written: a host
// path is opened as spelt, so only that spelling is the file's; an engine
// path resolves ASCII letters in either case (ToHostPath), so a write may
// have left any of those spellings.
enum class Spelling { Exact, AnyAsciiCase };

bool SameName(std::string_view a, std::string_view b, Spelling spelling) {
    return spelling == Spelling::Exact ? a == b : EqualsAsciiNoCase(a, b);
}

int RemoveLeftoversOfNames(const std::string& hostFolder, const std::vector<std::string>& names, Spelling spelling) {
    return RemoveLeftoversOfFiles(hostFolder, kTemporaryMark, [&](std::string_view file) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& n) { return SameName(file, n, spelling); });
    });
}

}  // namespace

int RemoveHostAtomicWriteLeftovers(const std::string& hostFolder, std::initializer_list<std::string_view> fileNames) {
    return RemoveLeftoversOfNames(hostFolder, std::vector<std::string>(fileNames.begin(), fileNames.end()),
                                  Spelling::Exact);
}

int RemoveAtomicWriteLeftovers(std::string_view engineFolder, std::initializer_list<std::string_view> fileNames) {
    const std::string host = engineFolder.empty() ? std::string(".") : ToHostPath(engineFolder);
    if (host.empty()) return 0;
    // Compared as the host spells them: only ASCII letters fold there.
    std::vector<std::string> names;
    for (std::string_view name : fileNames) {
        std::string utf8;
        if (Cp932ToUtf8(name, utf8)) names.push_back(std::move(utf8));
    }
    return RemoveLeftoversOfNames(host, names, Spelling::AnyAsciiCase);
}

int RemoveAtomicWriteLeftovers(std::string_view engineFolder, bool (*ownFile)(std::string_view name)) {
    const std::string host = engineFolder.empty() ? std::string(".") : ToHostPath(engineFolder);
    if (host.empty() || ownFile == nullptr) return 0;
    return RemoveLeftoversOfFiles(host, kTemporaryMark, [&](std::string_view file) {
        std::string sjis;
        return Utf8ToCp932(file, sjis) && ownFile(sjis);
    });
}

int RemoveAtomicWriteLeftoversOf(std::string_view enginePath) {
    const std::size_t at = FindLastSjisCharOf(enginePath, "\\/");
    if (at == std::string_view::npos) return RemoveAtomicWriteLeftovers("", {enginePath});
    // A file at the root keeps the root as its folder.
    return RemoveAtomicWriteLeftovers(enginePath.substr(0, at == 0 ? 1 : at), {enginePath.substr(at + 1)});
}

void SetAtomicWriteFailureForTest(std::int64_t afterBytes, int skipWrites) {
    g_failAfter = afterBytes;
    g_failSkip = skipWrites;
}

namespace {
// The folder of a host path ("" for the current one) and the name in it.
void SplitHostPath(const std::string& host, std::string& folder, std::string& name) {
    const std::size_t slash = host.rfind('/');
    folder = slash == std::string::npos ? std::string() : host.substr(0, slash == 0 ? 1 : slash);
    name = slash == std::string::npos ? host : host.substr(slash + 1);
}

bool WriteAtomic(const std::string& host, std::initializer_list<FilePart> parts, std::stop_token stop,
                 Spelling spelling) {
    if (host.empty()) return false;
    // What an earlier write of this file left when it was stopped goes now:
    // a file whose name no start knows (a tool's output, say) would keep it
    // for good otherwise.
    std::string folder, name;
    SplitHostPath(host, folder, name);
    RemoveLeftoversOfNames(folder, {name}, spelling);
    std::string tmp;
    int fd = MakeLockedTemporary(host, tmp);
    if (fd < 0) return false;
    FileStep();
    std::size_t size = 0;
    for (const FilePart& part : parts) size += part.size;
    std::size_t limit = size;
    bool injected = false;
    if (g_failAfter >= 0 && g_failSkip > 0) {
        --g_failSkip;
    } else if (g_failAfter >= 0) {
        if (static_cast<std::size_t>(g_failAfter) < size) limit = static_cast<std::size_t>(g_failAfter);
        injected = true;
        g_failAfter = -1;
    }
    bool ok = true;
    std::size_t written = 0;  // over all parts
    for (const FilePart& part : parts) {
        std::size_t done = 0;
        auto* p = static_cast<const char*>(part.data);
        while (ok && done < part.size && written < limit) {
            if (stop.stop_requested()) {
                ok = false;
                break;
            }
            ssize_t n = ::write(fd, p + done, std::min({part.size - done, limit - written, kWriteSlice}));
            if (n < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += static_cast<std::size_t>(n);
            written += static_cast<std::size_t>(n);
        }
        FileStep();
    }
    if (injected || stop.stop_requested()) ok = false;
    if (ok && ::fsync(fd) != 0) ok = false;
    // Renamed while still open and locked, so a clean-up at another start
    // never takes the finished file for a leftover.
    if (ok) {
        // Keep the old file's permissions where there was one.
        struct stat st {};
        ::fchmod(fd, ::stat(host.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
        FileStep();
        ok = ::rename(tmp.c_str(), host.c_str()) == 0;
        FileStep();
    }
    if (!ok) ::unlink(tmp.c_str());
    // The data reached the disk with the flush; a close cannot lose it now.
    ::close(fd);
    if (!ok) return false;
    // Make the rename itself durable.
    if (folder.empty()) folder.assign(1, '.');  // see ToHostPath
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
}  // namespace

bool WriteFileAtomic(std::string_view enginePath, const void* data, std::size_t size) {
    return WriteFileAtomic(enginePath, {FilePart{data, size}}, std::stop_token{});
}

bool WriteFileAtomic(std::string_view enginePath, std::initializer_list<FilePart> parts) {
    return WriteFileAtomic(enginePath, parts, std::stop_token{});
}

bool WriteHostFileAtomic(const std::string& host, const void* data, std::size_t size) {
    return WriteHostFileAtomic(host, {FilePart{data, size}});
}

bool WriteHostFileAtomic(const std::string& host, std::initializer_list<FilePart> parts) {
    return WriteHostFileAtomic(host, parts, std::stop_token{});
}

bool WriteFileAtomic(std::string_view enginePath, std::initializer_list<FilePart> parts, std::stop_token stop) {
    std::string host = ToHostPath(enginePath);
    return !host.empty() && WriteAtomic(host, parts, stop, Spelling::AnyAsciiCase);
}

bool WriteHostFileAtomic(const std::string& host, std::initializer_list<FilePart> parts, std::stop_token stop) {
    return WriteAtomic(host, parts, stop, Spelling::Exact);
}


bool FileExists(std::string_view enginePath) {
    std::string host = ToHostPath(enginePath);
    struct stat st {};
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(std::string_view enginePath) {
    std::string host = ToHostPath(enginePath);
    struct stat st {};
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t GetFileSizeByPath(std::string_view enginePath) {
    std::string host = ToHostPath(enginePath);
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

std::int64_t GetFileTime(std::string_view enginePath) {
    std::string host = ToHostPath(enginePath);
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0) return -1;
    return st.st_mtime;
}

bool CreateFolder(std::string_view enginePath) {
    std::string host = ToHostPath(enginePath);
    if (host.empty()) return false;
    if (::mkdir(host.c_str(), 0755) == 0) return true;
    struct stat st {};
    return errno == EEXIST && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderWritable(std::string_view enginePath) {
    const std::string host = ToHostPath(enginePath);
    if (host.empty() || host == g_unwritableFolder) return false;
    // What a test stopped between making its file and removing it left
    // goes first, by the name this test gives its file.
    RemoveLeftoversOfFiles(host, kWriteTestMark, [](std::string_view file) { return file == kWriteTestName; });
    // A file made there is proof enough; nothing needs to reach the disk,
    // which would hold the caller for as long as the disk is busy.
    std::string probe = host + "/";
    probe += kWriteTestName;
    probe += kWriteTestMark;
    probe += kUniqueTail;
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

void SetFolderUnwritableForTest(std::string_view enginePath) {
    g_unwritableFolder = enginePath.empty() ? std::string() : ToHostPath(enginePath);
}

bool DeleteFileByPath(std::string_view enginePath) {
    std::string host = ToHostPath(enginePath);
    const bool done = !host.empty() && ::unlink(host.c_str()) == 0;
    if (done) FileStep();
    return done;
}

bool RenameFile(std::string_view fromPath, std::string_view toPath) {
    const std::string from = ToHostPath(fromPath), to = ToHostPath(toPath);
    const bool done = !from.empty() && !to.empty() && ::rename(from.c_str(), to.c_str()) == 0;
    if (done) FileStep();
    return done;
}

void SetKillAtFileStepForTest(std::int64_t step) { g_killAtStep = step; }
void SetPauseAtFileStepForTest(std::int64_t step) { g_pauseAtStep = step; }

bool CopyFileByPath(std::string_view fromPath, std::string_view toPath) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(fromPath, bytes)) return false;
    return WriteFileAtomic(toPath, bytes);
}

std::vector<std::string> ListFolder(std::string_view enginePath) {
    std::vector<std::string> names;
    std::string host = ToHostPath(enginePath);
    if (host.empty()) return names;
    DIR* dir = ::opendir(host.c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        std::string sjis;
        if (Utf8ToCp932(e->d_name, sjis)) names.push_back(sjis);
    }
    ::closedir(dir);
    return names;
}

std::string GetCurrentFolderPath() {
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) return {};
    std::string sjis;
    if (!Utf8ToCp932(buf, sjis)) return {};
    return sjis;
}

bool SetCurrentFolderPath(std::string_view enginePath) {
    std::string host = ToHostPath(enginePath);
    return !host.empty() && ::chdir(host.c_str()) == 0;
}

}  // namespace kit
