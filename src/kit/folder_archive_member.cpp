// Folder archives: open members, read in pieces or decoded whole.
#include <algorithm>
#include <cstring>
#include <new>

#include "kit/folder_archive.h"

namespace kit {

namespace {

bool Fits(std::uint64_t offset, std::uint64_t size, std::uint64_t regionSize) {
    return offset <= regionSize && size <= regionSize - offset;
}

bool RefuseMember(const FolderArchiveContext& context, std::string_view path, const char* what) {
    ReportFolderArchiveProblem("kit archive " + context.path + ": member " + std::string(path) + " " + what);
    return false;
}

bool LoadCompressed(ArchivedMember& member, const FolderArchiveContext& context, std::string_view path,
                    std::uint64_t start) {
    const FolderArchiveFileEntry& e = member.entry;
    if (e.size > kFolderArchiveMaxDecodedSize) return RefuseMember(context, path, "is too large to decode");
    if (e.compressedSize < kFolderArchiveLzHeaderSize) return RefuseMember(context, path, "has a damaged stream");
    std::vector<std::uint8_t> packed;
    try {
        packed.resize(e.compressedSize);
        member.decoded.resize(e.size);
    } catch (const std::bad_alloc&) {
        return RefuseMember(context, path, "cannot be decoded: no memory");
    }
    std::int64_t keyPosition = context.layout->keyFromZero ? static_cast<std::int64_t>(e.size % kFolderArchiveKeySize) : -1;
    if (ReadFolderArchiveBytes(packed.data(), packed.size(), context.file, static_cast<std::int64_t>(start),
                               context.key, keyPosition) < 0)
        return RefuseMember(context, path, "cannot be read");
    std::int64_t size = DecodeFolderArchiveLz(packed.data(), packed.size(), member.decoded.data(), member.decoded.size());
    if (size < 0 || static_cast<std::uint64_t>(size) != e.size) return RefuseMember(context, path, "has a damaged stream");
    return true;
}

}  // namespace

int OpenArchivedMember(ArchivedMember& member, FolderArchiveContext& context, std::string_view path) {
    member = ArchivedMember{};
    FolderArchiveFileEntry entry;
    if (!FindFolderArchiveEntry(context, path, entry)) return -1;
    member.archive = &context;
    member.entry = entry;
    auto fileSize = static_cast<std::uint64_t>(context.fileSize);
    std::uint64_t dataArea = fileSize - context.header.dataStart;
    std::uint64_t extent = entry.compressed ? entry.compressedSize : entry.size;
    bool ok = Fits(entry.dataOffset, extent, dataArea)
                  ? (!entry.compressed || LoadCompressed(member, context, path, context.header.dataStart + entry.dataOffset))
                  : RefuseMember(context, path, "lies outside the archive");
    if (!ok) {
        member = ArchivedMember{};
        return -1;
    }
    return 0;
}

int CloseArchivedMember(ArchivedMember& member) {
    member = ArchivedMember{};
    return 0;
}

std::int64_t ReadArchivedMember(ArchivedMember& member, void* buffer, std::int64_t count) {
    if (!member.archive || count < 0) return -1;
    if (member.eof) return 0;
    auto size = static_cast<std::int64_t>(member.entry.size);
    if (member.position >= size) {
        member.eof = true;
        return 0;
    }
    count = std::min(count, size - member.position);
    if (member.entry.compressed) {
        std::memcpy(buffer, member.decoded.data() + member.position, static_cast<std::size_t>(count));
    } else {
        const FolderArchiveContext& a = *member.archive;
        std::uint64_t at = a.header.dataStart + member.entry.dataOffset + static_cast<std::uint64_t>(member.position);
        std::int64_t keyPosition =
            a.layout->keyFromZero
                ? static_cast<std::int64_t>((member.entry.size + static_cast<std::uint64_t>(member.position)) %
                                            kFolderArchiveKeySize)
                : -1;
        if (ReadFolderArchiveBytes(buffer, static_cast<std::size_t>(count), a.file, static_cast<std::int64_t>(at), a.key,
                                   keyPosition) < 0)
            return -1;
    }
    member.position += count;
    member.eof = false;
    return count;
}

int SeekArchivedMember(ArchivedMember& member, std::int64_t offset, int origin) {
    if (!member.archive) return -1;
    auto size = static_cast<std::int64_t>(member.entry.size);
    std::int64_t base = origin == 0 ? 0 : origin == 1 ? member.position : origin == 2 ? size : -1;
    if (base < 0) return -1;
    std::int64_t target;
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : size;
    member.position = std::clamp<std::int64_t>(target, 0, size);
    member.eof = false;
    return 0;
}

std::int64_t TellArchivedMember(const ArchivedMember& member) { return member.archive ? member.position : -1; }

int IsArchivedMemberEof(const ArchivedMember& member) { return member.eof ? -1 : 0; }

int PollArchivedMember(const ArchivedMember& member) { return 1; }

}  // namespace kit
