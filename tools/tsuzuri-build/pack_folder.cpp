// tsuzuri-build pack-folder: packs a folder into the archive that stands in
// for it ("tn_pg" -> "tn_pg.trn" beside it). Packed into a sound-effect or
// voice archive, a file the engine will not play from there is warned of.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "build_commands.h"
#include "kit/sjis.h"
#include "kit/sound_decode.h"
#include "writers/folder_archive_writer.h"

namespace tsuzuri::build {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "tn_se" followed by nothing or a number 2 to 10.
bool IsNumberedArchive(const std::string& stem, const std::string& base) {
    if (stem == base) return true;
    if (!stem.starts_with(base) || stem.size() > base.size() + 2) return false;
    const std::string number = stem.substr(base.size());
    if (!std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return false;
    const int n = std::stoi(number);
    return n >= 2 && n <= 10;
}

enum class SoundArchive { None, SoundEffects, Voices };

SoundArchive SoundArchiveOf(const std::string& output) {
    const std::string stem = Lower(std::filesystem::path(output).stem().string());
    if (IsNumberedArchive(stem, "tn_se")) return SoundArchive::SoundEffects;
    if (IsNumberedArchive(stem, "tn_cv")) return SoundArchive::Voices;
    return SoundArchive::None;
}

// Why the engine could not play the file: "" when it decodes to its end.
std::string DecodeProblem(const std::filesystem::path& file) {
    std::string path, error;
    if (!kit::Utf8ToCp932(file.string(), path)) return "";  // the packing itself refuses such a name
    std::unique_ptr<kit::SoundDecoder> decoder = kit::OpenSoundDecoder(path, error);
    if (!decoder) return error;
    std::vector<std::int16_t> block(static_cast<std::size_t>(4096 * std::max(decoder->channels, 1)));
    for (;;) {
        const long got = decoder->Read(block.data(), 4096);
        if (got < 0) return "damaged data";
        if (got == 0) return decoder->damaged ? "damaged data" : "";
    }
}

// The engine looks a sound effect up as NAME.ogg, or as the name itself
// when the script names an .mp3; a voice only as NAME.ogg. Any other file
// there is never played, and a file that does not decode is silent.
void WarnOfUnplayableSounds(const std::string& folder, const std::string& output) {
    const SoundArchive kind = SoundArchiveOf(output);
    if (kind == SoundArchive::None) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string shown = file.string();
        const std::string extension = Lower(file.extension().string());
        const bool read = extension == ".ogg" || (kind == SoundArchive::SoundEffects && extension == ".mp3");
        if (!read) {
            const char* rule = kind == SoundArchive::SoundEffects
                                   ? "a sound effect as NAME.ogg (an .mp3 only when the script names it with .mp3)"
                                   : "a voice as NAME.ogg";
            std::fprintf(stderr, "pack-folder: warning: %s will not be played: the engine reads %s, here %s.ogg; "
                         "convert it to Ogg Vorbis\n", shown.c_str(), rule, file.stem().string().c_str());
            continue;
        }
        const std::string problem = DecodeProblem(file);
        if (!problem.empty())
            std::fprintf(stderr, "pack-folder: warning: %s will not be played: it cannot be decoded (%s)\n",
                         shown.c_str(), problem.c_str());
    }
}

int RunPackFolder(const std::vector<std::string>& args) {
    writers::FolderArchiveWriteOptions options;
    auto compression = writers::FolderArchiveCompression::WhenSmaller;
    std::string folder, output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--version" && hasValue) {
            if (!ParseOptionNumber(args[++i], options.version)) {
                std::fprintf(stderr, "pack-folder: --version takes a number from 0 to 6, not '%s'\n", args[i].c_str());
                return 2;
            }
        } else if (a == "--store") {
            compression = writers::FolderArchiveCompression::Store;
        } else if (a == "--compress") {
            compression = writers::FolderArchiveCompression::Compress;
        } else if (a == "-o" && hasValue) {
            output = args[++i];
        } else if (!a.empty() && a[0] != '-' && folder.empty()) {
            folder = a;
        } else {
            std::fprintf(stderr, "pack-folder: unexpected argument '%s'\n", a.c_str());
            return 2;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "pack-folder: no folder given\n");
        return 2;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (output.empty()) output = folder + ".trn";
    std::string error;
    if (!writers::PackFolderIntoArchive(folder, output, options, compression, &error)) {
        std::fprintf(stderr, "pack-folder: %s\n", error.c_str());
        return 1;
    }
    WarnOfUnplayableSounds(folder, output);
    return 0;
}

const bool kRegistered = RegisterBuildCommand(
    {"pack-folder", "FOLDER [-o ARCHIVE] [--version 0-6] [--store|--compress]: pack a folder into FOLDER.trn",
     RunPackFolder});

}  // namespace

}  // namespace tsuzuri::build
