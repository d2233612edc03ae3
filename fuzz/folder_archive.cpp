// Fuzzes the folder archive opener, the directory walk and member reads.
// The input is an archive file as it lies on disk; unscrambled inputs open
// through the second key, which is all zero.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/folder_archive.h"

namespace {

// One scratch file per process, removed when the fuzzer ends.
struct ScratchFile {
    // The process id in the name keeps fuzzer processes running side by side from writing to the
    // same file.
    std::string path = "/tmp/fuzz_folder_archive_" + std::to_string(::getpid()) + ".trn";
    ~ScratchFile() { ::unlink(path.c_str()); }
};

const std::string& TempPath() {
    // The static is built on first use and destroyed at normal exit, so its destructor unlinks the
    // file once, at the end of the run.
    static ScratchFile scratch;
    return scratch.path;
}

void ReadEveryMember(kit::FolderArchiveContext& archive, std::uint64_t directory, const std::string& prefix, int depth,
                     int& budget) {
    kit::FolderArchiveDirectory dir;
    // The depth limit stops entries that point back up the tree from recursing without end.
    if (depth > 8 || !kit::ReadFolderArchiveDirectory(archive, directory, dir)) return;
    // The budget is passed by reference, so it is shared by every level of the walk and caps the
    // whole tree at 256 entries.
    for (std::uint64_t i = 0; i < dir.fileCount && budget > 0; ++i, --budget) {
        kit::FolderArchiveFileEntry entry;
        std::string name;
        // A failed entry read ends this directory; a failed name read skips only that entry.
        if (!kit::ReadFolderArchiveFileEntry(archive, dir, i, entry)) return;
        if (!kit::ReadFolderArchiveStoredName(archive, entry, name)) continue;
        std::string path = prefix + name;
        if (entry.IsDirectory()) {
            ReadEveryMember(archive, entry.dataOffset, path + "\\", depth + 1, budget);
            continue;
        }
        kit::ArchivedMember member;
        if (kit::OpenArchivedMember(member, archive, path) != 0) continue;
        std::uint8_t buf[4096];
        while (kit::ReadArchivedMember(member, buf, sizeof buf) > 0) {
        }
        kit::SeekArchivedMember(member, -3, 2);
        kit::ReadArchivedMember(member, buf, 7);
        kit::CloseArchivedMember(member);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The opener takes a path, so each input is written to the scratch file first.
    std::FILE* f = std::fopen(TempPath().c_str(), "wb");
    if (!f) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    kit::FolderArchiveContext archive;
    if (kit::OpenFolderArchiveFile(archive, TempPath()) == 0) {
        int budget = 256;
        ReadEveryMember(archive, 0, "", 0, budget);
        kit::FolderArchiveFileEntry entry;
        // Dot segments and a climb above the root exercise the lookup and directory change on
        // names that no member has.
        kit::FindFolderArchiveEntry(archive, "a/../b/./c", entry);
        kit::ChangeFolderArchiveDirectory(archive, "\\x\\..\\..", true);
        kit::CloseFolderArchive(archive);
    }
    // Reports are cleared after each input so that they do not pile up across runs.
    kit::ClearFolderArchiveReports();
    return 0;
}
