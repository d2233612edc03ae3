// Members of scrambled script archives (variant 'E') hold every byte from 16
// on minus a key byte; the 16-byte compiled-script header stays plain. The
// reader and the archive writer share the one key below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tsuzuri {

// 14 ASCII letters and digits, the same for every scrambled archive.
inline constexpr std::string_view kScriptKey = "Tz7uR1kQm4Nd8S";
static_assert(kScriptKey.size() == 14);

// Byte p (counted from the member's first byte, p >= 16) becomes
// byte + key[p mod 14].
void DescrambleScriptMember(std::uint8_t* member, std::size_t size);
// The opposite: byte - key[p mod 14].
void ScrambleScriptMember(std::uint8_t* member, std::size_t size);

}  // namespace tsuzuri
