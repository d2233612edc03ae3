// SceneNames: the names of what the scene shows, written by the commands and
// layers that show each thing and stored with every saved game; and
// SceneTitle, the title of the current scene shown in the save captions.
#pragma once

#include <array>
#include <string>

namespace tsuzuri {

inline constexpr int kSceneSpriteNameCount = 40;
inline constexpr int kSceneManpuSlotCount = 5;

struct SceneNames {
    std::string background;
    std::string overlay;
    std::string mask;
    std::array<std::string, kSceneSpriteNameCount> sprites;
    std::string speaker;
    std::string lastVoice;
    std::string saveThumbnail;  // the picture named by SAVE_THMB
    std::string loopSeChannel0;
    std::string face;
    std::string bgAnimation;
    std::string bgVoice;
    std::array<std::string, kSceneManpuSlotCount> manpu;
    std::array<std::string, kSceneManpuSlotCount> manpuChainStart;
};

SceneNames& GetSceneNames();
std::string& GetSceneTitle();  // `SceneTitle`, Shift-JIS

}  // namespace tsuzuri
