// tsuzuri-build pack-music: encodes a folder of sounds (WAV, Ogg Vorbis, ...)
// as WADY streams into the music archive "tn_bgm.trn", one member per file
// named by its upper-cased base name (M01.wav becomes the music number 1).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "build_commands.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "kit/sound_decode.h"
#include "writers/data_archive_writer.h"
#include "writers/wady_writer.h"

namespace tsuzuri::build {

namespace {

// Cuts at the last dot and upper-cases with Shift-JIS awareness: "m01.wav" gives "M01", "a.b.ogg"
// gives "A.B", and a name without a dot is kept whole.
std::string BaseName(const std::string& file) {
    const std::size_t dot = file.rfind('.');
    return kit::UpperSjis(dot == std::string::npos ? file : file.substr(0, dot));
}

// The engine plays music n as the member "M%02d": M and at least two digits.
bool IsMusicName(const std::string& name) {
    // Expects an already upper-cased name: "M01" and "M100" pass, while "M1" is too short and
    // "MA1" has a letter after M.
    return name.size() >= 3 && name[0] == 'M' &&
           std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Appends the whole file as interleaved 16-bit samples; channels and rate are set from the decoder
// even when the channel check then fails.
bool DecodeWhole(const std::string& path, std::vector<std::int16_t>& samples, int& channels, int& rate,
                 std::string& error) {
    std::unique_ptr<kit::SoundDecoder> decoder = kit::OpenSoundDecoder(path, error);
    if (!decoder) return false;
    channels = decoder->channels;
    rate = decoder->rate;
    // Only mono and stereo are accepted.
    if (channels < 1 || channels > 2) {
        error = "has " + std::to_string(channels) + " channels";
        return false;
    }
    std::vector<std::int16_t> block(static_cast<std::size_t>(4096 * channels));
    for (;;) {
        // Read counts frames: a negative count means damage and zero means the end.
        const long got = decoder->Read(block.data(), 4096);
        if (got < 0) {
            error = "is damaged";
            return false;
        }
        if (got == 0) return true;
        // Only got × channels samples are copied, because the last block can be short: 100 stereo
        // frames add 200 samples.
        samples.insert(samples.end(), block.begin(), block.begin() + got * channels);
    }
}

int RunPackMusic(const std::vector<std::string>& args) {
    std::string folder, output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" && i + 1 < args.size()) {
            output = args[++i];
        } else if (!a.empty() && a[0] != '-' && folder.empty()) {
            folder = a;
        } else {
            std::fprintf(stderr, "pack-music: unexpected argument '%s'\n", a.c_str());
            return 2;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "pack-music: no folder given\n");
        return 2;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The default output goes in the current directory, not beside the folder.
    if (output.empty()) output = "tn_bgm.trn";
    std::string folderPath, outputPath;
    if (!kit::Utf8ToCp932(folder, folderPath) || !kit::Utf8ToCp932(output, outputPath)) {
        std::fprintf(stderr, "pack-music: a path has characters that Shift-JIS cannot hold\n");
        return 2;
    }
    if (!kit::FolderExists(folderPath)) {
        std::fprintf(stderr, "pack-music: no folder %s\n", folder.c_str());
        return 1;
    }
    std::vector<std::string> files;
    for (const std::string& name : kit::ListFolder(folderPath))
        if (!kit::FolderExists(folderPath + "/" + name)) files.push_back(name);
    // Sorting gives member order by file name and makes any duplicate or name error report the
    // same file on every run.
    std::sort(files.begin(), files.end());
    std::vector<writers::DataArchiveMember> members;
    for (const std::string& file : files) {
        const std::string name = BaseName(file);
        const std::string shown = kit::Cp932ToUtf8Lossy(file);
        // One file with a non-music name stops the run before anything is written.
        if (!IsMusicName(name)) {
            std::fprintf(stderr, "pack-music: %s: music is named M01, M02 and so on; %s not written\n", shown.c_str(),
                         output.c_str());
            return 1;
        }
        // "M01.wav" and "M01.ogg" both become M01 and are refused as duplicates.
        if (std::any_of(members.begin(), members.end(), [&](const auto& m) { return m.name == name; })) {
            std::fprintf(stderr, "pack-music: two files named %s; %s not written\n", name.c_str(), output.c_str());
            return 1;
        }
        std::vector<std::int16_t> samples;
        int channels = 0, rate = 0;
        std::string error;
        if (!DecodeWhole(folderPath + "/" + file, samples, channels, rate, error)) {
            std::fprintf(stderr, "pack-music: %s %s; %s not written\n", shown.c_str(), error.c_str(), output.c_str());
            return 1;
        }
        writers::DataArchiveMember member;
        member.name = name;
        // Empty bytes mean encoding failed, with the reason in error.
        member.bytes = writers::EncodeWady(samples, channels, rate, error);
        if (member.bytes.empty()) {
            std::fprintf(stderr, "pack-music: %s: %s; %s not written\n", shown.c_str(), error.c_str(), output.c_str());
            return 1;
        }
        members.push_back(std::move(member));
    }
    // Reached only when the folder holds no files, since any other file was either packed or
    // stopped the run.
    if (members.empty()) {
        std::fprintf(stderr, "pack-music: no music in %s; %s not written\n", folder.c_str(), output.c_str());
        return 1;
    }
    std::string error;
    if (!writers::WriteDataArchive(outputPath, writers::DataArchiveWriteKind::Music, members, error)) {
        std::fprintf(stderr, "pack-music: %s; %s not written\n", error.c_str(), output.c_str());
        return 1;
    }
    // The only output to standard output is this summary; all errors go to standard error.
    std::printf("%s: %zu pieces of music\n", output.c_str(), members.size());
    return 0;
}

const bool kRegistered = RegisterBuildCommand(
    {"pack-music", "FOLDER [-o ARCHIVE]: encode the sounds M01, M02... of a folder as WADY music into tn_bgm.trn",
     RunPackMusic});

}  // namespace

}  // namespace tsuzuri::build
