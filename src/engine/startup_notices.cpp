#include "engine/startup_notices.h"

#include <array>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>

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

// What the game needs, each part found out only when an absent archive
// asks: reading every script costs a large game's start time.
class Facts {
public:
    explicit Facts(const std::vector<MissingScreenPictures>& screens) : screens_(screens) {}

    const ScriptUsage& Usage() {
        if (!usage_) usage_ = ReadScriptUsage();
        return *usage_;
    }

    // A picture a screen it offers, a layer of its sets or a background its
    // scripts name is in no archive.
    bool PictureMissing() {
        if (!pictureMissing_)
            pictureMissing_ = !screens_.empty() || !AllLayersHeld(SpriteSetList) || !AllLayersHeld(BgSetList) ||
                              !AllHeld(Usage().backgroundPictures);
        return *pictureMissing_;
    }

private:
    bool Held(const std::string& upperName) {
        if (archiveNames_.empty())
            for (const DataArchiveIndex& archive : PictureArchives)
                archiveNames_.insert(archive.names.begin(), archive.names.end());
        return archiveNames_.count(upperName) != 0 || ArchivesHoldPicture(upperName);
    }

    bool AllHeld(const std::set<std::string>& upperNames) {
        for (const std::string& name : upperNames)
            if (!Held(name)) return false;
        return true;
    }

    // A set's lines after its "#NAME" line are its layers: a picture name,
    // then "," x "," y when it is moved. The sets name the same pictures
    // many times over, so each is looked up once.
    bool AllLayersHeld(const std::vector<std::string>& setList) {
        std::set<std::string> names;
        for (const std::string& line : setList) {
            if (line.empty() || line[0] == '#') continue;
            const std::size_t comma = kit::FindSjisChar(line, ',');
            std::string name = kit::UpperSjis(std::string_view(line).substr(0, comma));
            if (!name.empty()) names.insert(std::move(name));
        }
        return AllHeld(names);
    }

    const std::vector<MissingScreenPictures>& screens_;
    std::optional<ScriptUsage> usage_;
    std::optional<bool> pictureMissing_;
    std::unordered_set<std::string> archiveNames_;
};

bool Uses(Facts& f, std::initializer_list<int> opcodes) {
    const ScriptUsage& usage = f.Usage();
    for (int op : opcodes)
        if (usage.opcodes.count(op) != 0) return true;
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
    bool (*used)(Facts&);
};

// The pictures of the two archives stand in for each other, so an absent
// one matters only when a picture the game needs is found nowhere.
const ArchiveRow kArchives[] = {
    {"tn_gra.trn", "its compressed pictures", "pictures from it will be missing", AnyPictureArchive,
     [](Facts& f) { return f.PictureMissing(); }},
    {"tn_pg.trn", "its PNG pictures", "pictures from it will be missing", [] { return AnyOf(PngArchivePresent); },
     [](Facts& f) { return f.PictureMissing(); }},
    {"tn_se.trn", "its sound effects", "they will be silent", AnySoundEffectFolder,
     [](Facts& f) {
         return Uses(f, {kOpSoundEffect, kOpLoopingEffect, kOpMultipleEffect, kOpLoopFadeIn, kOpLoopCrossFade});
     }},
    {"tn_cv.trn", "its voices", "they will be silent", [] { return AnyOf(VoiceArchivePresent); },
     [](Facts& f) { return Uses(f, {kOpVoice, kOpBackgroundVoice}); }},
    // WADY music unless "tn_ogm.trn" says the music is Ogg.
    {"tn_bgm.trn", "its music", "it will be silent", [] { return BgmSource == 1 || AnyOggMusic(); },
     [](Facts& f) { return Uses(f, {kOpMusic}); }},
    {"tn_anim.trn", "its movies", "they will not play", [] { return FolderArchiveOrFolder("tn_anim"); },
     [](Facts& f) { return Uses(f, {kOpAnimation}); }},
    {"tn_jpg.trn", "its picture sequences", "they will not play", [] { return FolderArchiveOrFolder("tn_jpg"); },
     [](Facts& f) { return Uses(f, {kOpAnimation}); }},
};

std::string NameList(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

std::vector<std::string> MissingArchiveNotices(const std::vector<MissingScreenPictures>& screens) {
    Facts facts(screens);
    std::vector<std::string> lines;
    for (const ArchiveRow& row : kArchives) {
        if (row.present() || !row.used(facts)) continue;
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
    std::vector<std::string> lines = MissingArchiveNotices(screens);
    for (std::string& line : MissingScreenPictureNotices(screens)) lines.push_back(std::move(line));
    for (const std::string& line : lines) kit::LogToStderr(line);
    return lines;
}

}  // namespace tsuzuri
