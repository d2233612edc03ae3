/*
 * Checks that each command naming a target in the compiled scripts names something that exists,
 * and gives the author the place and, when one is close, the nearest spelling. Compiled scripts
 * are gathered as KnownScript rows of an upper-cased name, its label names and its strings: the
 * build's own members, plus a second folder (compiled here) or script archive. FindMissingTargets
 * walks every record of each member and hands the target of sprite, jump, call, go, click map and
 * battle commands to a TargetCheck. TargetCheck looks the target up among the known scripts, their
 * labels, the ":NAME" lines of a definition table or the sets _sprset expands to. The folder build
 * and the sprite-set expansion both use global lists of the engine's, and each puts back what
 * those lists held.
 */
#include "writers/script_targets.h"

#include <algorithm>
#include <cstdio>

#include "core/script_message.h"
#include "data/data_archive.h"
#include "data/set_definitions.h"
#include "data/script_scrambling.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "script/compiled_script.h"
#include "script/fixed_scripts.h"
#include "script/set_definition_expansion.h"
#include "writers/script_build.h"

namespace tsuzuri::writers {

namespace {

// The opcodes whose first string operand is a written target.
constexpr std::uint8_t kSpriteOpcode = 18;  // SPR: time, count, then count names
// The kind byte read first only picks the command name the message shows; both kinds split
// SCRIPT[:LABEL] the same way.
constexpr std::uint8_t kJumpOpcode = 26;  // JMP (kind 0) and CHAIN (kind 1): SCRIPT[:LABEL]
constexpr std::uint8_t kCallOpcode = 27;  // SCRIPT[:LABEL]
constexpr std::uint8_t kGoOpcode = 28;    // LABEL of the same script
constexpr std::uint8_t kClickMapOpcode = 34;
constexpr std::uint8_t kBattleOpcode = 47;  // MAP
constexpr std::uint8_t kCall2Opcode = 108;
// Already upper-case, because CopiesOf compares against upper-cased names with plain equality.
constexpr std::string_view kSpriteSetScript = "_SPRSET";

// One element per Shift-JIS character, so a double-byte character counts as a single edit rather
// than two.
std::vector<std::string> SplitChars(std::string_view upper) {
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < upper.size(); i = kit::NextSjisChar(upper, i))
        chars.emplace_back(upper.substr(i, kit::SjisCharLength(upper, i)));
    return chars;
}

// Edits that turn a into b: a character inserted, removed or replaced, or two
// neighbours swapped, the typing slips a misspelt name is made of.
std::size_t EditDistance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b; row and
    // column 0 are the cost of building from nothing.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Removal, insertion or replacement, whichever is cheapest; a matching character costs
            // nothing.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap of neighbours costs one: "AB" against "BA" would take two replacements, but
            // d[0][0] + 1 gives 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// Variant 'E' marks an archive whose members are scrambled and are unscrambled before reading.
bool IsScriptArchiveHeader(const DataArchiveHeader& h) {
    return h.magic[0] == 'T' && h.magic[1] == 'N' && h.kind == '0' && (h.variant == 'E' || h.variant == 'N');
}

// Stops at the first member that cannot be read or is not a compiled script; the members added
// before it stay in known.
bool AddArchiveScripts(std::string_view path, std::vector<KnownScript>& known, std::string& error) {
    DataArchiveHeader header;
    DataArchiveIndex index;
    bool opened = false;
    if (!ReadDataArchiveFile(path, DataArchiveLayout::Script, IsScriptArchiveHeader, header, index, opened, error)) {
        // opened tells a file that opened but is not a script archive from one that could not be
        // read at all.
        if (opened) error = "no script archive: " + error;
        return false;
    }
    for (int entry = 0; entry < index.count; ++entry) {
        const std::string& name = index.names[static_cast<std::size_t>(entry)];
        std::vector<std::uint8_t> member;
        if (!ReadArchiveMember(index, entry, member)) {
            error = "the script " + kit::Cp932ToUtf8Lossy(name) + " cannot be read";
            return false;
        }
        if (header.variant == 'E') DescrambleScriptMember(member.data(), member.size());
        if (!AddKnownScript(known, name, member)) {
            error = "the script " + kit::Cp932ToUtf8Lossy(name) + " is damaged";
            return false;
        }
    }
    return true;
}

// The folder's sources compiled quietly: their own errors are for their own
// build to report.
bool AddFolderScripts(std::string_view folder, const CompilerSettings& settings, std::vector<KnownScript>& known,
                      std::string& error) {
    // Listing the folder overwrites the global source lists, so the caller's lists are moved aside
    // here and restored below whatever the outcome.
    std::vector<std::string> names = std::move(ScriptNameList), paths = std::move(ScriptPathList);
    bool ok = ListScriptSources(folder, error);
    if (ok) {
        SetScriptMessagesQuiet(true);
        ScriptBuild build = CompileListedScripts(settings);
        // Only the first unreadable source is named.
        if (!build.unreadable.empty()) {
            error = "cannot read or convert the source of " + kit::Cp932ToUtf8Lossy(build.unreadable.front());
            ok = false;
        }
        // Once ok is false, the && skips AddKnownScript, so no later members are added.
        for (const DataArchiveMember& member : build.members)
            ok = ok && AddKnownScript(known, member.name, member.bytes);
    }
    ScriptNameList = std::move(names);
    ScriptPathList = std::move(paths);
    return ok;
}

// upperName must already be upper-cased. More than one copy can exist when the build and the other
// scripts share a name.
std::vector<const KnownScript*> CopiesOf(const std::vector<KnownScript>& known, std::string_view upperName) {
    std::vector<const KnownScript*> copies;
    for (const KnownScript& script : known)
        if (script.name == upperName) copies.push_back(&script);
    return copies;
}

// Empty when no candidate is near enough, so the message then ends without a suggestion.
std::string Nearest(std::string_view wanted, const std::vector<std::string>& candidates) {
    const std::string nearest = NearestName(wanted, candidates);
    return nearest.empty() ? std::string() : "; nearest: " + nearest;
}

// The check of one record's target; an empty result when it is found.
class TargetCheck {
public:
    // known_ is held by reference and must outlive the check; script is the upper-cased name of
    // the script whose records are checked.
    TargetCheck(const std::vector<KnownScript>& known, std::string_view script) : known_(known), script_(script) {}

    // SCRIPT[:LABEL], the label after the first ":" at or after labelFrom,
    // as the interpreter splits it for the command.
    std::string ScriptAndLabel(std::string_view command, const std::string& target, std::size_t labelFrom) const {
        const std::string upper = kit::UpperSjis(target);
        // With labelFrom 1, a ":" in the first byte is not a split: ":X" gives no colon and the
        // name ":X". With labelFrom 0 (CALL2) it gives an empty name and the label "X".
        const std::size_t colon = upper.find(':', labelFrom);
        const std::string name = upper.substr(0, colon);
        const std::string written = "@" + std::string(command) + " " + target + ": ";
        if (name.empty() || name.starts_with(":")) {
            // For ":X" read with labelFrom 1, substr(1) gives the label "X", which the message
            // suggests reaching with @GO X.
            const std::string label =
                colon == std::string::npos ? upper.substr(name.empty() ? 0 : 1) : upper.substr(colon + 1);
            if (label.empty()) return "@" + std::string(command) + ": no script named";
            return written + "no script named; a label of the same script is reached with @GO " + label;
        }
        const std::vector<const KnownScript*> copies = CopiesOf(known_, name);
        if (copies.empty()) {
            const auto& fixed = FixedScripts();
            // The engine's fixed scripts count as present although no compiled copy exists; names
            // are compared without regard to case.
            const bool engineOwn = std::any_of(fixed.begin(), fixed.end(), [&](const FixedScript& f) {
                return kit::EqualsSjisNoCase(f.name, name);
            });
            if (engineOwn) return {};
            std::vector<std::string> names;
            for (const KnownScript& script : known_) names.push_back(script.name);
            return written + "no script " + name + " in the game" + Nearest(name, names);
        }
        // Without a label, finding the script is enough.
        if (colon == std::string::npos) return {};
        // The label is passed as written; Label compares it without regard to case.
        return Label(written, copies, target.substr(colon + 1), name);
    }

    std::string SameScriptLabel(const std::string& label) const {
        if (label.empty()) return "@GO: no label named";
        return Label("@GO " + label + ": ", CopiesOf(known_, script_), label, script_);
    }

    // A ":NAME" line of a definition table, found as the engine finds it:
    // the whole line, upper-cased.
    std::string Section(std::string_view command, std::string_view what, std::string_view table,
                        const std::string& name) const {
        // An empty name cannot match any ":NAME" line, so it is reported before the table is
        // searched.
        if (name.empty()) return "@" + std::string(command) + ": no " + std::string(what) + " named";
        const std::string written = "@" + std::string(command) + " " + name + ": ";
        const std::string upperTable = kit::UpperSjis(table);
        const std::vector<const KnownScript*> copies = CopiesOf(known_, upperTable);
        if (copies.empty())
            return written + "no " + std::string(what) + " " + name + ": the game has no script " + std::string(table);
        // Whole-line match: the name "forest" matches the line ":forest" but not ":forest 2".
        const std::string header = ":" + kit::UpperSjis(name);
        std::vector<std::string> sections;
        for (const KnownScript* copy : copies) {
            for (const std::string& line : copy->strings) {
                const std::string upper = kit::UpperSjis(line);
                if (upper == header) return {};
                // Every section name of every copy is kept for the nearest-name suggestion.
                if (upper.starts_with(":")) sections.push_back(upper.substr(1));
            }
        }
        return written + "no " + std::string(what) + " " + name + " in " + std::string(table) +
               Nearest(kit::UpperSjis(name), sections);
    }

    // A sprite "#NAME" (with or without a manga symbol "@SYMBOL" after it)
    // among the sets _sprset makes, expanded as the engine expands them.
    std::string SpriteSet(const std::string& sprite) const {
        std::string name = sprite;
        // Cuts at the first single-byte "@" at byte 2 or later that has something after it:
        // "#AB@C" becomes "#AB", while "#A@" and "#@X" stay whole.
        for (std::size_t i = 0; i < name.size(); i = kit::NextSjisChar(name, i)) {
            if (i >= 2 && name[i] == '@' && kit::SjisCharLength(name, i) == 1 && i + 1 < name.size()) {
                name.erase(i);
                break;
            }
        }
        const std::string written = "@SPR " + sprite + ": ";
        // Read once, on the first "#" sprite, so scripts without sprite sets never run the
        // expansion.
        if (!setsRead_) ReadSpriteSets();
        if (!haveSetScript_) return written + "no sprite set " + name + ": the game has no script _sprset";
        for (const std::string& set : sets_)
            if (kit::EqualsSjisNoCase(set, name)) return {};
        return written + "no sprite set " + name + " in _sprset" + Nearest(name, sets_);
    }

private:
    void ReadSpriteSets() const {
        setsRead_ = true;
        const std::vector<const KnownScript*> copies = CopiesOf(known_, kSpriteSetScript);
        haveSetScript_ = !copies.empty();
        // The expansion fills the engine's lists: what they held is put back.
        std::vector<std::string> held = std::move(SpriteSetList);
        std::vector<NameReplaceKey> keys = std::move(NameReplaceKeys);
        for (const KnownScript* copy : copies) {
            // Each copy of _sprset is expanded in turn; of what the expansion leaves in
            // SpriteSetList, only "#" lines are taken as set names, upper-cased.
            ExpandSetDefinitions(copy->strings, kSpriteSets);
            for (const std::string& line : SpriteSetList)
                if (line.starts_with("#")) sets_.push_back(kit::UpperSjis(line));
        }
        SpriteSetList = std::move(held);
        NameReplaceKeys = std::move(keys);
    }

    static std::string Label(const std::string& written, const std::vector<const KnownScript*>& copies,
                             const std::string& label, const std::string& script) {
        // A target ending in ":" has an empty label and is reported as such.
        if (label.empty()) return written + "no label after the \":\"";
        std::vector<std::string> labels;
        for (const KnownScript* copy : copies) {
            for (const std::string& name : copy->labels) {
                // The first match in any copy ends the search; the labels passed on the way are
                // only used if none matches.
                if (kit::EqualsSjisNoCase(name, label)) return {};
                labels.push_back(name);
            }
        }
        return written + "no label " + label + " in " + script + Nearest(label, labels);
    }

    const std::vector<KnownScript>& known_;
    std::string script_;
    mutable bool setsRead_ = false;
    mutable bool haveSetScript_ = false;
    mutable std::vector<std::string> sets_;
};

}  // namespace

// False when the bytes do not read as a compiled script; the name is upper-cased so CopiesOf can
// compare with plain equality.
bool AddKnownScript(std::vector<KnownScript>& known, std::string_view name, std::span<const std::uint8_t> compiled) {
    CompiledScript script;
    if (!ReadCompiledScript(compiled, script)) return false;
    known.push_back({kit::UpperSjis(name), std::move(script.labelNames), std::move(script.strings)});
    return true;
}

bool AddOtherScripts(std::string_view path, const CompilerSettings& settings, std::vector<KnownScript>& known,
                     std::string& error) {
    // Anything that is not a folder is opened as a script archive.
    if (kit::FolderExists(path)) return AddFolderScripts(path, settings, known, error);
    return AddArchiveScripts(path, known, error);
}

std::vector<MissingTarget> FindMissingTargets(const std::vector<DataArchiveMember>& members,
                                              const std::vector<KnownScript>& otherScripts) {
    std::vector<KnownScript> known;
    // Members that do not read as compiled scripts are skipped here without a word, and below as
    // well.
    for (const DataArchiveMember& member : members) AddKnownScript(known, member.name, member.bytes);
    // The other scripts are appended after the build's own. A shared name yields two copies, and a
    // label found in either one counts.
    known.insert(known.end(), otherScripts.begin(), otherScripts.end());
    std::vector<MissingTarget> missing;
    for (const DataArchiveMember& member : members) {
        CompiledScript script;
        if (!ReadCompiledScript(member.bytes, script)) continue;
        const std::string name = kit::UpperSjis(member.name);
        const TargetCheck check(known, name);
        const std::span<const std::uint8_t> code(script.code);
        ScriptRecord record;
        // record.next is the offset of the following record; ReadScriptRecord returning false ends
        // the walk.
        for (std::int32_t at = 0; ReadScriptRecord(code, at, record); at = record.next) {
            // The record's own bytes only: a short record reads no further.
            OperandReader operands(code.first(static_cast<std::size_t>(record.next)), record.operandsStart);
            // An index outside the string table gives an empty target, which each check reports as
            // nothing named.
            auto text = [&](std::int16_t index) {
                return index >= 0 && static_cast<std::size_t>(index) < script.strings.size()
                           ? script.strings[static_cast<std::size_t>(index)]
                           : std::string();
            };
            std::string problem;
            switch (record.opcode) {
                case kSpriteOpcode: {
                    // The first byte is the time, which is not checked.
                    operands.ReadByte();
                    const int count = operands.ReadByte();
                    for (int i = 0; i < count && !operands.Failed(); ++i) {
                        const std::string sprite = text(operands.ReadString());
                        // Only "#" names are sets. Once a problem is found, the rest of the names
                        // are still read but not checked, so a record reports at most one problem.
                        if (!sprite.starts_with("#") || !problem.empty()) continue;
                        problem = check.SpriteSet(sprite);
                    }
                    break;
                }
                case kJumpOpcode: {
                    const std::string_view command = operands.ReadByte() == 0 ? "JMP" : "CHAIN";
                    problem = check.ScriptAndLabel(command, text(operands.ReadString()), 1);
                    break;
                }
                case kCallOpcode: problem = check.ScriptAndLabel("CALL", text(operands.ReadString()), 1); break;
                // CALL2 splits at a ":" in any position, including the first.
                case kCall2Opcode: problem = check.ScriptAndLabel("CALL2", text(operands.ReadString()), 0); break;
                case kGoOpcode: problem = check.SameScriptLabel(text(operands.ReadString())); break;
                case kClickMapOpcode:
                    problem = check.Section("CLICKMAP", "click map", kClickMapScriptName, text(operands.ReadString()));
                    break;
                case kBattleOpcode:
                    problem = check.Section("MAP", "battle", kBattleScriptName, text(operands.ReadString()));
                    break;
                default: break;
            }
            // sourceLine is stored one lower than the line the author sees, hence the + 1.
            if (!problem.empty()) missing.push_back({name, record.sourceLine + 1, std::move(problem)});
        }
    }
    return missing;
}

// Compares upper-cased and per character, so case never counts as an edit.
std::string NearestName(std::string_view wanted, const std::vector<std::string>& candidates) {
    const std::vector<std::string> want = SplitChars(kit::UpperSjis(wanted));
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        const std::vector<std::string> have = SplitChars(kit::UpperSjis(candidate));
        const std::size_t distance = EditDistance(want, have);
        // Kept only within a third of the longer name: "FORST" against "FOREST" is 1 edit, and 3
        // <= 6 keeps it; 3 edits on 6 characters gives 9 > 6, which drops it.
        if (distance * 3 > std::max(want.size(), have.size())) continue;
        // The strict < keeps the first of equally near candidates.
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace tsuzuri::writers
