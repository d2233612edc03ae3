// Folder archives: opening, the header block's tables, search names and the
// directory walk.
#include "kit/folder_archive.h"

#include <new>

#include "kit/files.h"
#include "kit/sjis.h"

namespace kit {

namespace {

// Indexed by format version, which is why GetFolderArchiveLayout can return &kLayouts[version]
// once the range is checked. Each row follows the field order of FolderArchiveLayout: header size,
// file entry size, directory record size, field width, then the compressed-size, code-page and
// key-from-zero flags. Only the last row uses 8-byte fields.
constexpr FolderArchiveLayout kLayouts[] = {
    {24, 40, 16, 4, false, false, false},  // 0
    {24, 40, 16, 4, false, false, false},  // 1
    {24, 44, 16, 4, true, false, false},   // 2
    {24, 44, 16, 4, true, false, false},   // 3
    {28, 44, 16, 4, true, true, false},    // 4
    {28, 44, 16, 4, true, true, true},     // 5
    {48, 64, 32, 8, true, true, true},     // 6
};

// A header code page outside this list leaves context.codePage at the default, while
// header.codePage keeps the value the archive stored.
constexpr std::uint32_t kKnownCodePages[] = {932, 936, 949, 950, 1200, 1201, 1252, 32764, 32766, 32767, 65001};

// Assembles width bytes, least significant first; the widths used here are 2, 4 and 8, so the
// shift stays below 64. Example: bytes 0x34 0x12 with width 2 give 0x1234. The caller must already
// have checked that width bytes lie in bounds.
std::uint64_t ReadLe(const std::uint8_t* p, std::size_t width) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

// Reported once per archive, so that a damaged table does not flood the log
// on every lookup.
void ReportDamage(const FolderArchiveContext& context, const char* what) {
    // damageReported is mutable so that const readers such as NameMatches can set it; only
    // OpenFolderArchiveFile's reset of the context clears it again.
    if (context.damageReported) return;
    context.damageReported = true;
    ReportFolderArchiveProblem("kit archive " + context.path + ": " + what);
}

// ---- Characters of names in the archive's code page ----

struct NameChar {
    // 0 only when pos is at the end of the text; otherwise at least 1, so every walk over a text
    // advances.
    std::size_t length = 0;             // bytes
    // A character of several units keeps all bits set, so it never equals a separator, a dot, NUL
    // or an ASCII letter.
    std::uint32_t value = 0xFFFFFFFFu;  // the code of a one-unit character, else all bits
};

bool IsUtf16(std::uint32_t codePage) { return codePage == 1200 || codePage == 1201; }

// Code page 932 uses the Shift-JIS lead test; the other double-byte pages take any byte from 0x81
// to 0xFE as a lead, and every other page is treated as one byte per character here.
bool IsDoubleByteLead(std::uint32_t codePage, std::uint8_t b) {
    if (codePage == 932) return IsSjisLeadByte(b);
    bool eastAsian = codePage == 936 || codePage == 949 || codePage == 950;
    return eastAsian && b >= 0x81 && b <= 0xFE;
}

// The length comes from the lead byte alone; a stray continuation byte (0x80 to 0xBF) counts as
// one byte, and the following bytes are not checked.
std::size_t Utf8Length(std::uint8_t b) { return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1; }

NameChar ReadNameChar(std::uint32_t codePage, std::string_view text, std::size_t pos) {
    NameChar c;
    std::size_t left = text.size() - pos;
    if (left == 0) return c;
    auto b = static_cast<std::uint8_t>(text[pos]);
    // In UTF-16 every two-byte unit is one character, surrogates included.
    if (IsUtf16(codePage)) {
        if (left < 2) {
            c.length = 1;  // a lone half unit: kept as it is, never a letter
            return c;
        }
        auto b1 = static_cast<std::uint8_t>(text[pos + 1]);
        c.length = 2;
        // Example: bytes 0x41 0x00 read as 0x0041 ('A') in 1200, but as 0x4100 in 1201.
        c.value = codePage == 1200 ? (b | b1 << 8) : (b1 | b << 8);
        return c;
    }
    std::size_t length = 1;
    if (IsDoubleByteLead(codePage, b))
        length = 2;
    else if (codePage == 65001 && b >= 0x80)
        length = Utf8Length(b);
    // A character cut off by the end of the text shrinks to what is left, so nothing past the view
    // is read; cut to one byte, it then takes that byte's value.
    if (length > left) length = left;
    c.length = length;
    if (length == 1) c.value = b;
    return c;
}

bool IsSeparator(const NameChar& c) { return c.value == '\\' || c.value == '/'; }
// The end of the text and a NUL end a component just as a separator does.
bool EndsComponent(const NameChar& c) { return c.length == 0 || c.value == 0 || IsSeparator(c); }

// The end of the component that starts at pos.
std::size_t ComponentEnd(std::uint32_t codePage, std::string_view path, std::size_t pos) {
    while (pos < path.size()) {
        NameChar c = ReadNameChar(codePage, path, pos);
        if (EndsComponent(c)) break;
        pos += c.length;
    }
    return pos;
}

// How many "." characters a component is made of, when it is only dots.
int DotCount(std::uint32_t codePage, std::string_view component) {
    // Returns 0 for an empty component and for any holding another character, so "" and "a." both
    // give 0, while "..." gives 3, which callers treat as a plain name.
    int dots = 0;
    for (std::size_t pos = 0; pos < component.size();) {
        NameChar c = ReadNameChar(codePage, component, pos);
        if (c.value != '.') return 0;
        ++dots;
        pos += c.length;
    }
    return dots;
}

bool HasSeparator(std::uint32_t codePage, std::string_view path) {
    for (std::size_t pos = 0; pos < path.size();) {
        NameChar c = ReadNameChar(codePage, path, pos);
        // A NUL ends the path, so a separator after it is not seen.
        if (c.value == 0) return false;
        if (IsSeparator(c)) return true;
        pos += c.length;
    }
    return false;
}

// ---- Tables ----

std::uint64_t DirectoryTableSize(const FolderArchiveContext& context) {
    // Cannot underflow: OpenFolderArchiveFile checked that a directory record fits at
    // directoryTableStart inside the block.
    return context.headerBlock.size() - context.header.directoryTableStart;
}

// The name entry of a file entry matches the search name.
bool NameMatches(const FolderArchiveContext& context, const FolderArchiveFileEntry& entry,
                 const ArchiveSearchName& name) {
    const auto& block = context.headerBlock;
    // name.length counts 4-byte units; MakeArchiveSearchName keeps the byte count below
    // kArchiveSearchNameMax, so bytes is at most the size of name.bytes.
    std::uint64_t bytes = std::uint64_t{name.length} * 4;
    // Only a 4-byte prefix outside the block is reported as damage; a prefix inside whose name
    // runs past the end is just a mismatch.
    if (!FitsInFolderArchiveRegion(entry.nameOffset, 4, block.size())) {
        ReportDamage(context, "a file entry names a place outside the name table");
        return false;
    }
    if (!FitsInFolderArchiveRegion(entry.nameOffset, 4 + bytes, block.size())) return false;
    const std::uint8_t* p = block.data() + entry.nameOffset;
    // The stored record opens with a u16 unit count and a u16 parity, so most entries are rejected
    // on these before the bytes are compared.
    if (ReadLe(p, 2) != name.length || ReadLe(p + 2, 2) != name.parity) return false;
    // The stored search bytes are compared with the upper-cased, zero-padded bytes, so matching
    // ignores ASCII letter case.
    return std::equal(name.bytes.begin(), name.bytes.begin() + static_cast<std::ptrdiff_t>(bytes), p + 4);
}

// Scans the current directory for an entry with that name; directories match
// only when wantDirectory, files only when not.
bool ScanDirectory(FolderArchiveContext& context, const ArchiveSearchName& name, bool wantDirectory,
                   FolderArchiveFileEntry& out) {
    FolderArchiveDirectory dir;
    if (!ReadFolderArchiveDirectory(context, context.currentDirectory, dir)) return false;
    // A linear scan in table order: the first match wins, so of two entries with the same name the
    // earlier is found.
    for (std::uint64_t i = 0; i < dir.fileCount; ++i) {
        FolderArchiveFileEntry entry;
        // A failed entry read ends the scan instead of skipping it, since every later index lies
        // further out.
        if (!ReadFolderArchiveFileEntry(context, dir, i, entry)) {
            ReportDamage(context, "a directory lists entries outside its file table");
            return false;
        }
        if (entry.IsDirectory() != wantDirectory) continue;
        if (NameMatches(context, entry, name)) {
            out = entry;
            return true;
        }
    }
    return false;
}

// Walks the directories of a path. On failure returns -1 with the failing
// component's search name and the position after it.
int WalkDirectories(FolderArchiveContext& context, std::string_view path, ArchiveSearchName* failedName,
                    std::size_t* failedStart, std::size_t* failedEnd) {
    // The walk moves context.currentDirectory as it goes; FindEntry restores it afterwards,
    // ChangeFolderArchiveDirectory only when asked.
    std::uint32_t cp = context.codePage;
    std::size_t pos = 0;
    NameChar first = ReadNameChar(cp, path, 0);
    if (IsSeparator(first)) {
        // Offset 0 of the directory table is the root, the same directory OpenFolderArchiveFile
        // starts in.
        context.currentDirectory = 0;
        pos = first.length;
    }
    while (pos < path.size()) {
        std::size_t end = ComponentEnd(cp, path, pos);
        std::string_view component = path.substr(pos, end - pos);
        // The character that ended the component: a separator, a NUL, or length 0 at the end of
        // the text.
        NameChar stop = ReadNameChar(cp, path, end);
        bool ok = true;
        int dots = DotCount(cp, component);
        ArchiveSearchName name;
        if (component.empty() || dots == 1) {
            // An empty component (doubled separator) or "." stays.
        } else if (dots == 2) {
            // ".." fails at the root, whose parentOffset is FolderArchiveNone, or when the parent
            // record lies outside the table; the search name is still made so that failedName
            // holds the ".." component.
            FolderArchiveDirectory dir;
            ok = ReadFolderArchiveDirectory(context, context.currentDirectory, dir) &&
                 dir.parentOffset != FolderArchiveNone(*context.layout);
            if (ok) {
                FolderArchiveDirectory parent;
                ok = ReadFolderArchiveDirectory(context, dir.parentOffset, parent);
                if (ok) context.currentDirectory = dir.parentOffset;
            }
            MakeArchiveSearchName(context, name, component);
        } else {
            // Any other component must name a sub-directory of the current one; a name too long, a
            // missing name or a file's name fails here, which is how FindEntry learns the final
            // name.
            ok =
                MakeArchiveSearchName(context, name, component) == 0 && EnterFolderArchiveDirectory(context, name) == 0;
        }
        if (!ok) {
            if (failedName) *failedName = name;
            if (failedStart) *failedStart = pos;
            if (failedEnd) *failedEnd = end;
            return -1;
        }
        // A NUL ends the path. A trailing separator ends the loop with pos at the size, so "a/b/"
        // walks both directories and returns 0.
        if (stop.length == 0 || stop.value == 0) break;
        pos = end + stop.length;
    }
    return 0;
}

bool FindEntry(FolderArchiveContext& context, std::string_view path, FolderArchiveFileEntry& out) {
    if (!context.layout) return false;
    // Restored on every return path, so a lookup never moves the current directory whether it
    // finds something or not.
    std::uint64_t saved = context.currentDirectory;
    ArchiveSearchName name;
    bool haveName = false;
    if (!HasSeparator(context.codePage, path)) {
        haveName = MakeArchiveSearchName(context, name, path) == 0;
    } else {
        std::size_t failedStart = 0, failedEnd = 0;
        // Example: "sound\se.wav" enters "sound", then fails on "se.wav" with failedStart 6 and
        // failedEnd 12; the character there has length 0, so the name is kept and ScanDirectory
        // looks for the file inside "sound". A walk that succeeds leaves haveName false.
        if (WalkDirectories(context, path, &name, &failedStart, &failedEnd) != 0) {
            // Only the last component may name the file: a path whose middle
            // component is a file, or that ends in a separator, finds nothing.
            // "." and ".." never name a file; more dots are a plain name.
            NameChar stop = ReadNameChar(context.codePage, path, failedEnd);
            int dots = DotCount(context.codePage, path.substr(failedStart, failedEnd - failedStart));
            haveName = (stop.length == 0 || stop.value == 0) && dots != 1 && dots != 2;
        }
    }
    bool found = haveName && ScanDirectory(context, name, false, out);
    context.currentDirectory = saved;
    return found;
}

}  // namespace

const FolderArchiveLayout* GetFolderArchiveLayout(int version) {
    if (version < 0 || version > kFolderArchiveMaxVersion) return nullptr;
    return &kLayouts[version];
}

bool ReadFolderArchiveDirectory(const FolderArchiveContext& context, std::uint64_t offset,
                                FolderArchiveDirectory& out) {
    const FolderArchiveLayout& l = *context.layout;
    // offset is relative to the directory table; a record is four fields of fieldSize bytes: its
    // own offset, parent, entry count, first entry offset.
    if (!FitsInFolderArchiveRegion(offset, l.directorySize, DirectoryTableSize(context))) return false;
    const std::uint8_t* p = context.headerBlock.data() + context.header.directoryTableStart + offset;
    out.ownOffset = ReadLe(p, l.fieldSize);
    out.parentOffset = ReadLe(p + l.fieldSize, l.fieldSize);
    out.fileCount = ReadLe(p + 2 * l.fieldSize, l.fieldSize);
    out.firstFileOffset = ReadLe(p + 3 * l.fieldSize, l.fieldSize);
    return true;
}

bool ReadFolderArchiveFileEntry(const FolderArchiveContext& context, const FolderArchiveDirectory& directory,
                                std::uint64_t index, FolderArchiveFileEntry& out) {
    const FolderArchiveLayout& l = *context.layout;
    std::uint64_t tableSize = context.headerBlock.size() - context.header.fileTableStart;
    if (directory.firstFileOffset > tableSize || index > (tableSize - directory.firstFileOffset) / l.fileEntrySize)
        return false;
    std::uint64_t offset = directory.firstFileOffset + index * l.fileEntrySize;
    if (!FitsInFolderArchiveRegion(offset, l.fileEntrySize, tableSize)) return false;
    const std::uint8_t* p = context.headerBlock.data() + context.header.fileTableStart + offset;
    std::size_t f = l.fieldSize;
    out.nameOffset = ReadLe(p, f);
    out.attributes = ReadLe(p + f, f);
    // The three times are 8 bytes whatever the field width, which puts the later fields at 2f + 24
    // and beyond.
    out.creationTime = ReadLe(p + 2 * f, 8);
    out.accessTime = ReadLe(p + 2 * f + 8, 8);
    out.writeTime = ReadLe(p + 2 * f + 16, 8);
    out.dataOffset = ReadLe(p + 2 * f + 24, f);
    out.size = ReadLe(p + 3 * f + 24, f);
    // Without the field (versions 0 and 1) the size is FolderArchiveNone, so every entry reads as
    // stored; a directory never counts as compressed.
    out.compressedSize = l.hasCompressedSize ? ReadLe(p + 4 * f + 24, f) : FolderArchiveNone(l);
    out.compressed = l.hasCompressedSize && out.compressedSize != FolderArchiveNone(l) && !out.IsDirectory();
    return true;
}

bool ReadFolderArchiveStoredName(const FolderArchiveContext& context, const FolderArchiveFileEntry& entry,
                                 std::string& out) {
    const auto& block = context.headerBlock;
    if (!FitsInFolderArchiveRegion(entry.nameOffset, 4, block.size())) return false;
    // Record layout: u16 unit count, u16 parity, count x 4 bytes of search name, then the stored
    // name ending in NUL (two zero bytes in UTF-16).
    std::uint64_t searchBytes = ReadLe(block.data() + entry.nameOffset, 2) * 4;
    std::uint64_t start = entry.nameOffset + 4;
    if (!FitsInFolderArchiveRegion(start, searchBytes, block.size())) return false;
    start += searchBytes;
    std::size_t unit = IsUtf16(context.codePage) ? 2 : 1;
    // A name with no terminator before the end of the block counts as damaged and gives false.
    for (std::uint64_t pos = start; pos + unit <= block.size(); pos += unit) {
        bool nul = block[pos] == 0 && (unit == 1 || block[pos + 1] == 0);
        if (nul) {
            out.assign(reinterpret_cast<const char*>(block.data() + start), pos - start);
            return true;
        }
    }
    return false;
}

int OpenFolderArchiveFile(FolderArchiveContext& context, std::string_view archivePath, std::string_view keyText) {
    // Any earlier archive is closed first; the reset then clears every field, damageReported and
    // the key included.
    CloseFolderArchive(context);
    context = FolderArchiveContext{};
    context.path.assign(archivePath);
    context.file = OpenRawFile(archivePath, FileMode::Read);
    if (context.file < 0) return -1;
    auto fail = [&](const char* what) {
        // Failures with no text (open, size, magic) stay quiet; a report is made only once the
        // file reads as an archive.
        if (what) ReportDamage(context, what);
        CloseFolderArchive(context);
        return -1;
    };
    context.fileSize = GetRawFileSize(context.file);
    if (context.fileSize < 0) return fail(nullptr);
    MakeFolderArchiveKey(keyText, context.key);

    std::uint8_t head[48] = {};
    // First only the magic and the version, descrambled from key index 0, to test the key.
    if (ReadFolderArchiveBytes(head, 4, context.file, 0, context.key, 0) < 0) return fail(nullptr);
    if (head[0] != kFolderArchiveMagic0 || head[1] != kFolderArchiveMagic1) {
        context.key = MakeFolderArchiveSecondKey();
        if (ReadFolderArchiveBytes(head, 4, context.file, 0, context.key, 0) < 0) return fail(nullptr);
        if (head[0] != kFolderArchiveMagic0 || head[1] != kFolderArchiveMagic1) return fail(nullptr);
    }
    int version = static_cast<int>(ReadLe(head + 2, 2));
    const FolderArchiveLayout* layout = GetFolderArchiveLayout(version);
    if (!layout) return fail("this version of the format cannot be read");
    // head is 48 bytes, the largest headerSize; the rest of the header is descrambled at key index
    // 4, following the first four bytes.
    if (ReadFolderArchiveBytes(head + 4, layout->headerSize - 4, context.file, 4, context.key, 4) < 0)
        return fail("the header is cut short");

    FolderArchiveHeader& h = context.header;
    std::size_t f = layout->fieldSize;
    h.version = static_cast<std::uint16_t>(version);
    h.headerBlockSize = static_cast<std::uint32_t>(ReadLe(head + 4, 4));
    h.dataStart = ReadLe(head + 8, f);
    h.nameTableStart = ReadLe(head + 8 + f, f);
    h.fileTableStart = ReadLe(head + 8 + 2 * f, f);
    h.directoryTableStart = ReadLe(head + 8 + 3 * f, f);
    h.codePage = layout->hasCodePage ? ReadLe(head + 8 + 4 * f, f) : kFolderArchiveDefaultCodePage;
    context.layout = layout;
    context.codePage = kFolderArchiveDefaultCodePage;
    for (std::uint32_t known : kKnownCodePages)
        if (h.codePage == known) context.codePage = known;

    auto fileSize = static_cast<std::uint64_t>(context.fileSize);
    // nameTableStart is the file position of the header block, which must lie wholly inside the
    // file.
    if (!FitsInFolderArchiveRegion(h.nameTableStart, h.headerBlockSize, fileSize) || h.dataStart > fileSize)
        return fail("the header block lies outside the file");
    // The file and directory tables are offsets inside the header block; at least one directory
    // record (the root) must fit.
    if (h.fileTableStart > h.headerBlockSize ||
        !FitsInFolderArchiveRegion(h.directoryTableStart, layout->directorySize, h.headerBlockSize))
        return fail("the tables lie outside the header block");
    try {
        // headerBlockSize was just checked against the file size; a failed allocation is turned
        // into a refusal instead of escaping.
        context.headerBlock.resize(h.headerBlockSize);
    } catch (const std::bad_alloc&) {
        return fail("no memory for the header block");
    }
    // With keyFromZero the block descrambles as if it began at key index 0; earlier versions
    // continue the key from its file position.
    std::int64_t keyPosition = layout->keyFromZero ? 0 : static_cast<std::int64_t>(h.nameTableStart);
    if (ReadFolderArchiveBytes(context.headerBlock.data(), h.headerBlockSize, context.file,
                               static_cast<std::int64_t>(h.nameTableStart), context.key, keyPosition) < 0)
        return fail("the header block cannot be read");
    context.currentDirectory = 0;
    return 0;
}

int CloseFolderArchive(FolderArchiveContext& context) {
    // path, header and key stay; a null layout makes later lookups and directory changes fail with
    // -1 or false.
    if (context.file >= 0) CloseRawFile(context.file);
    context.file = -1;
    context.headerBlock.clear();
    // clear alone keeps the capacity; shrink_to_fit hands the block's memory back.
    context.headerBlock.shrink_to_fit();
    context.layout = nullptr;
    return 0;
}

int MakeArchiveSearchName(const FolderArchiveContext& context, ArchiveSearchName& out, std::string_view component,
                          std::size_t* byteLength) {
    out = ArchiveSearchName{};
    std::uint32_t cp = context.codePage;
    std::size_t length = 0;
    std::uint32_t parity = 0;
    for (std::size_t pos = 0; pos < component.size();) {
        NameChar c = ReadNameChar(cp, component, pos);
        if (EndsComponent(c)) break;
        // The + 1 keeps the byte count below the maximum, so at least one zero byte of padding
        // always follows. Example: "se.wav" is 6 bytes, giving (6 + 4) / 4 = 2 units, 8 bytes with
        // 2 zeroes; a 4-byte name also takes 2 units. On -1, out may be partly filled.
        if (length + c.length + 1 > kArchiveSearchNameMax) return -1;
        for (std::size_t i = 0; i < c.length; ++i)
            out.bytes[length + i] = static_cast<std::uint8_t>(component[pos + i]);
        // Only a one-unit ASCII a to z is raised; the bytes of a character of several units keep
        // their value even when one of them lies in that range.
        if (c.value >= 'a' && c.value <= 'z') {
            // Upper-case the letter in whichever byte holds it.
            std::size_t at = IsUtf16(cp) && cp == 1201 ? length + 1 : length;
            out.bytes[at] = static_cast<std::uint8_t>(out.bytes[at] - 0x20);
        }
        // The parity sums the bytes after upper-casing and keeps the low 16 bits.
        for (std::size_t i = 0; i < c.length; ++i) parity += out.bytes[length + i];
        length += c.length;
        pos += c.length;
    }
    out.length = static_cast<std::uint16_t>((length + 4) / 4);
    out.parity = static_cast<std::uint16_t>(parity);
    if (byteLength) *byteLength = length;
    return 0;
}

int EnterFolderArchiveDirectory(FolderArchiveContext& context, const ArchiveSearchName& name) {
    FolderArchiveFileEntry entry;
    if (!ScanDirectory(context, name, true, entry)) return -1;
    FolderArchiveDirectory dir;
    // For a directory entry dataOffset is its record in the directory table; checking it first
    // means currentDirectory always points at a readable record.
    if (!ReadFolderArchiveDirectory(context, entry.dataOffset, dir)) {
        ReportDamage(context, "a directory entry points outside the directory table");
        return -1;
    }
    context.currentDirectory = entry.dataOffset;
    return 0;
}

int ChangeFolderArchiveDirectory(FolderArchiveContext& context, std::string_view path, bool restoreOnFailure,
                                 ArchiveSearchName* failedName) {
    if (!context.layout) return -1;
    std::uint64_t start = context.currentDirectory;
    if (WalkDirectories(context, path, failedName, nullptr, nullptr) == 0) return 0;
    // Without restoring, the current directory stays at the last one the walk reached:
    // "a/b/missing" leaves it in "a/b".
    if (restoreOnFailure) context.currentDirectory = start;
    return -1;
}

bool FindFolderArchiveEntry32(FolderArchiveContext& context, std::string_view path, FolderArchiveFileEntry& out) {
    // A field width of 4 means versions 0 to 5, and 8 version 6.
    return context.layout && context.layout->fieldSize == 4 && FindEntry(context, path, out);
}

bool FindFolderArchiveEntry64(FolderArchiveContext& context, std::string_view path, FolderArchiveFileEntry& out) {
    return context.layout && context.layout->fieldSize == 8 && FindEntry(context, path, out);
}

bool FindFolderArchiveEntry(FolderArchiveContext& context, std::string_view path, FolderArchiveFileEntry& out) {
    return FindEntry(context, path, out);
}

int GetFolderArchiveFileInfo(FolderArchiveContext& context, std::string_view sjisPath, std::int64_t& position,
                             std::int64_t& size) {
    std::string inner;
    FolderArchiveFileEntry entry;
    // The Shift-JIS path is converted into the archive's code page first; a character with no
    // equivalent there counts as not found.
    if (!ConvertSjisToArchiveCodePage(context.codePage, sjisPath, inner) || !FindEntry(context, inner, entry))
        return -1;
    // Cannot underflow: open checked that dataStart does not exceed the file size; a member's
    // dataOffset is counted from dataStart.
    if (entry.dataOffset > static_cast<std::uint64_t>(context.fileSize) - context.header.dataStart) return -1;
    position = static_cast<std::int64_t>(context.header.dataStart + entry.dataOffset);
    size = static_cast<std::int64_t>(entry.size);
    return 0;
}

}  // namespace kit
