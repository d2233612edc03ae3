// Click maps. Not built yet: what the graph re-creation calls of them is
// here, and does nothing until the module is written.
#pragma once

namespace tsuzuri {

// The three click-map graphs set to none.
void ForgetClickMapGraphs();
// The graphs of the open map's pictures.
void CreateClickMapGraphs();

void DrawClickMap();
// The open map draws over the ordinary scene (it has no base picture).
bool ClickMapHasNoBase();

}  // namespace tsuzuri
