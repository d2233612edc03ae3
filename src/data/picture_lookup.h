// Turning names into pictures and media: the picture lookup over append
// archives, PNG picture folders and compressed-picture archives, the
// existence test, WADY music from its archive, and the bitmap export.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

// A new ARGB soft image (the caller owns it) for the picture name (any
// case), or -1 when no source holds it. Searched: append archives 9 to 1,
// PNG folders 9 to 0 (only those whose archive exists), picture archives 9
// to 0; the first hit wins.
int LoadArchiveImage(std::string_view name);
// The same for several names at once, for a screen that needs many large
// pictures as it opens: the files are found and read in turn, then decoded
// together on worker threads. Each result, and each report, is what
// LoadArchiveImage gives for that name; an empty name is none (-1, nothing
// searched).
std::vector<int> LoadArchiveImages(const std::vector<std::string>& names);
// The same; the interface sheets (parts, click maps, panels, save screen)
// load through it.
int LoadInterfaceImage(std::string_view name);

// True when the name can be shown: a composite named in a set list, a
// 4-character plain colour name "Sxxx", or a picture some source holds (a PNG
// counts only when it decodes).
bool ImageExists(std::string_view name);
// True when an archive holds a picture of that name: an append or picture
// archive entry, or a file in a PNG folder whose archive exists. Nothing is
// decoded, so start-up can ask it of many names.
bool ArchivesHoldPicture(std::string_view name);

// The file (read through the kit's file layer) as a new ARGB soft image, or
// -1. Pictures without alpha come back with A = 255.
int LoadPngAsArgbImage(std::string_view path);

// Starts music number n ("M%02d") from the WADY archive; 0 when the stream
// was started, 1 when the archive has no such member.
int PlayBgmFromArchive(int n);

// The sound layer registers how a WADY stream is opened; until then
// PlayBgmFromArchive finds the member and starts nothing.
using OpenWadyStreamFunction = int (*)(std::string_view archivePath, std::int64_t offset);
void SetOpenWadyStreamFunction(OpenWadyStreamFunction function);

// Media members of append archives would be copied to the temporary folder;
// no append archive is loaded in this configuration, so the result is always
// the empty text.
std::string ExtractAppendMedia(std::string_view name, int kind);

// The movie file extracted last (never set in this configuration).
extern std::string LastExtractedFile;
extern std::string LastExtractedAppendMedia;
// Deletes LastExtractedFile when set (tried twice), then forgets it.
void DeleteExtractedMovie();

// Writes the soft image as a 32-bit BMP (rows bottom-up, bytes B, G, R, A)
// at the engine path, replacing any file there. False (reported) when the
// image is bad or the file cannot be written.
bool SaveSoftImageAsBitmap(std::string_view path, int image);

}  // namespace tsuzuri
