// Saved games ("saveNN.sav", numbered from 1) and the system data file
// "save00.sav" that outlives every game: their byte layouts, writing,
// reading, the automatic and quick saves with their rotating pages, and the
// registry's latest-save values. Every file is replaced atomically, and a
// save file is checked whole before anything of the running game changes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/script_variables.h"

namespace tsuzuri {

inline constexpr int kSaveHeaderSize = 32768;
inline constexpr int kSaveVariableBlocksSize = 67250;
inline constexpr int kSaveFixedSize = kSaveHeaderSize + kSaveVariableBlocksSize;  // 100018
inline constexpr int kSystemDataSize = 78629;
inline constexpr int kSystemDataLineReadOffset = 4;
inline constexpr int kSystemDataPictureSeenOffset = 65540;
inline constexpr int kSystemDataReservedOffset = 67588;
inline constexpr int kSystemDataPersistentFlagsOffset = 68100;
inline constexpr int kSystemDataUserConfigurationOffset = 68225;
inline constexpr int kSystemDataCrcOffset = 68625;
inline constexpr int kSystemDataPersistentBytesOffset = 68629;
inline constexpr int kRotationFileCount = 10;

// `SaveDirectory`, an engine path; set once at start-up.
void SetSaveDirectory(std::string_view folder);
const std::string& GetSaveDirectory();
// The save folder for a game whose data folder is dataFolder: its "save"
// folder when that can be written, else a folder per game under
// $XDG_DATA_HOME/tsuzuri (a game installed read-only still saves), into
// which the saves of the game's folder are copied the first time; which,
// and why, is said on standard error.
std::string ChooseSaveDirectory(std::string_view dataFolder);
// "save%02d.sav" in the save folder; 0 names the system data file.
std::string SaveFilePath(int number);

// Thumbnail size and the size of every save file of this game.
int SaveThumbnailWidth();
int SaveThumbnailHeight();
std::int64_t SaveFileSize();

// Copies text and its NUL at position; returns the bytes written (length +
// 1), or 0 when they would not fit in the header (nothing written).
int PutSaveHeaderString(std::string_view text, std::span<std::uint8_t> header, int position);
// The NUL-terminated text at position; position moves past the NUL. Text
// that runs to the end of the header ends there and position becomes the
// header size.
std::string GetSaveHeaderString(std::span<const std::uint8_t> header, int& position);

// The seven variable blocks, in file order.
std::vector<std::uint8_t> SerializeSaveVariableBlocks(const ScriptVariables& variables);
// Reads the blocks into variables (size must be kSaveVariableBlocksSize).
bool ParseSaveVariableBlocks(std::span<const std::uint8_t> blocks, ScriptVariables& variables);

// The system data image from the existing file (empty or damaged: zeros in
// its place) and memory: merge ORs the flag blocks into the file's, else
// memory's blocks replace them.
std::vector<std::uint8_t> BuildSystemDataImage(std::span<const std::uint8_t> existing,
                                               const ScriptVariables& variables, bool merge);

// The checks a load makes before it changes anything: size, bounded
// strings, counters in range.
bool CheckSaveFileBytes(std::span<const std::uint8_t> file);
// Save file n exists and passes those checks.
bool SaveFileReadable(int number);
// Shift-JIS: the mark of a slot whose file fails them, and the notice of a
// load they refused.
std::string UnreadableSaveSlotText();
std::string RefusedLoadText();

// The latest save in the registry: "LATEST_SAVE" = its file number (0 for
// none) and "LATEST_SAVE_PAGE" = the page that holds it, in one rewrite.
void StoreLatestSave(int number);

void WriteSaveFile(int number);
void LoadSaveFile(int number);
void WriteSystemData();
void WriteAutoSave();
int WriteQuickSave();  // 1 when refused, 0 when saved
void LoadQuickSave();
// Rotates the count files from first (ten, or a smaller page's slots): the
// first becomes free. False when a file could not be moved (nothing was
// deleted before that).
bool RotateSaveFiles(int first, int count = kRotationFileCount);
// At start-up, before anything looks at the saves: a rotating page's new
// save left staged by a stop part way ("<first file>.new") is put in its
// place, and the temporary files of interrupted atomic writes are removed.
void FinishStagedSaves();
// Fills preview (W x H pixels, 0xAARRGGBB) from file n; 1 when read.
int LoadSaveSlotPreview(int number, std::vector<std::uint32_t>& preview);

// Fills the save entry rows the lower layers call.
void RegisterSaveFiles();

}  // namespace tsuzuri
