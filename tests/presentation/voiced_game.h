// A headless game with sprite pictures and sounds, for the tests of the
// sound commands and the voice events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/le_bytes.h"
#include "support/scenario.h"
#include "writers/folder_archive_writer.h"

namespace voiced_game {

inline scenario_testing::ScenarioPicture Plain(const std::string& name, int w, int h, std::uint32_t colour) {
    return {name, w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), colour)};
}

// A 48 kHz mono WAV of constant samples; the kit tells the format by content,
// whatever the name says.
inline std::vector<std::uint8_t> Wav(int frames) {
    std::string data;
    for (int i = 0; i < frames; ++i) testing_support::PutU16(data, 8000);
    std::string out = "RIFF";
    testing_support::PutU32(out, static_cast<unsigned>(36 + data.size()));
    out += "WAVEfmt ";
    testing_support::PutU32(out, 16);
    testing_support::PutU16(out, 1);
    testing_support::PutU16(out, 1);
    testing_support::PutU32(out, 48000);
    testing_support::PutU32(out, 96000);
    testing_support::PutU16(out, 2);
    testing_support::PutU16(out, 16);
    out += "data";
    testing_support::PutU32(out, static_cast<unsigned>(data.size()));
    out += data;
    return {out.begin(), out.end()};
}

// Sprite pictures A, B and C, the voices V01 and V02 (three seconds each)
// in the voice archive, and the sound effect S01 (three seconds), all at
// full volume.
inline scenario_testing::GameSources VoicedGame(std::vector<std::string> lines) {
    scenario_testing::GameSources game;
    game.config += "default_volumes = 255 255 255 255 255\n";
    game.scripts["_start"] = std::move(lines);
    game.pictures = {Plain("A", 100, 300, 0xFFFF0000u), Plain("B", 100, 300, 0xFF00FF00u),
                     Plain("C", 100, 300, 0xFF0000FFu)};
    std::vector<std::uint8_t> archive;
    const bool built = tsuzuri::writers::BuildFolderArchive(
        {{"V01.ogg", Wav(3 * 48000)}, {"V02.ogg", Wav(3 * 48000)}}, {}, archive);
    EXPECT_TRUE(built);
    game.files["tn_cv.trn"] = std::string(archive.begin(), archive.end());
    EXPECT_TRUE(tsuzuri::writers::BuildFolderArchive({{"S01.ogg", Wav(3 * 48000)}}, {}, archive));
    game.files["tn_se.trn"] = std::string(archive.begin(), archive.end());
    return game;
}

}  // namespace voiced_game
