/*
 * Turns set-definition lines into a flat list of composite entries. Each block of BODY, FACE,
 * PARTS and PARTS2 items under the current PREFIX is expanded into every combination. Each
 * combination is written as a "#" name line followed by its layer lines. The result replaces
 * SpriteSetList or BgSetList, chosen by mode. The first line is skipped, and PASS regions, comment
 * lines and empty lines are dropped. Other lines outside a block are copied through upper-cased.
 */
#include "script/set_definition_expansion.h"

#include <cstdint>
#include <string_view>

#include "core/script_message.h"
#include "data/set_definitions.h"
#include "kit/sjis.h"
#include "script/command_arguments.h"

namespace tsuzuri {

namespace {

struct SetPart {
    std::string name;
    std::string text;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The values index BlockState's part lists and kPartKeywords.
enum PartKind : int { kBody, kFace, kPart, kSecondPart, kPartKindCount };

// Keywords in the order they are tested.
constexpr std::string_view kPartKeywords[kPartKindCount] = {"BODY:", "FACE:", "PARTS:", "PARTS2:"};

// The prefix and key index carry over from block to block until the next PREFIX line; the part
// lists are cleared only at each '{'.
struct BlockState {
    std::string prefixName;
    std::string prefixText;
    std::vector<SetPart> parts[kPartKindCount];
    bool open = false;
    // The prefix's entry in NameReplaceKeys; -1 before the first prefix of
    // this expansion, or when the prefix did not fit.
    int keyIndex = -1;
};

// A layer line: the picture text, with the offset when either is not 0.
std::string LayerLine(const std::string& prefixText, const SetPart& part) {
    // For example, prefix text "CH_" with part text "A01" at 10, 0 gives "CH_A01,10,0"; the same
    // part at 0, 0 gives "CH_A01".
    std::string line = prefixText + part.text;
    if (part.x != 0 || part.y != 0) {
        line += ',';
        line += std::to_string(part.x);
        line += ',';
        line += std::to_string(part.y);
    }
    return line;
}

void WriteBlock(const BlockState& block, std::vector<std::string>& out) {
    const auto& bodies = block.parts[kBody];
    const auto& faces = block.parts[kFace];
    const auto& parts = block.parts[kPart];
    const auto& seconds = block.parts[kSecondPart];
    // Only the body names go into the prefix's entry, once per closed block.
    if (block.keyIndex >= 0 && block.keyIndex < static_cast<int>(NameReplaceKeys.size())) {
        for (const SetPart& body : bodies) NameReplaceKeys[static_cast<std::size_t>(block.keyIndex)].bodies.push_back(body.name);
    }
    const std::string& p = block.prefixName;
    const std::string& t = block.prefixText;
    // A part with no text adds to the entry's name but draws nothing.
    auto addPart = [&](const SetPart& part) {
        if (!part.text.empty()) out.push_back(LayerLine(t, part));
    };
    // Writes one entry per combination. For example, 2 bodies and 3 faces with no parts give 6
    // entries of 3 lines each. Names are joined with no separator, e.g. "#" + prefix + body +
    // face.
    for (const SetPart& b : bodies) {
        const std::string bodyLine = LayerLine(t, b);
        if (!faces.empty()) {
            for (const SetPart& f : faces) {
                const std::string faceLine = LayerLine(t, f);
                if (parts.empty()) {
                    // No parts: the entry is the body and face layers only.
                    out.push_back("#" + p + b.name + f.name);
                    out.push_back(bodyLine);
                    out.push_back(faceLine);
                    continue;
                }
                for (const SetPart& part : parts) {
                    if (seconds.empty()) {
                        out.push_back("#" + p + b.name + f.name + part.name);
                        out.push_back(bodyLine);
                        out.push_back(faceLine);
                        addPart(part);
                        continue;
                    }
                    for (const SetPart& second : seconds) {
                        out.push_back("#" + p + b.name + f.name + part.name + second.name);
                        out.push_back(bodyLine);
                        out.push_back(faceLine);
                        addPart(part);
                        addPart(second);
                    }
                }
            }
        } else {
            // Without faces the second parts are not used.
            for (const SetPart& part : parts) {
                // A body with neither faces nor parts writes no entry at all.
                out.push_back("#" + p + b.name + part.name);
                out.push_back(bodyLine);
                addPart(part);
            }
        }
    }
}

bool Contains(std::string_view line, std::string_view word) { return kit::FindSjis(line, word) != std::string_view::npos; }

}  // namespace

void ExpandSetDefinitions(const std::vector<std::string>& lines, int mode) {
    std::vector<std::string> out;
    out.reserve(kSetListReserve);
    // Only sprite mode starts a new key list; any other mode writes BgSetList and keeps the keys.
    if (mode == kSpriteSets) NameReplaceKeys.clear();
    BlockState block;
    bool passing = false;
    // Starts at 1, so lines[0] is never read.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Upper-cased once, so keyword tests, names and copied lines are all upper-case.
        const std::string line = kit::UpperSjis(lines[i]);
        if (line.empty()) continue;
        if (line == "PASS_END") {
            passing = false;
            continue;
        }
        // The PASS_START line is itself skipped. There is no nesting: the first PASS_END resumes
        // reading.
        if (line == "PASS_START") passing = true;
        if (passing) continue;
        // "//" anywhere drops the whole line, not just the rest of it.
        if (Contains(line, "//") || line[0] == ';') continue;
        // '{' empties the part lists but keeps the prefix and its key index.
        if (line[0] == '{') {
            for (auto& list : block.parts) list.clear();
            block.open = true;
            continue;
        }
        // '}' writes whatever the lists hold, even without a matching '{'.
        if (line[0] == '}') {
            WriteBlock(block, out);
            block.open = false;
            continue;
        }
        // If the key list is already at kSetDefinitionLimit, the prefix is still used for output.
        // Its key index stays -1, so its body names are not recorded.
        if (Contains(line, "PREFIX:")) {
            block.prefixName = GetArgument(line, 1);
            block.prefixText = GetArgument(line, 2);
            block.keyIndex = -1;
            if (NameReplaceKeys.size() >= static_cast<std::size_t>(kSetDefinitionLimit)) {
                ReportScriptMessage(kScriptError, kit::Sj("セット定義のPREFIXが多すぎる: ") + block.prefixName);
            } else {
                block.keyIndex = static_cast<int>(NameReplaceKeys.size());
                NameReplaceKeys.push_back({block.prefixName, {}});
            }
            continue;
        }
        bool keyword = false;
        // Only the first matching keyword in the order of kPartKeywords takes a line. Keyword
        // lines outside a block also fill the lists; they are written at the next '}' unless a '{'
        // clears them first.
        for (int kind = 0; kind < kPartKindCount && !keyword; ++kind) {
            if (!Contains(line, kPartKeywords[kind])) continue;
            keyword = true;
            auto& list = block.parts[kind];
            // When the list is full the item is dropped and reported. The line still counts as a
            // keyword, so it is not copied through.
            if (list.size() >= static_cast<std::size_t>(kSetDefinitionLimit)) {
                ReportScriptMessage(kScriptError, kit::Sj("セット定義の項目が多すぎる: ") + line);
                break;
            }
            list.push_back({GetArgument(line, 1), GetArgument(line, 2), GetArgumentNumber(line, 3),
                            GetArgumentNumber(line, 4)});
        }
        if (keyword) continue;
        // Inside a block, a line that is neither a keyword, a brace nor a PREFIX is dropped.
        if (!block.open) out.push_back(line);
    }
    (mode == kSpriteSets ? SpriteSetList : BgSetList) = std::move(out);
}

}  // namespace tsuzuri
