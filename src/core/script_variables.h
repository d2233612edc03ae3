// ScriptVariables: the whole variable space that scripts and engine share,
// every bank in memory order (V, B, F, E, D, R, L, S, G) followed by the flag
// sets that are kept in the system data file. The functions that read and
// write variables by number live in script/variable_space.h; this record is
// in core because saving, settings and every layer read its banks directly.
#pragma once

#include <array>
#include <cstdint>

namespace tsuzuri {

// Element counts of the banks.
inline constexpr int kBankVCount = 10000;                  // int16
inline constexpr int kBankBCount = 30000;                  // uint8, of which the last 10000 persist
inline constexpr int kBankBPerGameCount = 20000;           // B0 to B19999
inline constexpr int kPersistentByteFirst = 20000;         // B20000 to B29999 (`PersistentByteVariables`)
inline constexpr int kBankFCount = 10000;                  // bits
inline constexpr int kBankECount = 1000;                   // bits (`PersistentFlagBits`)
inline constexpr int kBankDCount = 1000;                   // int32
inline constexpr int kBankRCount = 1000;                   // int32
inline constexpr int kBankLCount = 1000;                   // int16, 10 rows of 100
inline constexpr int kBankLRowLength = 100;
inline constexpr int kEngineStateCount = 1000;             // bank S, int32
inline constexpr int kUserConfigurationCount = 100;        // bank G, int32
inline constexpr int kLineReadFlagCount = 524288;          // bits
inline constexpr int kPictureSeenFlagCount = 16384;        // bits

struct ScriptVariables {
    std::array<std::int16_t, kBankVCount> bankV{};
    std::array<std::uint8_t, kBankBCount> bankB{};
    std::array<std::uint8_t, kBankFCount / 8> bankF{};            // 1250 bytes
    std::array<std::uint8_t, kBankECount / 8 + 1> persistentFlagBits{};  // bank E: 125 bytes and a spare
    std::array<std::int32_t, kBankDCount> bankD{};
    std::array<std::int32_t, kBankRCount> bankR{};
    std::array<std::int16_t, kBankLCount> bankL{};
    std::array<std::int32_t, kEngineStateCount> engineState{};    // bank S, words in core/engine_state.h
    std::array<std::int32_t, kUserConfigurationCount> userConfiguration{};  // bank G
    std::array<std::uint8_t, kLineReadFlagCount / 8> lineReadFlags{};       // 65536 bytes
    // First bit of the main script's lines in lineReadFlags; negative: the
    // script's lines are not tracked.
    std::int32_t scriptLineBase = 0;
    std::array<std::uint8_t, kPictureSeenFlagCount / 8> pictureSeenFlags{};  // 2048 bytes
    std::array<std::uint8_t, 512> spare{};
};

// The one variable space of the run.
ScriptVariables& GetScriptVariables();

// Engine state and user configuration words by number; a number outside the
// bank reads 0 and is not written.
std::int32_t GetEngineStateWord(int word);
void SetEngineStateWord(int word, std::int32_t value);
std::int32_t GetUserConfigurationWord(int word);
void SetUserConfigurationWord(int word, std::int32_t value);

}  // namespace tsuzuri
