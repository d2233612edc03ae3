/*
 * Adds or subtracts a repeating key byte on every member byte from 16 on, leaving the header
 * untouched; each function exactly undoes the other, modulo 256.
 */
#include "data/script_scrambling.h"

namespace tsuzuri {

namespace {
constexpr std::size_t kPlainHeaderSize = 16;
}

void DescrambleScriptMember(std::uint8_t* member, std::size_t size) {
    // A member of 16 bytes or fewer is left unchanged.
    for (std::size_t p = kPlainHeaderSize; p < size; ++p)
        member[p] = static_cast<std::uint8_t>(member[p] + static_cast<std::uint8_t>(kScriptKey[p % 14]));
}

void ScrambleScriptMember(std::uint8_t* member, std::size_t size) {
    for (std::size_t p = kPlainHeaderSize; p < size; ++p)
        member[p] = static_cast<std::uint8_t>(member[p] - static_cast<std::uint8_t>(kScriptKey[p % 14]));
}

}  // namespace tsuzuri
