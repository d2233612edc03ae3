// Folder archives: one scrambled file that stands in for a folder, with its
// own directory tree, file times and optional LZ compression per member.
// Voices, sound effects, pictures, movies and picture sequences are stored in
// them; archive_file_layer.h serves their members under ordinary paths.
//
// Every number is little-endian and every byte of the file is scrambled with a
// 12-byte key. Every offset, size and count read from an archive is checked
// against the header block, the file and the output buffer: a damaged archive
// is refused with a report, never read out of bounds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// ---- Constants shared by the reader and the archive writer ----

constexpr std::uint8_t kFolderArchiveMagic0 = 'D';
constexpr std::uint8_t kFolderArchiveMagic1 = 'X';
constexpr int kFolderArchiveMaxVersion = 6;
constexpr std::size_t kFolderArchiveKeySize = 12;
using FolderArchiveKey = std::array<std::uint8_t, kFolderArchiveKeySize>;

// Without a key text every key byte starts as this value.
constexpr std::uint8_t kFolderArchiveKeyFill = 0xA7;
// Each key byte then goes through the step of its position: complement,
// rotate left, exclusive-or, in that order.
struct FolderArchiveKeyStep {
    bool complement;
    std::uint8_t rotateLeft;
    std::uint8_t xorWith;
};
constexpr std::array<FolderArchiveKeyStep, kFolderArchiveKeySize> kFolderArchiveKeySteps{{
    {true, 0, 0x00},
    {false, 3, 0x00},
    {false, 0, 0x5C},
    {true, 5, 0x00},
    {false, 1, 0x93},
    {true, 0, 0x2E},
    {false, 6, 0x00},
    {true, 2, 0xC1},
    {false, 0, 0x7A},
    {false, 4, 0x18},
    {true, 7, 0x00},
    {true, 0, 0xE5},
}};
// The second key, every byte this value, is tried when the magic does not read
// with the first. Zero: an archive written without scrambling still opens.
constexpr std::uint8_t kFolderArchiveSecondKeyByte = 0x00;

constexpr std::uint64_t kFolderArchiveDirectoryAttribute = 0x10;
// Code page of names when the header gives none or one we do not know.
constexpr std::uint32_t kFolderArchiveDefaultCodePage = 932;
// Largest compressed member decoded into memory, and longest search name.
constexpr std::uint64_t kFolderArchiveMaxDecodedSize = std::uint64_t{1} << 30;
constexpr std::size_t kArchiveSearchNameMax = 1024;
// Size of the header of an LZ stream: u32 size, u32 stream size, escape byte.
constexpr std::size_t kFolderArchiveLzHeaderSize = 9;
constexpr std::size_t kFolderArchiveLzSlack = 16;

// The field widths and key rules of one version of the format.
struct FolderArchiveLayout {
    std::size_t headerSize;     // 24, 28 or 48
    std::size_t fileEntrySize;  // 40, 44 or 64
    std::size_t directorySize;  // 16 or 32
    std::size_t fieldSize;      // 4 or 8: width of table fields
    bool hasCompressedSize;     // versions 2 and above
    bool hasCodePage;           // versions 4 and above
    bool keyFromZero;           // versions 5 and 6: block and member keys are relative
};
// The layout of a version 0 to 6; nullptr for any other.
const FolderArchiveLayout* GetFolderArchiveLayout(int version);
// "All bits set" in a table field of this layout (no parent, stored member).
constexpr std::uint64_t FolderArchiveNone(const FolderArchiveLayout& layout) {
    return layout.fieldSize == 8 ? ~std::uint64_t{0} : std::uint64_t{0xFFFFFFFFu};
}

// True when [offset, offset + size) lies inside a region of regionSize
// bytes, without overflow.
constexpr bool FitsInFolderArchiveRegion(std::uint64_t offset, std::uint64_t size, std::uint64_t regionSize) {
    return offset <= regionSize && size <= regionSize - offset;
}

// ---- Records ----

struct FolderArchiveHeader {
    std::uint16_t version = 0;
    std::uint32_t headerBlockSize = 0;
    std::uint64_t dataStart = 0;
    std::uint64_t nameTableStart = 0;       // file position of the header block
    std::uint64_t fileTableStart = 0;       // from the name table start
    std::uint64_t directoryTableStart = 0;  // from the name table start
    std::uint64_t codePage = 0;
};

// A file entry, widened to 64 bits whatever the version.
struct FolderArchiveFileEntry {
    std::uint64_t nameOffset = 0;
    std::uint64_t attributes = 0;
    std::uint64_t creationTime = 0;  // FILETIME: 100 ns since 1601
    std::uint64_t accessTime = 0;
    std::uint64_t writeTime = 0;
    std::uint64_t dataOffset = 0;  // a directory: its record in the directory table
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    bool compressed = false;

    bool IsDirectory() const { return (attributes & kFolderArchiveDirectoryAttribute) != 0; }
};

struct FolderArchiveDirectory {
    std::uint64_t ownOffset = 0;
    std::uint64_t parentOffset = 0;  // FolderArchiveNone for the root
    std::uint64_t fileCount = 0;
    std::uint64_t firstFileOffset = 0;
};

// One path component prepared for matching: upper-cased a-z, zero-padded to
// 4 x length bytes.
struct ArchiveSearchName {
    std::array<std::uint8_t, kArchiveSearchNameMax> bytes{};
    std::uint16_t length = 0;  // in units of 4 bytes
    std::uint16_t parity = 0;  // sum of the name's bytes
};

// One open archive. Members read through its one file with positioned reads,
// so any number of members read independently.
struct FolderArchiveContext {
    std::string path;
    int file = -1;  // raw file
    std::int64_t fileSize = 0;
    FolderArchiveHeader header;
    const FolderArchiveLayout* layout = nullptr;
    std::uint32_t codePage = kFolderArchiveDefaultCodePage;
    std::vector<std::uint8_t> headerBlock;
    std::uint64_t currentDirectory = 0;  // offset in the directory table
    FolderArchiveKey key{};
    mutable bool damageReported = false;
};

struct ArchivedMember {
    const FolderArchiveContext* archive = nullptr;
    FolderArchiveFileEntry entry;
    std::int64_t position = 0;
    bool eof = false;
    // A compressed member, decoded whole at its first read unless that read
    // takes the whole member at once.
    std::unique_ptr<std::uint8_t[]> decoded;
    bool failed = false;  // its stream turned out damaged: reads fail
};

// ---- Archives ----

// 0, or -1 (missing, not an archive, unreadable version, damaged tables).
// keyText may be empty for the default key.
int OpenFolderArchiveFile(FolderArchiveContext& context, std::string_view archivePath, std::string_view keyText = {});
int CloseFolderArchive(FolderArchiveContext& context);

// Prepares one path component (in the archive's code page) for matching; stops
// at NUL, '\' or '/'. byteLength receives the component's length. 0, or -1
// when the name does not fit.
int MakeArchiveSearchName(const FolderArchiveContext& context, ArchiveSearchName& out, std::string_view component,
                          std::size_t* byteLength = nullptr);

// Finds a file (not a directory) by its path inside the archive, in the
// archive's code page. The 32 form reads versions 0 to 5, the 64 form version
// 6; each finds nothing in the other's archives. false when nothing matches.
bool FindFolderArchiveEntry32(FolderArchiveContext& context, std::string_view path, FolderArchiveFileEntry& out);
bool FindFolderArchiveEntry64(FolderArchiveContext& context, std::string_view path, FolderArchiveFileEntry& out);
// Either, by the archive's version.
bool FindFolderArchiveEntry(FolderArchiveContext& context, std::string_view path, FolderArchiveFileEntry& out);

// Enters the sub-directory of the current directory with that name: 0 or -1.
int EnterFolderArchiveDirectory(FolderArchiveContext& context, const ArchiveSearchName& name);
// Walks a path of directories ("." stays, ".." goes up, a leading separator
// starts at the root). On failure: -1, the failing component's search name in
// failedName, and with restoreOnFailure the directory is set back.
int ChangeFolderArchiveDirectory(FolderArchiveContext& context, std::string_view path, bool restoreOnFailure,
                                 ArchiveSearchName* failedName = nullptr);

// Reads the directory record at an offset of the directory table, and the
// entries of a directory; false when a record lies outside the block.
bool ReadFolderArchiveDirectory(const FolderArchiveContext& context, std::uint64_t offset, FolderArchiveDirectory& out);
bool ReadFolderArchiveFileEntry(const FolderArchiveContext& context, const FolderArchiveDirectory& directory,
                                std::uint64_t index, FolderArchiveFileEntry& out);
// The stored name of an entry (archive code page); false when it is damaged.
bool ReadFolderArchiveStoredName(const FolderArchiveContext& context, const FolderArchiveFileEntry& entry,
                                 std::string& out);

// The absolute file position and size of a member named in Shift-JIS.
int GetFolderArchiveFileInfo(FolderArchiveContext& context, std::string_view sjisPath, std::int64_t& position,
                             std::int64_t& size);

// ---- Members ----

// 0, or -1 when the path names no file or the member lies outside the
// archive. A compressed member's sizes and stream header are checked here;
// damage deeper in its stream makes its reads fail with -1.
int OpenArchivedMember(ArchivedMember& member, FolderArchiveContext& context, std::string_view path);
int CloseArchivedMember(ArchivedMember& member);
// Bytes read (0 at the end), or -1 when the archive could not be read.
std::int64_t ReadArchivedMember(ArchivedMember& member, void* buffer, std::int64_t count);
// origin 0 start, 1 current, 2 end; the position is clamped to the member.
int SeekArchivedMember(ArchivedMember& member, std::int64_t offset, int origin);
std::int64_t TellArchivedMember(const ArchivedMember& member);
int IsArchivedMemberEof(const ArchivedMember& member);  // -1 at the end, else 0
int PollArchivedMember(const ArchivedMember& member);   // 1: members read synchronously

// ---- Scrambling and compression ----

void MakeFolderArchiveKey(std::string_view keyText, FolderArchiveKey& out);
FolderArchiveKey MakeFolderArchiveSecondKey();
// Exclusive-ors byte i with key[(keyPosition + i) mod 12]; returns the key
// index after the last byte.
std::size_t XorFolderArchiveData(void* buffer, std::size_t length, std::uint64_t keyPosition,
                                 const FolderArchiveKey& key);
// Reads length bytes at a file position and descrambles them at keyPosition
// (-1: the file position). Returns the key index after the last byte, or -1
// when the bytes could not all be read.
std::int64_t ReadFolderArchiveBytes(void* buffer, std::size_t length, int file, std::int64_t filePosition,
                                    const FolderArchiveKey& key, std::int64_t keyPosition);

// Decodes an LZ stream (header included) into output. Bytes past the decoded
// size, up to outputSize, may be overwritten: a little room there
// (kFolderArchiveLzSlack) lets the decoder store whole words. Returns the
// size the header gives; with a null output only the header is checked. -1 when the
// stream is damaged: short, codes cut off, a match before the start or past
// the end of the output, a code with low bits 3, or a size that does not
// come out exactly.
std::int64_t DecodeFolderArchiveLz(const std::uint8_t* stream, std::size_t streamSize, std::uint8_t* output,
                                   std::size_t outputSize);

// ---- Names in other code pages ----

// Converts a Shift-JIS text into the code page of an archive's names and back;
// false when a character has no equivalent.
bool ConvertSjisToArchiveCodePage(std::uint32_t codePage, std::string_view sjis, std::string& out);
bool ConvertArchiveCodePageToSjis(std::uint32_t codePage, std::string_view text, std::string& out);

// ---- Reports ----

// Problems with archives go to the developer log and to a short list of recent
// reports that tests read.
void ReportFolderArchiveProblem(std::string_view sjisText);
std::vector<std::string> RecentFolderArchiveReports();
void ClearFolderArchiveReports();

}  // namespace kit
