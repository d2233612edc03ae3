/*
 * Scans every compiled script of the script archives once and records each record's opcode. For BG
 * and BGKEEP records it also records the upper-cased picture name when that name is an archive
 * picture. A name present in several archives is read only once. A script that fails to read
 * quietly adds nothing.
 */
#include "script/script_usage.h"

#include <span>
#include <string_view>

#include "data/data_archive.h"
#include "kit/sjis.h"
#include "script/compiled_script.h"
#include "script/compiled_script_loader.h"

namespace tsuzuri {

namespace {

constexpr int kOpcodeBackground = 16;      // BG, GRA: time, picture
constexpr int kOpcodeBackgroundKeep = 17;  // BGKEEP: time, picture

bool IsArchivePicture(std::string_view upperName) {
    if (upperName.empty() || upperName[0] == '#') return false;
    // Leaves out names of exactly four Shift-JIS characters that begin with 'S'; a double-byte
    // character counts as one. Any other non-empty name not starting with '#' counts as an archive
    // picture.
    return !(upperName[0] == 'S' && kit::CountSjisChars(upperName) == 4);
}

void AddScript(const CompiledScript& script, ScriptUsage& usage) {
    const std::span<const std::uint8_t> code(script.code);
    ScriptRecord record;
    // The scan ends at the first offset where ReadScriptRecord fails, so anything after an
    // unreadable record is not counted.
    for (std::int32_t at = 0; ReadScriptRecord(code, at, record); at = record.next) {
        usage.opcodes.insert(record.opcode);
        if (record.opcode != kOpcodeBackground && record.opcode != kOpcodeBackgroundKeep) continue;
        // The reader is cut at the record's end, so operand reads cannot run into the next record.
        // The time operand is read only to reach the picture's string index.
        OperandReader operands(code.first(static_cast<std::size_t>(record.next)), record.operandsStart);
        operands.ReadTime();
        const std::int16_t index = operands.ReadString();
        // A short record, a negative index or one past the string pool gives no picture, but its
        // opcode has already been counted.
        if (operands.Failed() || index < 0 || static_cast<std::size_t>(index) >= script.strings.size()) continue;
        std::string name = kit::UpperSjis(script.strings[static_cast<std::size_t>(index)]);
        if (IsArchivePicture(name)) usage.backgroundPictures.insert(std::move(name));
    }
}

}  // namespace

ScriptUsage ReadScriptUsage() {
    ScriptUsage usage;
    std::set<std::string> read;
    for (const DataArchiveIndex& archive : ScriptArchives) {
        for (const std::string& name : archive.names) {
            // A name in two archives is the same script: the loader takes one.
            if (!read.insert(name).second) continue;
            CompiledScript script;
            if (ReadCompiledScriptQuietly(name, script)) AddScript(script, usage);
        }
    }
    return usage;
}

}  // namespace tsuzuri
