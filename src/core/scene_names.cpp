/*
 * Holds the one SceneNames record and scene title, each created on first use.
 */
#include "core/scene_names.h"

namespace tsuzuri {

SceneNames& GetSceneNames() {
    static SceneNames names;
    return names;
}

std::string& GetSceneTitle() {
    static std::string title;
    return title;
}

}  // namespace tsuzuri
