/*
 * Turns a list of named members into one archive image in memory, and can write that image to
 * disk. BuildDataArchive takes the layout and header letters from the write kind. It sizes every
 * index entry as the longest name plus the room its numbers need, then writes the header and a
 * zero-filled index. After that it appends the member bytes in the given order, scrambling each
 * one for the scrambled script kind. WriteDataArchive wraps the build in an atomic file write.
 * AssignScriptLineBases runs before a script build so each entry carries its running line total.
 */
#include "writers/data_archive_writer.h"

#include <algorithm>
#include <cstring>

#include "data/data_archive.h"
#include "data/script_scrambling.h"
#include "kit/files.h"

namespace tsuzuri::writers {

namespace {

// Stores the value's bits little-endian, so a negative line base keeps its bit pattern.
void PutI32(std::uint8_t* p, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Music falls to the default and shares the picture layout, which has no line base field.
DataArchiveLayout LayoutOf(DataArchiveWriteKind kind) {
    switch (kind) {
    case DataArchiveWriteKind::ScriptPlain:
    case DataArchiveWriteKind::ScriptScrambled: return DataArchiveLayout::Script;
    case DataArchiveWriteKind::Append: return DataArchiveLayout::Append;
    default: return DataArchiveLayout::Picture;
    }
}

DataArchiveHeader HeaderOf(DataArchiveWriteKind kind) {
    DataArchiveHeader header;
    // Only the scrambled script kind is marked 'E'; every other kind, plain script included, gets
    // 'N'.
    header.variant = kind == DataArchiveWriteKind::ScriptScrambled ? 'E' : 'N';
    switch (kind) {
    case DataArchiveWriteKind::ScriptPlain:
    case DataArchiveWriteKind::ScriptScrambled: header.kind = '0'; break;
    case DataArchiveWriteKind::Append: header.kind = '2'; break;
    default: header.kind = '1'; break;
    }
    return header;
}

}  // namespace

std::vector<std::uint8_t> BuildDataArchive(DataArchiveWriteKind kind,
                                           const std::vector<DataArchiveMember>& members, std::string& error) {
    const DataArchiveLayout layout = LayoutOf(kind);
    // Script, picture and music archives keep the build tool's sizing (the
    // longest name + 13); an append archive needs one more byte for its type.
    const std::size_t room = layout == DataArchiveLayout::Append ? 14 : 13;
    if (members.size() > 0xFFFF) {
        error = "more than 65535 members";
        return {};
    }
    std::size_t longest = 0;
    for (const auto& m : members) {
        if (m.name.empty() || m.name.find('\0') != std::string::npos) {
            error = "a member name is empty or holds a NUL";
            return {};
        }
        longest = std::max(longest, m.name.size());
    }
    // Example: a longest name of 10 bytes in a script archive gives es = 23, with the name at
    // 0..9, a zero at 10, the line base at 11, the size at 15 and the offset at 19; an append
    // archive gets 24, with the type byte at 11.
    const std::size_t es = longest + room;
    if (es > 0xFFFF) {
        error = "a member name is too long";
        return {};
    }
    const std::size_t n = members.size();
    // Counts the header, the index and all member bytes, checked before any allocation so that
    // every offset fits in the signed 32-bit field.
    std::size_t total = kDataArchiveHeaderSize + n * es;
    for (const auto& m : members) total += m.bytes.size();
    if (total > 0x7FFFFFFF) {
        error = "the archive would pass 2 GiB";
        return {};
    }

    // Zero fill ends each shorter name with a NUL and leaves the line base field zero in picture
    // layouts.
    std::vector<std::uint8_t> out(kDataArchiveHeaderSize + n * es, 0);
    DataArchiveHeader header = HeaderOf(kind);
    header.entrySize = static_cast<std::uint16_t>(es);
    header.entryCount = static_cast<std::uint16_t>(n);
    WriteDataArchiveHeader(header, out.data());
    out.reserve(total);

    // Offsets are absolute file positions; the first member starts right after the index.
    std::size_t offset = out.size();
    for (std::size_t j = 0; j < n; ++j) {
        const DataArchiveMember& m = members[j];
        std::uint8_t* entry = out.data() + kDataArchiveHeaderSize + j * es;
        std::memcpy(entry, m.name.data(), m.name.size());
        if (layout == DataArchiveLayout::Append) entry[es - 13] = static_cast<std::uint8_t>(m.type);
        if (layout != DataArchiveLayout::Picture) PutI32(entry + es - 12, m.lineBase);
        PutI32(entry + es - 8, static_cast<std::int32_t>(m.bytes.size()));
        PutI32(entry + es - 4, static_cast<std::int32_t>(offset));
        offset += m.bytes.size();
    }
    for (const auto& m : members) {
        const std::size_t at = out.size();
        out.insert(out.end(), m.bytes.begin(), m.bytes.end());
        // Scrambles the copy in place, so the caller's members stay plain; the header and index
        // are never scrambled.
        if (kind == DataArchiveWriteKind::ScriptScrambled)
            ScrambleScriptMember(out.data() + at, m.bytes.size());
    }
    return out;
}

bool WriteDataArchive(std::string_view path, DataArchiveWriteKind kind,
                      const std::vector<DataArchiveMember>& members, std::string& error) {
    std::vector<std::uint8_t> bytes = BuildDataArchive(kind, members, error);
    // BuildDataArchive returns an empty vector on each failure, with error already set.
    if (bytes.empty()) return false;
    if (!kit::WriteFileAtomic(path, bytes)) {
        error = "cannot write " + std::string(path);
        return false;
    }
    return true;
}

void AssignScriptLineBases(std::vector<DataArchiveMember>& members) {
    std::int32_t base = 0;
    for (auto& m : members) {
        m.lineBase = base;
        // Members shorter than 14 bytes add no lines. The count is a little-endian u16 at bytes 12
        // and 13, so members with 100 and 30 lines get bases 0 and 100.
        if (m.bytes.size() >= 14) base += m.bytes[12] | (m.bytes[13] << 8);
    }
}

}  // namespace tsuzuri::writers
