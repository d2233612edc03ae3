#include "engine/startup_notices.h"

#include <array>
#include <string_view>

#include "data/data_archive.h"
#include "data/picture_lookup.h"
#include "data/set_definitions.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "kit/system.h"
#include "screens/screen_pictures.h"
#include "script/script_usage.h"

namespace tsuzuri {

namespace {

// Opcodes of the commands that play from each archive.
constexpr int kOpVoice = 20;             // CV
constexpr int kOpSoundEffect = 21;       // SE
constexpr int kOpLoopingEffect = 22;     // SELOOP
constexpr int kOpMusic = 25;             // MUSIC
constexpr int kOpAnimation = 65;         // ANIM: a movie or a picture sequence, by the player's movie type
constexpr int kOpMultipleEffect = 90;    // MULTI
constexpr int kOpLoopFadeIn = 100;       // LPSEFI
constexpr int kOpLoopCrossFade = 101;    // LPSEXF
constexpr int kOpBackgroundVoice = 106;  // BGCV

// Only the first three sound-effect folders are searched.
constexpr int kSoundEffectFolders = 3;

struct Facts {
    const ScriptUsage& usage;
    bool pictureMissing;
};

bool Uses(const Facts& f, std::initializer_list<int> opcodes) {
    for (int op : opcodes)
        if (f.usage.opcodes.count(op) != 0) return true;
    return false;
}

bool AnyOf(const std::array<int, kArchiveFolderCount>& flags) {
    for (int flag : flags)
        if (flag != 0) return true;
    return false;
}

// A kit archive folder is read from its archive or, failing that, as a
// plain folder.
bool FolderArchiveOrFolder(std::string_view stem) {
    const std::string name(stem);
    return kit::FileExists(name + ".trn") || kit::FolderExists(name);
}

bool AnyPictureArchive() {
    for (const DataArchiveIndex& archive : PictureArchives)
        if (archive.present != 0) return true;
    return false;
}

bool AnySoundEffectFolder() {
    for (int k = 0; k < kSoundEffectFolders; ++k) {
        const std::string& folder = SeFolders[static_cast<std::size_t>(k)];
        if (!folder.empty() && FolderArchiveOrFolder(folder.substr(0, folder.size() - 1))) return true;
    }
    return false;
}

// Ogg music is the files "tn_ogmBGMnn.OGG" of the data folder.
bool AnyOggMusic() {
    constexpr std::string_view kPrefix = "TN_OGMBGM";
    for (const std::string& name : kit::ListFolder(kit::GetCurrentFolderPath())) {
        const std::string upper = kit::UpperSjis(name);
        if (upper.starts_with(kPrefix) && upper.ends_with(".OGG")) return true;
    }
    return false;
}

struct ArchiveRow {
    const char* file;
    const char* holds;
    const char* without;
    bool (*present)();
    bool (*used)(const Facts&);
};

// The pictures of the two archives stand in for each other, so an absent
// one matters only when a picture the game needs is found nowhere.
const ArchiveRow kArchives[] = {
    {"tn_gra.trn", "its compressed pictures", "pictures from it will be missing", AnyPictureArchive,
     [](const Facts& f) { return f.pictureMissing; }},
    {"tn_pg.trn", "its PNG pictures", "pictures from it will be missing", [] { return AnyOf(PngArchivePresent); },
     [](const Facts& f) { return f.pictureMissing; }},
    {"tn_se.trn", "its sound effects", "they will be silent", AnySoundEffectFolder,
     [](const Facts& f) {
         return Uses(f, {kOpSoundEffect, kOpLoopingEffect, kOpMultipleEffect, kOpLoopFadeIn, kOpLoopCrossFade});
     }},
    {"tn_cv.trn", "its voices", "they will be silent", [] { return AnyOf(VoiceArchivePresent); },
     [](const Facts& f) { return Uses(f, {kOpVoice, kOpBackgroundVoice}); }},
    // WADY music unless "tn_ogm.trn" says the music is Ogg.
    {"tn_bgm.trn", "its music", "it will be silent", [] { return BgmSource == 1 || AnyOggMusic(); },
     [](const Facts& f) { return Uses(f, {kOpMusic}); }},
    {"tn_anim.trn", "its movies", "they will not play", [] { return FolderArchiveOrFolder("tn_anim"); },
     [](const Facts& f) { return Uses(f, {kOpAnimation}); }},
    {"tn_jpg.trn", "its picture sequences", "they will not play", [] { return FolderArchiveOrFolder("tn_jpg"); },
     [](const Facts& f) { return Uses(f, {kOpAnimation}); }},
};

bool AllHeld(const auto& names) {
    for (const std::string& name : names)
        if (!name.empty() && name[0] != '#' && !ArchivesHoldPicture(name)) return false;
    return true;
}

std::string NameList(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

std::vector<std::string> MissingArchiveNotices(const ScriptUsage& usage,
                                               const std::vector<MissingScreenPictures>& screens) {
    // A set's lines after its "#NAME" line are the pictures of its layers.
    const bool pictureMissing = !screens.empty() || !AllHeld(usage.backgroundPictures) || !AllHeld(SpriteSetList) ||
                                !AllHeld(BgSetList);
    const Facts facts{usage, pictureMissing};
    std::vector<std::string> lines;
    for (const ArchiveRow& row : kArchives) {
        if (!row.used(facts) || row.present()) continue;
        lines.push_back(std::string("This game has no ") + row.file + " (" + row.holds + "); " + row.without + ".");
    }
    return lines;
}

std::vector<std::string> MissingScreenPictureNotices(const std::vector<MissingScreenPictures>& screens) {
    std::vector<std::string> lines;
    for (const MissingScreenPictures& screen : screens) {
        const bool one = screen.pictures.size() == 1;
        lines.push_back("The " + screen.screen + " needs the picture" + (one ? " " : "s ") + NameList(screen.pictures) +
                        ", which the game lacks.");
    }
    return lines;
}

std::vector<std::string> ReportMissingGameData() {
    const std::vector<MissingScreenPictures> screens = FindMissingScreenPictures();
    // Reading every script costs a large game's start time; only an absent
    // archive needs to know what the scripts use.
    bool anyAbsent = false;
    for (const ArchiveRow& row : kArchives) anyAbsent = anyAbsent || !row.present();
    std::vector<std::string> lines = anyAbsent ? MissingArchiveNotices(ReadScriptUsage(), screens)
                                               : std::vector<std::string>{};
    for (std::string& line : MissingScreenPictureNotices(screens)) lines.push_back(std::move(line));
    for (const std::string& line : lines) kit::LogToStderr(line);
    return lines;
}

}  // namespace tsuzuri
