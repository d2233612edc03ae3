#include "data/picture_lookup.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/script_message.h"
#include "data/compressed_image.h"
#include "data/data_archive.h"
#include "data/set_definitions.h"
#include "kit/file_layer.h"
#include "kit/files.h"
#include "kit/image_decode.h"
#include "kit/parallel.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"

namespace tsuzuri {

std::string LastExtractedFile;
std::string LastExtractedAppendMedia;

namespace {

OpenWadyStreamFunction g_openWadyStream = nullptr;

// Reads and decodes member `entry` of a picture or append archive.
int DecodeArchiveMember(const DataArchiveIndex& archive, int entry) {
    std::vector<std::uint8_t> member;
    if (!ReadArchiveMember(archive, entry, member)) return -1;
    return DecodeCompressedImage(member.data(), member.size(), archive.names[static_cast<std::size_t>(entry)]);
}

// The first entry of the name in a present append archive whose type is a
// compressed picture; an entry of another type passes the search on.
bool FindAppendPicture(const std::string& upperName, int k, int& entry) {
    const DataArchiveIndex& archive = AppendArchives[static_cast<std::size_t>(k)];
    if (!archive.present) return false;
    entry = FindArchiveEntryUpper(archive, upperName);
    return entry >= 0 && archive.types[static_cast<std::size_t>(entry)] == kAppendCompressedImage;
}

// The append archive (9 to 1) that holds the name, or nullptr.
const DataArchiveIndex* FindInAppendArchives(const std::string& upperName, int& entry) {
    for (int k = 9; k >= 1; --k)
        if (FindAppendPicture(upperName, k, entry)) return &AppendArchives[static_cast<std::size_t>(k)];
    return nullptr;
}

// The picture archive (9 to 0) that holds the name, or nullptr.
const DataArchiveIndex* FindInPictureArchives(const std::string& upperName, int& entry) {
    for (int k = kArchiveFolderCount - 1; k >= 0; --k) {
        const DataArchiveIndex& archive = PictureArchives[static_cast<std::size_t>(k)];
        if (!archive.present) continue;
        entry = FindArchiveEntryUpper(archive, upperName);
        if (entry >= 0) return &archive;
    }
    return nullptr;
}

std::string PngPath(int k, const std::string& name) { return PngFolders[static_cast<std::size_t>(k)] + name + ".png"; }

bool InSetList(const std::vector<std::string>& list, std::string_view name) {
    for (const std::string& line : list)
        if (kit::EqualsSjisNoCase(line, name)) return true;
    return false;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// A soft image as the picture lookup hands it out: ARGB; an 8-bit picture
// goes through its palette into a new image. Takes the loaded image.
int AsArgbImage(int loaded) {
    if (loaded == -1 || kit::MakeSoftImageArgb(loaded) == 0) return loaded;
    int width = 0;
    int height = 0;
    kit::GetSoftImageDimensions(loaded, &width, &height);
    const int image = kit::CreateArgbSoftImage(width, height);
    if (image != -1) kit::TransferSoftImageRect(image, 0, 0, loaded, 0, 0, width, height);
    kit::DeleteSoftImageHandle(loaded);
    return image;
}

// The search from PNG folder `first` down (a file that does not decode
// passes it on), then the picture archives.
int LoadFromPngFolders(const std::string& upperName, int first) {
    for (int k = first; k >= 0; --k) {
        if (!PngArchivePresent[static_cast<std::size_t>(k)]) continue;
        const int image = LoadPngAsArgbImage(PngPath(k, upperName));
        if (image != -1) return image;
    }
    int entry = -1;
    const DataArchiveIndex* archive = FindInPictureArchives(upperName, entry);
    return archive ? DecodeArchiveMember(*archive, entry) : -1;
}

// One picture of LoadArchiveImages: where the search found it first, its
// bytes, and what the decode made of them.
struct PendingPicture {
    std::string upperName;
    const DataArchiveIndex* archive = nullptr;  // a compressed member, or
    int entry = -1;
    int pngFolder = -1;                         // the file of a PNG folder
    std::vector<std::uint8_t> bytes;
    bool decoded = false;
    kit::DecodedPicture png;
    CompressedImagePixels compressed;
    std::string error;
};

// The first source the search would decode, read; false when there is none
// or it cannot be read (reported).
bool ReadFirstSource(PendingPicture& p) {
    if ((p.archive = FindInAppendArchives(p.upperName, p.entry)))
        return ReadArchiveMember(*p.archive, p.entry, p.bytes);
    for (int k = kArchiveFolderCount - 1; k >= 0; --k) {
        if (!PngArchivePresent[static_cast<std::size_t>(k)]) continue;
        if (kit::ReadImageFile(PngPath(k, p.upperName), p.bytes)) {
            p.pngFolder = k;
            return true;
        }
    }
    if ((p.archive = FindInPictureArchives(p.upperName, p.entry)))
        return ReadArchiveMember(*p.archive, p.entry, p.bytes);
    return false;
}

// Any thread: decodes the bytes read, touching nothing shared.
void DecodePending(PendingPicture& p) {
    if (p.pngFolder >= 0)
        p.decoded = kit::DecodeImageBytes(p.bytes.data(), p.bytes.size(), p.png, p.error);
    else
        p.decoded = DecodeCompressedImagePixels(p.bytes.data(), p.bytes.size(), p.compressed) == 0;
}

// The main thread: the decoded picture as a soft image, or the search from
// there on as LoadArchiveImage goes on (which reports what did not decode).
int FinishPending(PendingPicture& p) {
    if (p.pngFolder >= 0) {
        if (p.decoded) return AsArgbImage(kit::AddDecodedPicture(std::move(p.png)));
        kit::ReportUndecodedPicture(PngPath(p.pngFolder, p.upperName), p.error);
        return LoadFromPngFolders(p.upperName, p.pngFolder - 1);
    }
    const std::string& memberName = p.archive->names[static_cast<std::size_t>(p.entry)];
    if (!p.decoded) return DecodeCompressedImage(p.bytes.data(), p.bytes.size(), memberName);
    const int image = kit::CreateArgbSoftImage(p.compressed.width, p.compressed.height);
    const kit::SoftImageView view = kit::GetSoftImageView(image);
    if (!view.bytes) return image;
    const std::size_t rowBytes = static_cast<std::size_t>(p.compressed.width) * 4;
    for (int y = 0; y < p.compressed.height; ++y)
        std::memcpy(view.bytes + static_cast<std::size_t>(y) * static_cast<std::size_t>(view.pitch),
                    p.compressed.bytes.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    return image;
}

}  // namespace

int LoadArchiveImage(std::string_view name) {
    const std::string upperName = kit::UpperSjis(name);
    int entry = -1;
    if (const DataArchiveIndex* archive = FindInAppendArchives(upperName, entry))
        return DecodeArchiveMember(*archive, entry);
    return LoadFromPngFolders(upperName, kArchiveFolderCount - 1);
}

std::vector<int> LoadArchiveImages(const std::vector<std::string>& names) {
    std::vector<PendingPicture> pending(names.size());
    std::vector<bool> read(names.size(), false);
    // The files are read here: the file layer belongs to the main thread.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) continue;
        pending[i].upperName = kit::UpperSjis(names[i]);
        read[i] = ReadFirstSource(pending[i]);
    }
    kit::RunInParallel(names.size(), [&](std::size_t i) {
        if (read[i]) DecodePending(pending[i]);
    });
    std::vector<int> images(names.size(), -1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (read[i]) images[i] = FinishPending(pending[i]);
        pending[i] = PendingPicture{};  // each picture's bytes go as soon as it is made
    }
    return images;
}

int LoadInterfaceImage(std::string_view name) { return LoadArchiveImage(name); }

bool ImageExists(std::string_view name) {
    if (name.empty()) return false;
    if (name[0] == '#' && (InSetList(SpriteSetList, name) || InSetList(BgSetList, name))) return true;
    const std::string upperName = kit::UpperSjis(name);
    // A plain colour picture: 'S' and three characters the background layer
    // reads as its colour.
    if (upperName[0] == 'S' && kit::CountSjisChars(upperName) == 4) return true;
    for (int k = 1; k <= 9; ++k) {
        int entry = -1;
        if (FindAppendPicture(upperName, k, entry)) return true;
    }
    for (int k = kArchiveFolderCount - 1; k >= 0; --k) {
        if (!PngArchivePresent[static_cast<std::size_t>(k)]) continue;
        // Only a PNG that decodes counts.
        const int image = kit::LoadImageFileToSoftImage(PngFolders[static_cast<std::size_t>(k)] +
                                                        std::string(name) + ".png");
        if (image != -1) {
            kit::DeleteSoftImageHandle(image);
            return true;
        }
    }
    for (int k = 0; k < kArchiveFolderCount; ++k) {
        const DataArchiveIndex& archive = PictureArchives[static_cast<std::size_t>(k)];
        if (archive.present && FindArchiveEntryUpper(archive, upperName) >= 0) return true;
    }
    return false;
}

bool ArchivesHoldPicture(std::string_view name) {
    if (name.empty()) return false;
    const std::string upperName = kit::UpperSjis(name);
    int entry = -1;
    if (FindInAppendArchives(upperName, entry) != nullptr || FindInPictureArchives(upperName, entry) != nullptr)
        return true;
    for (int k = kArchiveFolderCount - 1; k >= 0; --k) {
        if (PngArchivePresent[static_cast<std::size_t>(k)] &&
            kit::FileLayerExists(PngFolders[static_cast<std::size_t>(k)] + upperName + ".png"))
            return true;
    }
    return false;
}

int LoadPngAsArgbImage(std::string_view path) { return AsArgbImage(kit::LoadImageFileToSoftImage(path)); }

void SetOpenWadyStreamFunction(OpenWadyStreamFunction function) { g_openWadyStream = function; }

int PlayBgmFromArchive(int n) {
    char memberName[16];
    std::snprintf(memberName, sizeof memberName, "M%02d", n);
    const int entry = FindArchiveEntryUpper(BgmArchiveIndex, memberName);
    if (entry < 0) return 1;
    if (g_openWadyStream) g_openWadyStream(BgmArchivePath, BgmArchiveIndex.offsets[static_cast<std::size_t>(entry)]);
    return 0;
}

std::string ExtractAppendMedia(std::string_view name, int kind) { return {}; }

void DeleteExtractedMovie() {
    if (LastExtractedFile.empty()) return;
    if (kit::DeleteFileByPath(LastExtractedFile) || kit::DeleteFileByPath(LastExtractedFile)) LastExtractedFile.clear();
}

bool SaveSoftImageAsBitmap(std::string_view path, int image) {
    const kit::SoftImageView view = kit::GetSoftImageView(image);
    if (!view.bytes || view.bytesPerPixel != 4) {
        ReportScriptMessage(kPlainMessage, std::string(path) + ": no 32-bit picture to save");
        return false;
    }
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(view.width) * 4;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(view.height);
    constexpr std::uint32_t kHeaders = 14 + 40;
    std::vector<std::uint8_t> out;
    out.reserve(kHeaders + pixelBytes);
    // File header.
    out.push_back('B');
    out.push_back('M');
    PutU32(out, kHeaders + pixelBytes);
    PutU32(out, 0);
    PutU32(out, kHeaders);
    // Info header: 32 bits a pixel, uncompressed, rows bottom-up.
    PutU32(out, 40);
    PutU32(out, static_cast<std::uint32_t>(view.width));
    PutU32(out, static_cast<std::uint32_t>(view.height));
    PutU16(out, 1);
    PutU16(out, 32);
    PutU32(out, 0);
    PutU32(out, pixelBytes);
    PutU32(out, 3780);  // 96 dots per inch
    PutU32(out, 3780);
    PutU32(out, 0);
    PutU32(out, 0);
    for (int y = view.height - 1; y >= 0; --y) {
        const std::uint8_t* row = view.bytes + static_cast<std::size_t>(y) * view.pitch;
        out.insert(out.end(), row, row + rowBytes);
    }
    if (!kit::WriteFileAtomic(path, out)) {
        ReportScriptMessage(kPlainMessage, std::string(path) + ": the bitmap cannot be written");
        return false;
    }
    return true;
}

}  // namespace tsuzuri
