// Folder archives: open members, read in pieces or decoded whole.
#include <algorithm>
#include <cstring>
#include <new>

#include "kit/folder_archive.h"

namespace kit {

namespace {

// Reports the problem with the archive and member path, then returns false so callers can return
// it or use it inside a condition.
bool RefuseMember(const FolderArchiveContext& context, std::string_view path, const char* what) {
    ReportFolderArchiveProblem("kit archive " + context.path + ": member " + std::string(path) + " " + what);
    return false;
}

// With a layout whose key starts from zero, a compressed stream's key phase is its decoded size
// modulo the key size. Otherwise -1 makes ReadFolderArchiveBytes take the phase from the absolute
// file position.
std::int64_t CompressedKeyPosition(const FolderArchiveContext& context, const FolderArchiveFileEntry& e) {
    return context.layout->keyFromZero ? static_cast<std::int64_t>(e.size % kFolderArchiveKeySize) : -1;
}

std::uint64_t MemberStart(const ArchivedMember& member) {
    return member.archive->header.dataStart + member.entry.dataOffset;
}

// A compressed member is checked when it is opened (sizes and the stream's
// header) and decoded at its first read.
bool CheckCompressed(const ArchivedMember& member, std::string_view path) {
    const FolderArchiveContext& context = *member.archive;
    const FolderArchiveFileEntry& e = member.entry;
    if (e.size > kFolderArchiveMaxDecodedSize || e.compressedSize > kFolderArchiveMaxDecodedSize)
        return RefuseMember(context, path, "is too large to decode");
    std::uint8_t head[kFolderArchiveLzHeaderSize];
    // Only the LZ header is read here. It is unscrambled with the same key phase as the whole
    // stream, because the stream begins at the member's start.
    if (e.compressedSize < sizeof head ||
        ReadFolderArchiveBytes(head, sizeof head, context.file, static_cast<std::int64_t>(MemberStart(member)),
                               context.key, CompressedKeyPosition(context, e)) < 0)
        return RefuseMember(context, path, "has a damaged stream");
    // Both fields are little-endian 32-bit values, as DecodeFolderArchiveLz reads them.
    std::uint64_t size = 0, packed = 0;
    for (int i = 0; i < 4; ++i) {
        size |= static_cast<std::uint64_t>(head[i]) << (8 * i);
        packed |= static_cast<std::uint64_t>(head[4 + i]) << (8 * i);
    }
    // No code makes more than 8195 bytes from 4, so a size beyond that ratio
    // is damage, found before anything is allocated for it.
    constexpr std::uint64_t kMostBytesPerCodeByte = 2049;
    // Example: a stream with 100 code bytes past its header may declare at most 204900 decoded
    // bytes; a larger size is refused.
    if (size != e.size || packed > e.compressedSize || packed < sizeof head ||
        size > (packed - sizeof head) * kMostBytesPerCodeByte)
        return RefuseMember(context, path, "has a damaged stream");
    return true;
}

// Decodes the whole member into output (capacity bytes, at least its size).
bool DecodeMember(ArchivedMember& member, std::uint8_t* output, std::uint64_t capacity) {
    const FolderArchiveContext& context = *member.archive;
    const FolderArchiveFileEntry& e = member.entry;
    // Left uninitialised: every byte is read before use.
    std::unique_ptr<std::uint8_t[]> packed(new (std::nothrow) std::uint8_t[e.compressedSize]);
    // The nothrow allocation turns an allocation failure into a null pointer, so it is reported
    // like damage instead of throwing. The decode must produce exactly e.size bytes.
    bool ok =
        packed &&
        ReadFolderArchiveBytes(packed.get(), e.compressedSize, context.file,
                               static_cast<std::int64_t>(MemberStart(member)), context.key,
                               CompressedKeyPosition(context, e)) >= 0 &&
        DecodeFolderArchiveLz(packed.get(), e.compressedSize, output, capacity) == static_cast<std::int64_t>(e.size);
    if (!ok) {
        // Setting failed makes every later read return -1 at once instead of decoding again.
        member.failed = true;
        ReportFolderArchiveProblem("kit archive " + context.path + ": a member of " + std::to_string(e.size) +
                                   " bytes has a damaged stream");
    }
    return ok;
}

}  // namespace

int OpenArchivedMember(ArchivedMember& member, FolderArchiveContext& context, std::string_view path) {
    // The member is reset first, so a failed open leaves it with a null archive, which the other
    // calls treat as closed.
    member = ArchivedMember{};
    FolderArchiveFileEntry entry;
    if (!FindFolderArchiveEntry(context, path, entry)) return -1;
    member.archive = &context;
    member.entry = entry;
    auto fileSize = static_cast<std::uint64_t>(context.fileSize);
    std::uint64_t dataArea = fileSize - context.header.dataStart;
    // Compressed members occupy their packed size in the data area, and plain ones their full
    // size.
    std::uint64_t extent = entry.compressed ? entry.compressedSize : entry.size;
    bool ok = FitsInFolderArchiveRegion(entry.dataOffset, extent, dataArea)
                  ? (!entry.compressed || CheckCompressed(member, path))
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
    if (member.failed) return -1;
    std::int64_t room = count;
    count = std::min(count, size - member.position);
    // A whole first read decodes straight into the caller's buffer. room is the caller's full
    // count, which gives the decoder word-sized store room past the member's size. Nothing is
    // cached, so a later partial read after a seek decodes again into member.decoded.
    if (member.entry.compressed && !member.decoded && member.position == 0 && count == size) {
        // A first read of the whole member decodes straight into the
        // caller's buffer, which keeps no copy.
        if (!DecodeMember(member, static_cast<std::uint8_t*>(buffer), static_cast<std::uint64_t>(room))) return -1;
    } else if (member.entry.compressed) {
        if (!member.decoded) {
            // The slack past the size gives the decoder's fast loop room to store whole words
            // beyond the logical end.
            std::uint64_t capacity = member.entry.size + kFolderArchiveLzSlack;
            member.decoded.reset(new (std::nothrow) std::uint8_t[capacity]);
            if (!member.decoded || !DecodeMember(member, member.decoded.get(), capacity)) {
                member.decoded.reset();
                member.failed = true;
                return -1;
            }
        }
        std::memcpy(buffer, member.decoded.get() + member.position, static_cast<std::size_t>(count));
    } else {
        const FolderArchiveContext& a = *member.archive;
        std::uint64_t at = a.header.dataStart + member.entry.dataOffset + static_cast<std::uint64_t>(member.position);
        // The key phase advances with the read position, so a read starting mid-member lines up
        // with the phase the member starts at.
        std::int64_t keyPosition =
            a.layout->keyFromZero
                ? static_cast<std::int64_t>((member.entry.size + static_cast<std::uint64_t>(member.position)) %
                                            kFolderArchiveKeySize)
                : -1;
        if (ReadFolderArchiveBytes(buffer, static_cast<std::size_t>(count), a.file, static_cast<std::int64_t>(at),
                                   a.key, keyPosition) < 0)
            return -1;
    }
    member.position += count;
    // eof is set only by a read made at or past the end. Such a read returns 0, and later reads
    // keep returning 0 until a successful read or a seek clears it.
    member.eof = false;
    return count;
}

int SeekArchivedMember(ArchivedMember& member, std::int64_t offset, int origin) {
    if (!member.archive) return -1;
    auto size = static_cast<std::int64_t>(member.entry.size);
    // Origins 0, 1 and 2 count from the start, the current position and the end. Any other origin
    // fails.
    std::int64_t base = origin == 0 ? 0 : origin == 1 ? member.position : origin == 2 ? size : -1;
    if (base < 0) return -1;
    std::int64_t target;
    // An overflowing sum saturates toward 0 or the size. Example: size 100, position 90, offset 20
    // from origin 1 gives 110, which is then clamped to 100.
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : size;
    member.position = std::clamp<std::int64_t>(target, 0, size);
    member.eof = false;
    return 0;
}

std::int64_t TellArchivedMember(const ArchivedMember& member) { return member.archive ? member.position : -1; }

// Returns -1 while eof is set and 0 otherwise.
int IsArchivedMemberEof(const ArchivedMember& member) { return member.eof ? -1 : 0; }

// Returns 1 whatever the member's state.
int PollArchivedMember(const ArchivedMember& member) { return 1; }

}  // namespace kit
