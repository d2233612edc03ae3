// What the start tells an author about a game that lacks part of its data:
// each archive that is absent although the game uses what it holds, and
// each screen the game offers whose system pictures are in none of its
// archives. English lines, each told once, on standard error; the run goes
// on without the missing data.
#pragma once

#include <string>
#include <vector>

namespace tsuzuri {

struct MissingScreenPictures;

// One line per absent archive that the game uses: the picture archives when
// a picture it needs (a background its scripts name, a layer of its sets,
// a sheet of a screen it offers) is in no archive; the sound-effect, voice,
// music, movie and picture-sequence archives when its scripts run the
// commands that play from them. The scripts are read only when an absent
// archive needs to know what they use.
std::vector<std::string> MissingArchiveNotices(const std::vector<MissingScreenPictures>& screens);
// One line per screen: "The save and load screen needs the pictures
// SYS_SV1 and SYS_LD1, which the game lacks."
std::vector<std::string> MissingScreenPictureNotices(const std::vector<MissingScreenPictures>& screens);

// Reads the scripts, checks the archives and the screens' pictures, and
// writes every line to standard error. Returns the lines (also kept in
// StartupState::notices by the start-up sequence).
std::vector<std::string> ReportMissingGameData();

}  // namespace tsuzuri
