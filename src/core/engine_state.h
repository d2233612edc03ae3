// Word numbers of the engine state bank (bank S of ScriptVariables, the
// script variables S0 to S999). Words not named here mean nothing to the
// engine and are free for scripts.
#pragma once

namespace tsuzuri::engine_state {

// 0 all allowed, 1 no saving, 2 no saving or loading, 3 also no settings or exit.
inline constexpr int kSaveLockLevel = 0;
// 0 title, 1 in game, 2 replay from the gallery or the scenario tree.
inline constexpr int kGameMode = 1;
// Loop sound effects play at volume x (10 - word) / 10 while a voice plays.
inline constexpr int kLoopSeVoiceDucking = 2;
inline constexpr int kWaitsNotSkippable = 3;
// Copy of the mouse buttons of the last poll.
inline constexpr int kMouseButtons = 5;
inline constexpr int kNamesChanged = 6;
// Copy of SkipMode for scripts.
inline constexpr int kSkipMirror = 8;
// Not 0: every record that ends through the common exit ends the frame's run.
inline constexpr int kEveryRecordEndsRun = 10;
inline constexpr int kTransitionSpeed = 11;
inline constexpr int kEffectWaitMode = 12;
inline constexpr int kTextWindowShown = 14;
inline constexpr int kColorTone = 15;
inline constexpr int kRefreshRate = 16;
inline constexpr int kBgmPlayOnce = 17;
inline constexpr int kOverlayLayerKey = 18;
inline constexpr int kTransitionClickSkipped = 19;
inline constexpr int kIgnoreClicks = 20;
inline constexpr int kChoiceBlinkStyle = 22;
inline constexpr int kDefaultRevealEffect = 23;
inline constexpr int kNoSaveFileExists = 24;
inline constexpr int kNegativeImage = 26;
inline constexpr int kMovieNotSkippable = 28;
// The scripts' own run-on count.
inline constexpr int kScriptRunOnCount = 29;
// TextColors: 30 unread text, 31 read text, 32 and 33 choice texts, 34 to 37
// the backlog and save screens.
inline constexpr int kTextColors = 30;
inline constexpr int kTextColorUnread = 30;
inline constexpr int kTextColorRead = 31;
inline constexpr int kTextColorCount = 8;
// Frames per second of ANIM picture sequences (0 means 30).
inline constexpr int kAnimFramesPerSecond = 39;
// 40 to 49: copies of the append-archive present flags.
inline constexpr int kAppendArchivePresent = 40;
inline constexpr int kAppendArchiveCount = 10;
inline constexpr int kSpriteDrawOrder = 50;
inline constexpr int kBringCount = 52;
// SpriteLayoutTables: y of the 1- to 5-sprite layouts at 55 to 69, x at 70 to 84.
inline constexpr int kSpriteLayoutTables = 55;
inline constexpr int kSpriteLayoutY = 55;
inline constexpr int kSpriteLayoutX = 70;
inline constexpr int kSpriteLayoutTableCount = 30;
// SpriteMotion: 90 to 109.
inline constexpr int kSpriteMotion = 90;
inline constexpr int kSpriteMotionCount = 20;
// BgViewState: 150 to 161; 152 is not 0 while the movement runs.
inline constexpr int kBgViewState = 150;
inline constexpr int kBgViewMoving = 152;
inline constexpr int kBgViewStateCount = 12;
// Initial alpha of sprites 0 to 4.
inline constexpr int kSpriteInitialAlpha = 170;
inline constexpr int kSpriteInitialAlphaCount = 5;
// TextLayout, 182 to 195, in this order.
inline constexpr int kTextLayout = 182;
inline constexpr int kClickWaitIconX = 182;
inline constexpr int kClickWaitIconY = 183;
inline constexpr int kTextWindowX = 184;
inline constexpr int kTextWindowY = 185;
inline constexpr int kTextOffsetX = 186;
inline constexpr int kTextOffsetY = 187;
inline constexpr int kTextAreaWidth = 188;
inline constexpr int kTextAreaHeight = 189;
inline constexpr int kCharactersPerLine = 190;
inline constexpr int kMaximumLines = 191;
inline constexpr int kTextPitchX = 192;
inline constexpr int kLinePitch = 193;
inline constexpr int kNamePlateOffsetX = 194;
inline constexpr int kNamePlateOffsetY = 195;
inline constexpr int kTextLayoutCount = 14;
// Message glyph counts, copied when saving.
inline constexpr int kMessageGlyphCounts = 196;
// Value written by opcode 58.
inline constexpr int kOpcode58Value = 199;
// ObjectSlot: 32 picture-object records of 8 words from 200 (layer, x, y, alpha, ...).
inline constexpr int kObjectSlot = 200;
inline constexpr int kObjectSlotWords = 8;
inline constexpr int kObjectSlotCount = 32;
// Triples 400 + 20k to 402 + 20k written by opcode 64 (they overlap the
// object records; scripts keep the two apart).
inline constexpr int kOpcode64Triples = 400;
// Selectors of the image-name replacement tables, 700 to 799.
inline constexpr int kImageNameSelectors = 700;
inline constexpr int kImageNameSelectorCount = 100;
// ResumeData: 800 to 852.
inline constexpr int kResumeData = 800;
inline constexpr int kCallDepth = 800;
inline constexpr int kBlockDepth = 801;
inline constexpr int kProgramCounter = 802;
inline constexpr int kTextWindowMode = 803;
inline constexpr int kSpeakerNameState = 804;
inline constexpr int kSceneModeCopy = 805;
inline constexpr int kWaitStateCopy = 806;
inline constexpr int kSpriteCount = 807;
inline constexpr int kMusicPlaying = 808;
inline constexpr int kCurrentLineRead = 809;
inline constexpr int kCallStackCopies = 810;   // 810 to 849
inline constexpr int kCallStackCopyCount = 40;
// The main slot's source line, to find the record again in a changed script.
inline constexpr int kResumeSourceLine = 850;
inline constexpr int kMusicRequested = 851;
inline constexpr int kCall2Running = 852;
inline constexpr int kResumeDataEnd = 853;     // one past the last ResumeData word

}  // namespace tsuzuri::engine_state
