// Writers of the engine's own archives, for the build tool, the tests and the
// demo game's build: script archives (scrambled "E" or plain "N"), picture
// archives, music archives and append archives. Every archive is written
// field by field in the layout the engine's index reader checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri::writers {

struct DataArchiveMember {
    std::string name;                 // Shift-JIS; stored as given, looked up without regard to case
    std::vector<std::uint8_t> bytes;  // the member as the engine reads it (plain for script members)
    std::int32_t lineBase = 0;        // script and append archives: the member's ScriptLineBase
    int type = 0;                     // append archives: the AppendMemberType
};

enum class DataArchiveWriteKind {
    ScriptPlain,      // "TNN0"
    ScriptScrambled,  // "TNE0": members scrambled from byte 16 on
    Picture,          // "TNN1": CompressedImage members
    Music,            // "TNN1" layout (size, offset) for "tn_bgm.trn": WADY members "M%02d"
    Append,           // "TNN2": members with a type byte and an extra number
};

// Builds the whole archive in memory. The entry size is the longest name plus
// the room the kind's numbers take (13 for script, picture and music archives,
// 14 for append archives); members follow the index in the given order.
// Returns an empty vector and sets error when the archive cannot be written
// (more than 65535 members, a name too long for a 16-bit entry size or
// holding a NUL, or members past 2 GiB).
std::vector<std::uint8_t> BuildDataArchive(DataArchiveWriteKind kind,
                                           const std::vector<DataArchiveMember>& members, std::string& error);

// Builds and writes the archive at an engine path (replacing any file there).
bool WriteDataArchive(std::string_view path, DataArchiveWriteKind kind,
                      const std::vector<DataArchiveMember>& members, std::string& error);

// Script archive helper for the build tool: each member's line base is the
// sum of the source line counts (u16 at byte 12 of each compiled script) of
// the members before it.
void AssignScriptLineBases(std::vector<DataArchiveMember>& members);

}  // namespace tsuzuri::writers
