/*
 * Finds a compiled script by name in the archive tables, reads its member, descrambles it when its
 * archive is scrambled and parses it with ReadCompiledScript. ReadNamedCompiledScript is the one
 * path all three entry points share, so each gets the same search order and damage check. Only
 * LoadCompiledScript writes a slot, and only after the parse has succeeded; for the main slot it
 * also stores the entry's line base.
 */
#include "script/compiled_script_loader.h"

#include <algorithm>
#include <span>

#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/data_archive.h"
#include "data/script_scrambling.h"
#include "kit/sjis.h"
#include "script/compiled_script.h"
#include "script/script_slot.h"

namespace tsuzuri {

namespace {

// The result of a search: archive stays nullptr when no archive holds the name, and lineBase is
// copied from the archive's entry.
struct FoundScript {
    const DataArchiveIndex* archive = nullptr;
    int entry = -1;
    bool scrambled = false;
    std::int32_t lineBase = 0;
};

FoundScript FindCompiledScript(const std::string& upperName) {
    // Append archives 9 down to 1 are searched first, so a hit there hides the same name in lower
    // append archives and in the script archives; absent ones are skipped.
    for (int k = 9; k >= 1; --k) {
        const DataArchiveIndex& archive = AppendArchives[static_cast<std::size_t>(k)];
        if (!archive.present) continue;
        const int entry = FindArchiveEntryUpper(archive, upperName);
        // An entry of another type passes the search on to the next archive.
        if (entry >= 0 && archive.types[static_cast<std::size_t>(entry)] == kAppendCompiledScript)
            return {&archive, entry, false, archive.lineBases[static_cast<std::size_t>(entry)]};
    }
    // Script archives are searched from index 2 down to 0 with no type check, and the scrambled
    // flag is taken from the archive.
    for (int k = 2; k >= 0; --k) {
        const DataArchiveIndex& archive = ScriptArchives[static_cast<std::size_t>(k)];
        const int entry = FindArchiveEntryUpper(archive, upperName);
        if (entry >= 0)
            return {&archive, entry, archive.scrambled != 0, archive.lineBases[static_cast<std::size_t>(entry)]};
    }
    return {};
}

// Finds, reads and unpacks the named script; false (reported when damaged
// and asked to) when there is none to be had.
bool ReadNamedCompiledScript(std::string_view name, CompiledScript& script, FoundScript& found, bool report = true) {
    const std::string upperName = kit::UpperSjis(name);
    found = FindCompiledScript(upperName);
    if (!found.archive) return false;

    std::vector<std::uint8_t> member;
    if (!ReadArchiveMember(*found.archive, found.entry, member)) return false;
    // The member is descrambled in place before parsing, since the header is read from these same
    // bytes.
    if (found.scrambled) DescrambleScriptMember(member.data(), member.size());
    std::string problem;
    if (!ReadCompiledScript(member, script, &problem)) {
        if (report)
            ReportScriptMessage(kPlainMessage, found.archive->path + ": script " + upperName + " is damaged (" + problem + ")");
        return false;
    }
    return true;
}

}  // namespace

bool ReadCompiledScriptQuietly(std::string_view name, CompiledScript& script) {
    FoundScript found;
    return ReadNamedCompiledScript(name, script, found, false);
}

bool LoadCompiledScriptStrings(std::string_view name, std::vector<std::string>& strings) {
    strings.clear();
    CompiledScript script;
    FoundScript found;
    if (!ReadNamedCompiledScript(name, script, found)) return false;
    strings = std::move(script.strings);
    return true;
}

int LoadCompiledScript(std::string_view name, int slot) {
    CompiledScript script;
    FoundScript found;
    if (!ReadNamedCompiledScript(name, script, found)) return 1;

    ScriptSlot& target = GetScriptSlot(slot);
    target.code = std::move(script.code);
    target.codeSize = static_cast<std::int32_t>(target.code.size());
    target.stringPool = std::move(script.strings);
    target.labelNames = std::move(script.labelNames);
    // Zeroed first, so label positions past the new script's count keep no offsets from the script
    // loaded before.
    target.labelOffsets.fill(0);
    std::copy(script.labelOffsets.begin(), script.labelOffsets.end(), target.labelOffsets.begin());
    if (slot == kMainSlot) GetScriptVariables().scriptLineBase = found.lineBase;
    return 0;
}

}  // namespace tsuzuri
