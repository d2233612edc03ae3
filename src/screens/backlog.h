// The two ways to look back at read messages: the scene backlog shows one
// past message as a scene again; the text backlog lists them as scrolling
// text with voice replay buttons. The entries themselves are written by the
// message window when a page is cleared.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

inline constexpr int kBacklogVisibleRowsMax = 20;

// `SceneBacklogBackup`: the live scene the scene backlog puts back. Every
// sprite name is kept, not only the first five, because an entry may name
// more slots than that and each one written must come back.
struct SceneBacklogBackup {
    std::uint32_t messageColour = 0;
    std::int32_t lastSpriteLine = 0;
    std::int32_t spriteCount = 0;
    std::string background;
    std::string bgAnimation;  // the picture sequence running, to start again
    std::string speaker;
    std::string face;
    int faceRoom = 0;  // the room the text left for the face, kept after FACE ""
    std::vector<std::string> sprites;
    std::array<std::int32_t, 4> viewWords{};  // EngineState 150, 151, 153, 154
};

struct TextBacklogPicture {
    int image = -1;
    int graph = -1;
};

struct TextBacklog {
    std::int32_t backlogPosition = 1;  // `BacklogPosition`: 1 = the last line at the bottom
    std::vector<std::string> backlogLines;  // `BacklogLines`
    int visibleRows = 0;
    int bytesPerRow = 0;
    std::array<std::string, kBacklogVisibleRowsMax> rowVoices;  // `RowVoices`
    int thumbOffset = 0;   // `ThumbOffset`
    bool thumbDragging = false;  // `ThumbDragging`
    int hover = 0;  // 0 none, 1 up, 2 down, 3 bar, 4 exit, 10 + row voice button
    TextBacklogPicture base;
    TextBacklogPicture page;
    TextBacklogPicture arrowStyle;  // "sys_bl_om"
    std::array<int, 11> partGraphs{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int arrowWidth = 0;
    int arrowHeight = 0;
    int barWidth = 0;
    int barHeight = 0;
    int thumbWidth = 0;
    int thumbHeight = 0;
    int voiceWidth = 0;
    int voiceHeight = 0;
};

TextBacklog& GetTextBacklog();
std::int32_t& GetSceneBacklogPosition();
const SceneBacklogBackup& GetSceneBacklogBackup();

// `ClearBacklog`: empties the message lines and the four backlog lists.
void ClearBacklog();

void OpenSceneBacklog();
void ShowSceneBacklogEntry(int restore);
void CloseSceneBacklog();
void HandleSceneBacklogClick(int flags);
void ScrollSceneBacklogByWheel();

void OpenTextBacklog();
void CloseTextBacklog();
void RenderTextBacklogPage();
void DrawTextBacklog();
void CreateTextBacklogGraphs();
void UpdateTextBacklogHover();
void HandleTextBacklogClick(int flags);
void ReleaseTextBacklogButton();
void ScrollTextBacklogByWheel();
void StepTextBacklog();

// Text cut into rows of at most bytesPerRow bytes at character boundaries; a
// line feed ends a row. Every row holds at least one character.
std::vector<std::string> CutBacklogRows(std::string_view text, int bytesPerRow);

// Fills the quick button's row and registers the draw and re-create steps.
void RegisterBacklog();

}  // namespace tsuzuri
