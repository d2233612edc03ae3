// The engine's own archives (compiled scripts, compressed pictures, WADY
// music): a 16-byte header, a table of fixed-size index entries, then the
// members at absolute file offsets. The indexes are read once at start-up and
// kept in memory; a member is read by opening the archive file again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

constexpr int kDataArchiveHeaderSize = 16;

// Byte 3 of the header.
enum class DataArchiveKind : char {
    Script = '0',
    Picture = '1',
    Append = '2',
};

// Byte 2 of a script archive's header.
enum class DataArchiveVariant : char {
    Scrambled = 'E',
    Plain = 'N',
};

// Member types of append archives (the signed byte at es - 13).
enum AppendMemberType : int {
    kAppendCompiledScript = 0,
    kAppendCompressedImage = 1,
    kAppendOggSound = 2,
    kAppendMpegMovie = 7,
};

struct DataArchiveHeader {
    std::uint8_t magic[2] = {'T', 'N'};
    char variant = 'N';
    char kind = '0';
    std::uint16_t entrySize = 0;
    std::uint16_t entryCount = 0;
};

// Which numbers an entry carries at its end; a music archive has the picture
// archive's layout.
enum class DataArchiveLayout {
    Script,   // line base, size, offset
    Picture,  // size, offset
    Append,   // type, extra (line base), size, offset
};

// Where an entry's numbers begin, counted back from the entry's end; the name
// and its NUL must end before them.
constexpr int DataArchiveNumbersSize(DataArchiveLayout layout) {
    return layout == DataArchiveLayout::Script ? 12 : layout == DataArchiveLayout::Picture ? 8 : 13;
}

struct DataArchiveEntry {
    std::string name;  // Shift-JIS, as stored
    std::int32_t type = 0;
    std::int32_t lineBase = 0;
    std::int32_t size = 0;
    std::int32_t offset = 0;
};

struct DataArchiveIndex {
    std::string path;   // relative to the data folder
    int present = 0;    // the file could be opened
    int count = 0;
    std::vector<std::string> names;  // upper-cased; position = entry number
    std::vector<std::int32_t> offsets;
    std::vector<std::int32_t> sizes;
    std::vector<std::int32_t> lineBases;  // script and append archives
    std::vector<std::int32_t> types;      // append archives
    int scrambled = 0;                    // script archives of variant 'E'
};

// Reads the 16 header bytes; false when fewer are given.
bool ParseDataArchiveHeader(const std::uint8_t* bytes, std::size_t size, DataArchiveHeader& header);
void WriteDataArchiveHeader(const DataArchiveHeader& header, std::uint8_t out[kDataArchiveHeaderSize]);

// Builds an index from the entry table (header.entryCount entries of
// header.entrySize bytes, as read from offset 16 of a file of fileSize bytes).
// Every entry is checked: the entry size must hold the layout's numbers and a
// name byte, the table must lie inside the file, each name must end with a NUL
// before the numbers, and each member must lie inside the file. On failure the
// index is left empty and error says why (ASCII).
bool BuildDataArchiveIndex(const DataArchiveHeader& header, const std::uint8_t* table,
                           std::size_t tableSize, std::int64_t fileSize, DataArchiveLayout layout,
                           DataArchiveIndex& index, std::string& error);

// Reads one archive file: its header, then (when accept is null or accepts
// the header) its index. Returns false (index empty, error set) when the file
// cannot be opened, its header is refused or its index is damaged. opened
// tells whether the file could be opened.
using DataArchiveHeaderTest = bool (*)(const DataArchiveHeader& header);
bool ReadDataArchiveFile(std::string_view path, DataArchiveLayout layout, DataArchiveHeaderTest accept,
                         DataArchiveHeader& header, DataArchiveIndex& index, bool& opened,
                         std::string& error);

// First entry whose name equals the given name without regard to letter
// case, or -1.
int FindArchiveEntry(const DataArchiveIndex& index, std::string_view name);
// The same for a name that is already upper-cased.
int FindArchiveEntryUpper(const DataArchiveIndex& index, std::string_view upperName);

// Reads member `entry` of an indexed archive: one open, one read at the
// member's offset. False (reported) when the file can no longer be read.
bool ReadArchiveMember(const DataArchiveIndex& index, int entry, std::vector<std::uint8_t>& out);

// ---- The archives of the data folder, as LoadArchiveIndexes finds them ----

constexpr int kArchiveFolderCount = 10;

extern std::array<DataArchiveIndex, 10> AppendArchives;  // 1..9 used
extern std::array<DataArchiveIndex, 3> ScriptArchives;
extern std::array<DataArchiveIndex, 10> PictureArchives;
extern DataArchiveIndex BgmArchiveIndex;
extern DataArchiveIndex OggBgmArchiveIndex;
extern DataArchiveIndex MovieArchiveIndex;
extern std::string BgmArchivePath;
extern std::string OggBgmArchivePath;
extern std::string MovieArchivePath;
extern std::array<int, 10> AppendArchivePresent;
// 1: music from the WADY archive "tn_bgm.trn"; 0: Ogg music.
extern int BgmSource;
// Folder prefixes ("tn_cv\", "tn_cv2\", ...) read through the kit's file layer.
extern std::array<std::string, 10> VoiceFolders;
extern std::array<std::string, 10> SeFolders;
extern std::array<std::string, 10> PngFolders;
extern std::array<int, 10> VoiceArchivePresent;
extern std::array<int, 10> PngArchivePresent;
// Filled by no one in this configuration; kept for the compiler and build tool.
extern std::vector<std::string> ScriptNameList;
extern std::vector<std::string> ScriptPathList;

// Append archives have a format and lookups, but this configuration never
// loads them.
struct ArchiveLoadOptions {
    bool loadAppendArchives = false;
};

// Indexes every archive of the current folder in the fixed order; 0 when
// done, 1 when "tn_scr.trn" cannot be opened (nothing after the script
// archives is indexed then). Forgets every earlier index first.
int LoadArchiveIndexes();
int LoadArchiveIndexes(const ArchiveLoadOptions& options);

}  // namespace tsuzuri
