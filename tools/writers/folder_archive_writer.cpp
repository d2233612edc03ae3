// Writes folder archives: the tree of names, the header block, the member
// data and the scrambling, field by field.
#include "writers/folder_archive_writer.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>

#include "kit/files.h"
#include "kit/folder_archive.h"
#include "kit/sjis.h"

namespace tsuzuri::writers {

namespace {

// One node of the folder tree, kept in a single vector and linked by index. Index 0 is the unnamed
// root, and folders made only as parents of a path have no item.
struct Node {
    std::string name;  // Shift-JIS
    bool isFolder = true;
    const FolderArchiveItem* item = nullptr;
    std::vector<std::size_t> children;
    std::uint64_t directoryOffset = 0;  // folders: their record in the directory table
};

// Writes width little-endian bytes into space the caller has already sized.
void PutLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Lets callers that pass no error pointer still get the false return.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Finds or makes the child of a folder with that name (letter case aside).
std::size_t ChildNamed(std::vector<Node>& nodes, std::size_t parent, const std::string& name, bool isFolder,
                       bool& existed) {
    // The search keeps children in first-seen order, and that order becomes the file table order.
    for (std::size_t c : nodes[parent].children) {
        if (kit::EqualsSjisNoCase(nodes[c].name, name)) {
            existed = true;
            return c;
        }
    }
    existed = false;
    nodes.push_back(Node{name, isFolder, nullptr, {}, 0});
    nodes[parent].children.push_back(nodes.size() - 1);
    return nodes.size() - 1;
}

bool BuildTree(const std::vector<FolderArchiveItem>& items, std::vector<Node>& nodes, std::string* error) {
    // Resets the vector to just the root, so no earlier tree is left behind.
    nodes.assign(1, Node{});
    for (const FolderArchiveItem& item : items) {
        std::vector<std::string> parts;
        // Backslash and slash both separate parts, and empty parts are dropped, so "a//b" and
        // "\a\b" name the same item.
        for (std::string& p : kit::SplitSjis(item.path, "\\/"))
            if (!p.empty()) parts.push_back(std::move(p));
        if (parts.empty()) return Fail(error, "an item has an empty path");
        std::size_t at = 0;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (parts[k] == "." || parts[k] == "..") return Fail(error, "a path holds . or ..: " + item.path);
            bool last = k + 1 == parts.size();
            // Every part before the last is a folder; the last part takes the item's own kind.
            bool folder = !last || item.isFolder;
            bool existed = false;
            at = ChildNamed(nodes, at, parts[k], folder, existed);
            // A node is reused only when both sides are folders and, for the last part, no item
            // has claimed it yet. So a file "a" followed by "a/b" fails, while "a/b" followed by a
            // folder item "a" succeeds.
            if (existed && (!nodes[at].isFolder || !folder || (last && nodes[at].item)))
                return Fail(error, "a name repeats: " + item.path);
            // Keeps a pointer into items, so items must outlive the tree's use in
            // BuildFolderArchive.
            if (last) nodes[at].item = &item;
        }
    }
    return true;
}

}  // namespace

std::uint64_t FileTimeFromUnixSeconds(std::int64_t seconds) {
    // FILETIME counts 100-nanosecond ticks, so Unix second 0 becomes 11644473600 * 10000000 =
    // 116444736000000000; times before 1601 clamp to 0.
    constexpr std::int64_t kEpochDifference = 11644473600;  // 1601 to 1970
    if (seconds < -kEpochDifference) return 0;
    return static_cast<std::uint64_t>(seconds + kEpochDifference) * 10000000u;
}

bool BuildFolderArchive(const std::vector<FolderArchiveItem>& items, const FolderArchiveWriteOptions& options,
                        std::vector<std::uint8_t>& out, std::string* error) {
    out.clear();
    const kit::FolderArchiveLayout* layout = kit::GetFolderArchiveLayout(options.version);
    if (!layout) return Fail(error, "version out of range");
    // Layouts without a code page field have nowhere in the header to record any page but 932.
    if (!layout->hasCodePage && options.codePage != 932) return Fail(error, "this version takes only code page 932");
    std::vector<Node> nodes;
    if (!BuildTree(items, nodes, error)) return false;

    kit::FolderArchiveContext names;  // only its code page, for search names
    names.codePage = options.codePage;
    const std::size_t f = layout->fieldSize;
    const std::uint64_t none = kit::FolderArchiveNone(*layout);
    // The largest member size accepted is one less than the all-ones value of the field width.
    const std::uint64_t fieldMax = f == 8 ? ~std::uint64_t{0} - 1 : 0xFFFFFFFEu;

    // Folders breadth first: the root, then each level; each folder's
    // entries lie together in the file table.
    std::vector<std::size_t> folders{0};
    // The folders list grows while it is walked, which gives breadth-first order: the root, its
    // subfolders, then theirs.
    for (std::size_t k = 0; k < folders.size(); ++k)
        for (std::size_t c : nodes[folders[k]].children)
            if (nodes[c].isFolder) folders.push_back(c);
    std::map<std::size_t, std::size_t> parentOf;
    for (std::size_t k = 0; k < folders.size(); ++k) {
        // A folder's directory offset is its breadth-first index times the record size, a position
        // inside the directory table.
        nodes[folders[k]].directoryOffset = k * layout->directorySize;
        // Maps every child, file or folder, to its folder, for each folder's parent field.
        for (std::size_t c : nodes[folders[k]].children) parentOf[c] = folders[k];
    }

    // Name table, with each entry's offset.
    std::vector<std::uint8_t> nameTable;
    std::map<std::size_t, std::uint64_t> nameOffset;
    // Starts at 1 to skip the unnamed root.
    for (std::size_t n = 1; n < nodes.size(); ++n) {
        std::string stored;
        if (!kit::ConvertSjisToArchiveCodePage(options.codePage, nodes[n].name, stored))
            return Fail(error, "a name does not convert into the code page: " + nodes[n].name);
        kit::ArchiveSearchName search;
        std::size_t length = 0;
        // The search name must cover the whole stored name; a shorter length means something in
        // the name cut it off, so the name is refused.
        if (kit::MakeArchiveSearchName(names, search, stored, &length) != 0 || length != stored.size())
            return Fail(error, "a name is too long or holds a separator: " + nodes[n].name);
        // The code pages 1200 and 1201 end names with a two-byte NUL; all others use one byte.
        std::size_t nul = options.codePage == 1200 || options.codePage == 1201 ? 2 : 1;
        std::size_t at = nameTable.size();
        // Each entry holds a u16 length, a u16 parity, the search units, then the name and its
        // NUL, padded to four bytes. For example, length 2 and a 5-byte name give 4+8+5+1 = 18,
        // rounded up to 20.
        std::size_t size = 4 + search.length * 4u + stored.size() + nul;
        nameTable.resize(at + (size + 3) / 4 * 4, 0);
        PutLe(nameTable, at, search.length, 2);
        PutLe(nameTable, at + 2, search.parity, 2);
        std::copy_n(search.bytes.begin(), search.length * 4u, nameTable.begin() + static_cast<std::ptrdiff_t>(at + 4));
        std::copy(stored.begin(), stored.end(),
                  nameTable.begin() + static_cast<std::ptrdiff_t>(at + 4 + search.length * 4u));
        nameOffset[n] = at;
    }

    // Member data, in file table order, and the file and directory tables.
    const kit::FolderArchiveKey key = [&] {
        kit::FolderArchiveKey k;
        // The second key does not use keyText.
        if (options.secondKey) return kit::MakeFolderArchiveSecondKey();
        kit::MakeFolderArchiveKey(options.keyText, k);
        return k;
    }();
    const std::uint64_t dataStart = layout->headerSize;
    std::vector<std::uint8_t> data, fileTable, directoryTable(folders.size() * layout->directorySize);
    for (std::size_t k = 0; k < folders.size(); ++k) {
        const Node& folder = nodes[folders[k]];
        // Each folder's children are appended in one run, so first is the byte offset where that
        // folder's entries begin.
        std::uint64_t first = fileTable.size();
        std::size_t at = k * layout->directorySize;
        PutLe(directoryTable, at, folder.directoryOffset, f);
        PutLe(directoryTable, at + f, k == 0 ? none : nodes[parentOf[folders[k]]].directoryOffset, f);
        PutLe(directoryTable, at + 2 * f, folder.children.size(), f);
        PutLe(directoryTable, at + 3 * f, first, f);
        for (std::size_t c : folder.children) {
            const Node& node = nodes[c];
            std::size_t e = fileTable.size();
            fileTable.resize(e + layout->fileEntrySize, 0);
            const FolderArchiveItem* item = node.item;
            // For a subfolder, the data offset field carries its directory offset, the size stays
            // 0 and the packed size stays none.
            std::uint64_t dataOffset = node.directoryOffset, size = 0, packedSize = none;
            if (!node.isFolder) {
                const std::vector<std::uint8_t>& bytes = item->data;
                size = bytes.size();
                if (size > fieldMax) return Fail(error, "a member is too large for this version: " + item->path);
                std::vector<std::uint8_t> stored;
                // Compresses only when the layout has a packed size field and the item allows it;
                // members larger than 0xFFFFFFF0 bytes are stored plain.
                bool compress = layout->hasCompressedSize && item->compression != FolderArchiveCompression::Store &&
                                size <= 0xFFFFFFF0u;
                if (compress) {
                    stored = EncodeFolderArchiveLz(bytes.data(), bytes.size());
                    // WhenSmaller keeps the plain bytes unless compression saves at least one
                    // byte.
                    if (item->compression == FolderArchiveCompression::WhenSmaller && stored.size() >= bytes.size())
                        compress = false;
                }
                if (!compress) stored = bytes;
                if (compress) packedSize = stored.size();
                dataOffset = data.size();
                // The key stream starts at the member's size in keyFromZero layouts, otherwise at
                // its absolute file offset, since data begins right after the header.
                std::uint64_t keyPosition = layout->keyFromZero ? size : dataStart + dataOffset;
                kit::XorFolderArchiveData(stored.data(), stored.size(), keyPosition, key);
                data.insert(data.end(), stored.begin(), stored.end());
            }
            PutLe(fileTable, e, nameOffset[c], f);
            PutLe(fileTable, e + f, node.isFolder ? kit::kFolderArchiveDirectoryAttribute : 0x20, f);
            // Implied folders have no item and keep zero times.
            if (item) {
                PutLe(fileTable, e + 2 * f, item->creationTime, 8);
                PutLe(fileTable, e + 2 * f + 8, item->accessTime, 8);
                PutLe(fileTable, e + 2 * f + 16, item->writeTime, 8);
            }
            PutLe(fileTable, e + 2 * f + 24, dataOffset, f);
            PutLe(fileTable, e + 3 * f + 24, size, f);
            if (layout->hasCompressedSize) PutLe(fileTable, e + 4 * f + 24, packedSize, f);
        }
    }

    // The block holds the name table, the file table and the directory table in that order; the
    // table starts are offsets within the block.
    std::vector<std::uint8_t> block = nameTable;
    std::uint64_t fileTableStart = block.size();
    block.insert(block.end(), fileTable.begin(), fileTable.end());
    std::uint64_t directoryTableStart = block.size();
    block.insert(block.end(), directoryTable.begin(), directoryTable.end());
    std::uint64_t nameTableStart = dataStart + data.size();
    // The header stores the block size in four bytes; with 4-byte fields, the end of the block
    // must also fit.
    if (block.size() > 0xFFFFFFFFu || (f == 4 && nameTableStart + block.size() > 0xFFFFFFFFu))
        return Fail(error, "the archive is too large for this version");
    // Scrambles the whole block in one pass, keyed at the name table's file position, or at 0 in
    // keyFromZero layouts.
    kit::XorFolderArchiveData(block.data(), block.size(), layout->keyFromZero ? 0 : nameTableStart, key);

    // The image is the header, then the data, then the block; the header is always scrambled from
    // position 0.
    out.assign(layout->headerSize, 0);
    out[0] = kit::kFolderArchiveMagic0;
    out[1] = kit::kFolderArchiveMagic1;
    PutLe(out, 2, static_cast<std::uint64_t>(options.version), 2);
    PutLe(out, 4, block.size(), 4);
    PutLe(out, 8, dataStart, f);
    PutLe(out, 8 + f, nameTableStart, f);
    PutLe(out, 8 + 2 * f, fileTableStart, f);
    PutLe(out, 8 + 3 * f, directoryTableStart, f);
    if (layout->hasCodePage) PutLe(out, 8 + 4 * f, options.codePage, f);
    kit::XorFolderArchiveData(out.data(), out.size(), 0, key);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), block.begin(), block.end());
    return true;
}

bool PackFolderIntoArchive(const std::string& folder, const std::string& archivePath,
                           const FolderArchiveWriteOptions& options, FolderArchiveCompression compression,
                           std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return Fail(error, "not a folder: " + folder);
    std::vector<fs::path> paths;
    // The loop stops at the first listing error, and that error is reported below.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        paths.push_back(it->path());
    if (ec) return Fail(error, "cannot list " + folder + ": " + ec.message());
    // Sorting makes the order independent of the directory listing, places parents before their
    // children, and makes equal trees give equal archives.
    std::sort(paths.begin(), paths.end());

    std::vector<FolderArchiveItem> items;
    for (const fs::path& p : paths) {
        FolderArchiveItem item;
        // The generic form uses forward slashes, which BuildTree splits on.
        std::string relative = fs::relative(p, folder, ec).generic_string();
        if (ec || !kit::Utf8ToCp932(relative, item.path))
            return Fail(error, "a name has no Shift-JIS form: " + p.string());
        item.isFolder = fs::is_directory(p, ec);
        item.compression = compression;
        auto written = fs::last_write_time(p, ec);
        if (!ec) {
            auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::file_clock::to_sys(written).time_since_epoch());
            // All three times take the last write time; when that cannot be read, they stay as
            // default-constructed.
            item.writeTime = item.creationTime = item.accessTime = FileTimeFromUnixSeconds(seconds.count());
        }
        if (!item.isFolder) {
            std::ifstream in(p, std::ios::binary);
            item.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // A file that fails to open or read sets failbit without eofbit, and that case is
            // reported here.
            if (!in.good() && !in.eof()) return Fail(error, "cannot read " + p.string());
        }
        items.push_back(std::move(item));
    }
    std::vector<std::uint8_t> image;
    if (!BuildFolderArchive(items, options, image, error)) return false;
    // Through a temporary file, so a failed write leaves the old archive whole.
    std::string enginePath;
    // WriteFileAtomic takes Shift-JIS engine paths, so the UTF-8 path is converted first.
    if (!kit::Utf8ToCp932(archivePath, enginePath))
        return Fail(error, "the archive path has characters Shift-JIS lacks: " + archivePath);
    if (!kit::WriteFileAtomic(enginePath, image)) return Fail(error, "cannot write " + archivePath);
    return true;
}

}  // namespace tsuzuri::writers
