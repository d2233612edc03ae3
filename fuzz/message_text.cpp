// Arbitrary bytes as message text: the first four bytes choose the grid
// (characters per line, lines, hanging indent, automatic wrap), the rest,
// split at line feeds, are text lines laid out with their tags, ruby and
// placeholders, then completed, drawn, laid out again as stored text and
// cleared. The tables must never be overrun, whatever the tags.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_lines.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "kit/draw.h"
#include "kit/headless.h"
#include "kit/window.h"
#include "presentation/font_atlas.h"
#include "presentation/message_window.h"

namespace {

using namespace tsuzuri;
namespace es = engine_state;

void Prepare() {
    kit::HeadlessReset();
    kit::SetDisplayResolution(64, 48, 32, 60);
    kit::InitializeKit();
    SetScriptMessagesQuiet(true);
    FontAtlas& atlas = GetFontAtlas();
    atlas.cellWidth = 6;
    atlas.cellHeight = 7;
    atlas.bytesPerGlyph = 2 * 6 * 7;
    atlas.cells.assign(static_cast<std::size_t>(kFontAtlasCellCount) * atlas.bytesPerGlyph, 0x90);
    GetConfigurationState().fontSettings.size = 6;
    GetConfigurationState().playerNames = {"$1", "\x82\xa0", "[P]", ""};
    SetEngineStateWord(es::kTextPitchX, 6);
    SetEngineStateWord(es::kLinePitch, 8);
    SetEngineStateWord(es::kTextWindowShown, 1);
    GetModeWords().sceneMode = kSceneScript;
    SetEngineStateWord(es::kGameMode, 1);
}

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (Prepare(), true);
    (void)ready;
    if (size < 4) return 0;
    SetEngineStateWord(es::kCharactersPerLine, data[0] % 40);
    SetEngineStateWord(es::kMaximumLines, data[1] % 8);
    GetGameConfig().cells[kCellHangingIndent] = data[2] & 1;
    GetGameConfig().cells[kCellAutoLineWrap] = (data[2] >> 1) & 1;
    GetRevealSpeed() = data[3];
    const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);

    std::vector<std::string> lines;
    AppendFuzzLines(text, lines);

    ClearMessage();
    const MessageState& m = GetMessageState();
    for (const std::string& line : lines) {
        const std::string wrapped = InsertAutomaticWraps(line);
        Check(wrapped.size() >= line.size());
        GetMessageState().pendingText = ExpandNamePlaceholders(line);
        StartMessage();
        Check(m.glyphCount >= 0 && m.glyphCount <= kGlyphEntryCount);
        Check(m.inlineCommandCount >= 0 && m.inlineCommandCount < kInlineCommandSlotCount);
    }
    // Completed, the page draws without running its inline commands.
    GetModeWords().messageRevealState = 1;
    FinishGlyphReveal();
    Check(m.firstDrawn >= 0 && m.firstDrawn <= m.glyphCount);
    DrawMessageGlyphs(255);
    SkipPendingControlDelay();
    LayoutStoredText(0xFFFFFF, lines);
    Check(m.glyphCount >= 0 && m.glyphCount <= kGlyphEntryCount);
    ClearMessage();
    Check(GetMessageLines().empty());
    return 0;
}
