/*
 * Reads the engine's own archives into in-memory indexes and serves their members from those
 * indexes. ReadDataArchiveFile opens a file, parses and tests its header, and reads the entry
 * table. BuildDataArchiveIndex then checks every entry and fills the index's parallel vectors, and
 * ReadArchiveMember later reopens the file to read one member at its stored offset.
 * LoadArchiveIndexes resets every global table, then fills them in a fixed order: append, script,
 * picture, WADY music, Ogg presence, kit folders, movie. Problems go to the script message
 * channel, with member problems told once per load through a set that each load clears.
 */
#include "data/data_archive.h"

#include <cstring>
#include <set>

#include "core/script_message.h"
#include "kit/files.h"
#include "kit/sjis.h"

namespace tsuzuri {

std::array<DataArchiveIndex, 10> AppendArchives;
std::array<DataArchiveIndex, 3> ScriptArchives;
std::array<DataArchiveIndex, 10> PictureArchives;
DataArchiveIndex BgmArchiveIndex;
DataArchiveIndex OggBgmArchiveIndex;
DataArchiveIndex MovieArchiveIndex;
std::string BgmArchivePath;
std::string OggBgmArchivePath;
std::string MovieArchivePath;
// Set to 1 for archive k only when its index loaded without error, unlike
// AppendArchives[k].present, which only means the file opened.
std::array<int, 10> AppendArchivePresent{};
int BgmSource = 0;
std::array<std::string, 10> VoiceFolders;
std::array<std::string, 10> SeFolders;
std::array<std::string, 10> PngFolders;
std::array<int, 10> VoiceArchivePresent{};
std::array<int, 10> PngArchivePresent{};
std::vector<std::string> ScriptNameList;
std::vector<std::string> ScriptPathList;

namespace {

// Little-endian: bytes 0x34 0x12 give 0x1234.
std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Assembled unsigned, then cast, so bytes FF FF FF FF read as -1; BuildDataArchiveIndex rejects
// such negative sizes and offsets.
std::int32_t ReadI32(const std::uint8_t* p) {
    std::uint32_t v = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                      (std::uint32_t{p[3]} << 24);
    return static_cast<std::int32_t>(v);
}

// Empties only the entries; path, present and scrambled keep their values.
void ClearIndex(DataArchiveIndex& index) {
    index.count = 0;
    index.names.clear();
    index.offsets.clear();
    index.sizes.clear();
    index.lineBases.clear();
    index.types.clear();
}

std::string Describe(std::string_view path, std::string_view what) {
    std::string text(path);
    text += ": ";
    text += what;
    return text;
}

// Told every time, unlike member problems, because archive problems arise only while indexes load.
void ReportArchiveProblem(std::string_view path, std::string_view what) {
    ReportScriptMessage(kPlainMessage, Describe(path, what));
}

// A damaged archive is asked for the same member again and again (every
// frame that draws its picture); the player hears of each member once per
// loading of the indexes.
std::set<std::string> g_toldMemberProblems;

void ReportMemberProblem(std::string_view path, std::string_view what) {
    constexpr std::size_t kMaxTold = 4096;
    std::string text = Describe(path, what);
    if (g_toldMemberProblems.count(text) != 0) return;
    // Once 4096 texts are held, the whole set is emptied, so problems told before can be told
    // again.
    if (g_toldMemberProblems.size() >= kMaxTold) g_toldMemberProblems.clear();
    g_toldMemberProblems.insert(text);
    ReportScriptMessage(kPlainMessage, text);
}

}  // namespace

// Only bytes 0 to 7 are read, but all 16 header bytes must be given.
bool ParseDataArchiveHeader(const std::uint8_t* bytes, std::size_t size, DataArchiveHeader& header) {
    if (size < static_cast<std::size_t>(kDataArchiveHeaderSize)) return false;
    header.magic[0] = bytes[0];
    header.magic[1] = bytes[1];
    header.variant = static_cast<char>(bytes[2]);
    header.kind = static_cast<char>(bytes[3]);
    header.entrySize = ReadU16(bytes + 4);
    header.entryCount = ReadU16(bytes + 6);
    return true;
}

void WriteDataArchiveHeader(const DataArchiveHeader& header, std::uint8_t out[kDataArchiveHeaderSize]) {
    // Bytes 8 to 15 are written as zero.
    std::memset(out, 0, kDataArchiveHeaderSize);
    out[0] = header.magic[0];
    out[1] = header.magic[1];
    out[2] = static_cast<std::uint8_t>(header.variant);
    out[3] = static_cast<std::uint8_t>(header.kind);
    out[4] = static_cast<std::uint8_t>(header.entrySize & 0xFF);
    out[5] = static_cast<std::uint8_t>(header.entrySize >> 8);
    out[6] = static_cast<std::uint8_t>(header.entryCount & 0xFF);
    out[7] = static_cast<std::uint8_t>(header.entryCount >> 8);
}

bool BuildDataArchiveIndex(const DataArchiveHeader& header, const std::uint8_t* table,
                           std::size_t tableSize, std::int64_t fileSize, DataArchiveLayout layout,
                           DataArchiveIndex& index, std::string& error) {
    // Cleared first so every early return leaves no stale entries; an entry count of 0 succeeds
    // with an empty index.
    ClearIndex(index);
    const int n = header.entryCount;
    const int es = header.entrySize;
    const int numbers = DataArchiveNumbersSize(layout);
    if (n == 0) return true;
    // The entry must hold the numbers plus one byte for the name's NUL; with the picture layout,
    // 8-byte entries fail and 9-byte entries leave room only for an empty name.
    if (es < numbers + 1) {
        error = "index entries of " + std::to_string(es) + " bytes are too small for this archive";
        return false;
    }
    // Computed in 64 bits: count and size may each reach 65535, and their product overflows int.
    const std::int64_t tableBytes = std::int64_t{n} * es;
    if (static_cast<std::int64_t>(tableSize) < tableBytes || kDataArchiveHeaderSize + tableBytes > fileSize) {
        error = "index of " + std::to_string(n) + " entries runs past the end of the file";
        return false;
    }
    index.names.reserve(n);
    index.offsets.reserve(n);
    index.sizes.reserve(n);
    if (layout != DataArchiveLayout::Picture) index.lineBases.reserve(n);
    if (layout == DataArchiveLayout::Append) index.types.reserve(n);
    // For 32-byte script entries: the name lies in bytes 0 to 19, the line base at 20, the size at
    // 24 and the offset at 28; append entries also put the type byte at 19, leaving the name bytes
    // 0 to 18.
    const int nameRoom = es - numbers;
    for (int j = 0; j < n; ++j) {
        const std::uint8_t* entry = table + static_cast<std::size_t>(j) * es;
        // The NUL must lie inside the name room, so a name never runs into the numbers.
        const void* nul = std::memchr(entry, 0, nameRoom);
        if (!nul) {
            ClearIndex(index);
            error = "entry " + std::to_string(j) + " has a name without its end";
            return false;
        }
        const std::int32_t size = ReadI32(entry + es - 8);
        const std::int32_t offset = ReadI32(entry + es - 4);
        // The sum is taken in 64 bits so a large offset plus size cannot wrap. A member is only
        // checked against the file's end, not against the table.
        if (offset < 0 || size < 0 || std::int64_t{offset} + size > fileSize) {
            ClearIndex(index);
            error = "entry " + std::to_string(j) + " points outside the file";
            return false;
        }
        std::string& name = index.names.emplace_back(reinterpret_cast<const char*>(entry),
                                                     static_cast<const std::uint8_t*>(nul) - entry);
        // Upper-cased once here, so lookups can compare bytes.
        kit::UpperSjisInPlace(name);
        index.offsets.push_back(offset);
        index.sizes.push_back(size);
        // lineBases and types stay parallel to names only for the layouts that fill them.
        if (layout != DataArchiveLayout::Picture) index.lineBases.push_back(ReadI32(entry + es - 12));
        if (layout == DataArchiveLayout::Append)
            index.types.push_back(static_cast<std::int8_t>(entry[es - 13]));
    }
    // count is set only after every entry passed, and ReadArchiveMember bounds entry numbers by
    // it.
    index.count = n;
    return true;
}

bool ReadDataArchiveFile(std::string_view path, DataArchiveLayout layout, DataArchiveHeaderTest accept,
                         DataArchiveHeader& header, DataArchiveIndex& index, bool& opened,
                         std::string& error) {
    ClearIndex(index);
    // The path is kept even when the file cannot be opened.
    index.path = std::string(path);
    opened = false;
    const int file = kit::OpenRawFile(path);
    if (file < 0) {
        error = "cannot be opened";
        return false;
    }
    opened = true;
    bool ok = false;
    const std::int64_t fileSize = kit::GetRawFileSize(file);
    std::uint8_t head[kDataArchiveHeaderSize];
    if (kit::ReadRawFileAt(file, 0, head, sizeof head) != kDataArchiveHeaderSize ||
        !ParseDataArchiveHeader(head, sizeof head, header)) {
        error = "too short for an archive header";
    } else if (accept && !accept(header)) {
        error = "not an archive of the expected kind";
    } else {
        // This repeats BuildDataArchiveIndex's check before the table is allocated, so a huge
        // entry count in a small file allocates nothing.
        const std::int64_t tableBytes = std::int64_t{header.entryCount} * header.entrySize;
        if (kDataArchiveHeaderSize + tableBytes > fileSize) {
            error = "index of " + std::to_string(header.entryCount) + " entries runs past the end of the file";
        } else {
            std::vector<std::uint8_t> table(static_cast<std::size_t>(tableBytes));
            // An empty table skips the read; BuildDataArchiveIndex still checks the header, so a
            // nonzero count with entry size 0 fails there.
            if (tableBytes > 0 &&
                kit::ReadRawFileAt(file, kDataArchiveHeaderSize, table.data(), tableBytes) != tableBytes)
                error = "index cannot be read";
            else
                ok = BuildDataArchiveIndex(header, table.data(), table.size(), fileSize, layout, index, error);
        }
    }
    // Reached on every path once the file opened, so the handle is always closed.
    kit::CloseRawFile(file);
    return ok;
}

// A linear scan where the first of duplicate names wins; the comparison is exact, so the given
// name must already be upper-cased.
int FindArchiveEntryUpper(const DataArchiveIndex& index, std::string_view upperName) {
    const std::size_t n = index.names.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& name = index.names[i];
        if (name.size() == upperName.size() && std::memcmp(name.data(), upperName.data(), name.size()) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int FindArchiveEntry(const DataArchiveIndex& index, std::string_view name) {
    // Upper-cased by the same kit::UpperSjis call that BuildDataArchiveIndex applies to stored
    // names.
    return FindArchiveEntryUpper(index, kit::UpperSjis(name));
}

bool ReadArchiveMember(const DataArchiveIndex& index, int entry, std::vector<std::uint8_t>& out) {
    // Cleared first so a false result always leaves out empty; a failed or unloaded index has
    // count 0 and refuses every entry.
    out.clear();
    if (entry < 0 || entry >= index.count) return false;
    const std::int64_t offset = index.offsets[entry];
    const std::int64_t size = index.sizes[entry];
    const int file = kit::OpenRawFile(index.path);
    if (file < 0) {
        ReportMemberProblem(index.path, "cannot be opened again to read " + index.names[entry]);
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    // A member of size 0 reads nothing and counts as read.
    const bool ok = size == 0 || kit::ReadRawFileAt(file, offset, out.data(), size) == size;
    kit::CloseRawFile(file);
    if (!ok) {
        out.clear();
        ReportMemberProblem(index.path, "member " + index.names[entry] + " cannot be read");
    }
    return ok;
}

namespace {

bool IsTnMagic(const DataArchiveHeader& header) {
    return header.magic[0] == 'T' && header.magic[1] == 'N';
}

std::string NumberedName(const char* stem, int number) {
    // number 0 is the archive without a digit ("tn_gra.trn"), the others
    // carry number + 1 ("tn_gra2.trn" for 1).
    std::string name = stem;
    if (number > 0) name += std::to_string(number + 1);
    name += ".trn";
    return name;
}

// The kind byte tells the archives apart: '2' append, '1' picture, '0' script; script archives
// also need variant 'E' or 'N'.
bool IsAppendHeader(const DataArchiveHeader& h) { return IsTnMagic(h) && h.kind == '2'; }
bool IsPictureHeader(const DataArchiveHeader& h) { return IsTnMagic(h) && h.kind == '1'; }
bool IsScriptHeader(const DataArchiveHeader& h) {
    return IsTnMagic(h) && h.kind == '0' && (h.variant == 'E' || h.variant == 'N');
}

// Reads one archive of the data folder; a missing file is silent, a refused
// header or a damaged index leaves the index empty with a report.
bool LoadOneArchive(const std::string& path, DataArchiveLayout layout, DataArchiveHeaderTest accept,
                    DataArchiveIndex& index, bool& opened) {
    DataArchiveHeader header;
    std::string error;
    const bool ok = ReadDataArchiveFile(path, layout, accept, header, index, opened, error);
    // A file that never opened stays silent; one that opened but failed is reported.
    if (opened && !ok) ReportArchiveProblem(path, error);
    // Set only on success; otherwise it keeps the 0 that ResetArchiveTables gave.
    if (ok && layout == DataArchiveLayout::Script) index.scrambled = header.variant == 'E' ? 1 : 0;
    return ok;
}

void ResetArchiveTables() {
    // Assigning a fresh index also clears path, present and scrambled, which ClearIndex keeps.
    auto reset = [](DataArchiveIndex& index) { index = DataArchiveIndex{}; };
    for (auto& a : AppendArchives) reset(a);
    for (auto& a : ScriptArchives) reset(a);
    for (auto& a : PictureArchives) reset(a);
    reset(BgmArchiveIndex);
    reset(OggBgmArchiveIndex);
    reset(MovieArchiveIndex);
    BgmArchivePath.clear();
    OggBgmArchivePath.clear();
    MovieArchivePath.clear();
    AppendArchivePresent.fill(0);
    BgmSource = 0;
    for (auto& f : VoiceFolders) f.clear();
    for (auto& f : SeFolders) f.clear();
    for (auto& f : PngFolders) f.clear();
    VoiceArchivePresent.fill(0);
    PngArchivePresent.fill(0);
    ScriptNameList.clear();
    ScriptPathList.clear();
}

// The folder prefix of a kit archive: its file name without ".trn", then "\".
std::string FolderPrefix(const std::string& archiveName) {
    // Drops the last four characters, so "tn_cv2.trn" becomes "tn_cv2\".
    return archiveName.substr(0, archiveName.size() - 4) + "\\";
}

}  // namespace

int LoadArchiveIndexes() { return LoadArchiveIndexes(ArchiveLoadOptions{}); }

int LoadArchiveIndexes(const ArchiveLoadOptions& options) {
    // Cleared so each load tells member problems anew.
    g_toldMemberProblems.clear();
    ResetArchiveTables();
    bool opened = false;

    // 1. Append archives ("tn_apnd1.trn" to "tn_apnd9.trn").
    for (int k = 1; k <= 9; ++k) {
        // Slot 0 is never used. With the default options, no append file is opened and every slot
        // stays absent.
        AppendArchives[k].present = 0;
        if (!options.loadAppendArchives) continue;
        const std::string path = "tn_apnd" + std::to_string(k) + ".trn";
        const bool ok = LoadOneArchive(path, DataArchiveLayout::Append, IsAppendHeader, AppendArchives[k], opened);
        AppendArchives[k].present = opened ? 1 : 0;
        if (ok) AppendArchivePresent[k] = 1;
    }

    // 2. Script archives; the first one is required.
    for (int k = 0; k < 3; ++k) {
        const std::string path = NumberedName("tn_scr", k);
        LoadOneArchive(path, DataArchiveLayout::Script, IsScriptHeader, ScriptArchives[k], opened);
        ScriptArchives[k].present = opened ? 1 : 0;
        // Only a missing "tn_scr.trn" stops the load; one that opens but is damaged lets the load
        // go on, and "tn_scr2.trn" and "tn_scr3.trn" may be missing. After an early stop, the
        // later tables keep their reset values.
        if (!opened && k == 0) return 1;
    }

    // 3. Picture archives: present once the file opens, even when its header
    // then fails.
    for (int k = 0; k < kArchiveFolderCount; ++k) {
        const std::string path = NumberedName("tn_gra", k);
        LoadOneArchive(path, DataArchiveLayout::Picture, IsPictureHeader, PictureArchives[k], opened);
        PictureArchives[k].present = opened ? 1 : 0;
    }

    // 4. WADY music: its header is not tested, but its index is checked
    // against the file like every other.
    BgmArchivePath = "tn_bgm.trn";
    // No header test; the music index is built with the picture layout.
    LoadOneArchive(BgmArchivePath, DataArchiveLayout::Picture, nullptr, BgmArchiveIndex, opened);
    if (opened) {
        BgmArchiveIndex.present = 1;
        // Set once the file opens, even when its index then failed.
        BgmSource = 1;
    }

    // 5. Ogg music: only its presence counts; its index served an extractor
    // that this configuration does not have.
    OggBgmArchivePath = "tn_ogm.trn";
    OggBgmArchiveIndex.path = OggBgmArchivePath;
    // Runs after the WADY step, so an existing Ogg archive takes the music over even when
    // "tn_bgm.trn" opened.
    if (kit::FileExists(OggBgmArchivePath)) {
        OggBgmArchiveIndex.present = 1;
        BgmSource = 0;
    }

    // 6. Kit archive folders for voices, sound effects and PNG pictures.
    for (int k = 0; k < kArchiveFolderCount; ++k) {
        const std::string voice = NumberedName("tn_cv", k);
        // The folder prefix is set whether or not the file exists; only the presence flag tells
        // them apart.
        VoiceArchivePresent[k] = kit::FileExists(voice) ? 1 : 0;
        VoiceFolders[k] = FolderPrefix(voice);
        SeFolders[k] = FolderPrefix(NumberedName("tn_se", k));
        const std::string png = NumberedName("tn_pg", k);
        PngArchivePresent[k] = kit::FileExists(png) ? 1 : 0;
        PngFolders[k] = FolderPrefix(png);
    }

    // 7. Movies are read as the kit archive folder "tn_anim\"; the own-format
    // index of the same file is not read.
    MovieArchivePath = "tn_anim.trn";
    MovieArchiveIndex.path = MovieArchivePath;
    // Presence comes from the file existing alone; the index stays empty.
    MovieArchiveIndex.present = kit::FileExists(MovieArchivePath) ? 1 : 0;

    // 8. Lists for the compiler and build tool, empty here.
    ScriptNameList.clear();
    ScriptPathList.clear();
    // 0 even when every archive after the first script archive is missing.
    return 0;
}

}  // namespace tsuzuri
