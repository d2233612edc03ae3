// The command index: every opcode with its keywords and handler. Records of
// opcodes without a handler (and without a row) do nothing.
#include <array>

#include "script/interpreter_commands.h"
#include "script/picture_commands.h"
#include "script/text_commands.h"

namespace tsuzuri {

namespace {

constexpr CommandIndexRow kCommandIndex[] = {
    {0, "", nullptr},  // also emitted for a cancelled wait and after a block error
    {1, "", HandleTextLine},
    {2, "", HandleCommentLine},
    {3, "", HandleEmptyLine},
    {4, "\\", HandleClickWaitClear},
    {5, "=", HandleClickWaitKeep},
    {6, "!", HandleStatement},
    {7, ":", HandleLabel},
    {8, "{", HandleBlockOpen},
    {9, "}", HandleBlockClose},
    {10, "<", HandleOptionInFlow},
    {11, "", nullptr},
    {12, ">$n", HandleSpeakerNumber},
    {13, ">", HandleSpeakerName},
    {14, "", HandleUnrecognised},
    {15, "", nullptr},
    {16, "BG, GRA", HandleBackground},
    {17, "BGKEEP", HandleBackground},
    {18, "SPR", HandleSprites},
    {19, "CLRS, CLRB", HandleClearSprites},
    {20, "CV", HandleVoice},
    {21, "SE", HandleSe},
    {22, "SELOOP", HandleSeLoop},
    {23, "SEOFF", HandleSeOff},
    {24, "XFADE", nullptr},
    {25, "MUSIC", HandleMusic},
    {26, "JMP, CHAIN", HandleJump},
    {27, "CALL", HandleCall},
    {28, "GO", HandleGo},
    {29, "IF", HandleIf},
    {30, "ELSE", HandleElse},
    {31, "END, RETURN", HandleEnd},
    {32, "STOP", HandleStop},
    {33, "SELECT", HandleOptionCommand},
    {34, "CLICKMAP", HandleOptionCommand},
    {35, "SHAKE", HandleShake},
    {36, "WIN_OPEN", HandleWinOpen},
    {37, "WIN_CLOSE", HandleWinClose},
    {38, "SLEEP", HandleSleep},
    {39, "UNTIL", HandleUntil},
    {40, "GAMEINIT", HandleGameInit},
    {41, "LOOP", HandleLoop},
    {42, "SWITCH", HandleOptionCommand},
    {43, "BRING", HandleBring},
    {44, "TITLE", HandleTitle},
    {45, "SAVECTRL", HandleSaveCtrl},
    {46, "MASK", HandleMask},
    {47, "MAP", HandleMap},
    {48, "DBG_MODE", HandleDebugMode},
    {49, "GAMECLR", HandleGameClear},
    {50, "EXITGAME", HandleExitGame},
    {51, "LOAD", HandleLoad},
    {52, "CJMP", HandleOptionCommand},
    {53, "SETNAME", HandleSetName},
    {54, "CONFIG", HandleConfig},
    {55, "VIEWER", HandleViewer},
    {56, "OVR", HandleOverlay},
    {57, "WATCH", HandleWatch},
    {58, "", HandleObjectWord},
    {59, "OBJ_SET", HandleObjSet},
    {60, "OBJ_DEL", HandleObjDel},
    {61, "OBJ_IN, OBJ_OUT, OBJ_MOV", HandleObjMove},
    {62, "", nullptr},
    {63, "", nullptr},
    {64, "", HandleStateTriple},
    {65, "ANIM", HandleAnim},
    {66, "MAINTENANCE", HandleMaintenance},
    {67, "BREAK", HandleBreak},
    {68, "MAKE_MASK", HandleMakeMask},
    {69, "TW_SET", HandleTwSet},
    {70, "WEB", HandleWeb},
    {71, "FACE", HandleFace},
    {72, "VSYNC", HandleVsync},
    {73, "OBJ", HandleObj},
    {74, "SPECIAL", HandleSpecial},
    {75, "SCROLL", HandleScroll},
    {76, "ROLLMODE", HandleRollMode},
    {77, "GRA_ENTRY", HandleGraEntry},
    {78, "GAME", HandleGame},
    {79, "UPDATE", HandleUpdate},
    {80, "IN_SPR", HandleSpriteMove},
    {81, "OUT_SPR", HandleSpriteMove},
    {82, "MOV_SPR", HandleSpriteMove},
    {83, "CLICK", HandleClick},
    {84, "CLS", HandleCls},
    {85, "POS_SPR", HandlePosSpr},
    {86, "MFADE", HandleMaskFade},
    {87, "CHAR", HandleChar},
    {88, "DEL_CHAR", HandleDelChar},
    {89, "MEMCLR", HandleMemClear},
    {90, "MULTI", HandleMulti},
    {91, "CHG_TW", HandleChgTw},
    {92, "TW_MODE", HandleTwMode},
    {93, "TRANS_SPR", HandleTransSpr},
    {94, "ZOOM_SPR", HandleZoomSpr},
    {95, "DICT", HandleDict},
    {96, "SAVE_THMB", HandleSaveThumbnail},
    {97, "LPSEFO", HandleLoopSeFadeOut},
    {99, "BGZOOM", HandleBgZoom},
    {100, "LPSEFI", HandleLoopSeFadeIn},
    {101, "LPSEXF", HandleLoopSeCrossfade},
    {102, "READFLAG", HandleReadFlag},
    {103, "SEENFLAG", HandleSeenFlag},
    {104, "SET_SPR", HandleSetSpr},
    {105, "BG_ANIM", HandleBgAnim},
    {106, "BGCV", HandleBgVoice},
    {107, "EXIT_KAISO", HandleExitKaiso},
    {108, "CALL2", HandleCall2},
    {109, "MANPU, OBJECT", HandleManpu},
    {110, "SELTREE", HandleSeltree},
    {111, "FLAGSET", HandleFlagSet},
    {112, "FLAGSET2", HandleFlagSet2},
    {113, "FULLOPEN", HandleFullOpen},
    {114, "", nullptr},
    {115, "TITLEMODE", HandleTitleMode},
    {116, "SYNC", HandleSync},
};

// Rows by opcode, for the step's lookup.
constexpr std::array<const CommandIndexRow*, kCommandOpcodeCount> BuildRowsByOpcode() {
    std::array<const CommandIndexRow*, kCommandOpcodeCount> rows{};
    for (const CommandIndexRow& row : kCommandIndex) rows[static_cast<std::size_t>(row.opcode)] = &row;
    return rows;
}

constexpr std::array<const CommandIndexRow*, kCommandOpcodeCount> kRowsByOpcode = BuildRowsByOpcode();

}  // namespace

const CommandIndexRow* FindCommandIndexRow(int opcode) {
    if (opcode < 0 || opcode >= kCommandOpcodeCount) return nullptr;
    return kRowsByOpcode[static_cast<std::size_t>(opcode)];
}

CommandHandler FindCommandHandler(int opcode) {
    const CommandIndexRow* row = FindCommandIndexRow(opcode);
    return row != nullptr ? row->handler : nullptr;
}

}  // namespace tsuzuri
