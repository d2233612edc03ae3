// Text choices. Not built yet: what the graph re-creation calls of them is
// here, and does nothing until the module is written.
#pragma once

namespace tsuzuri {

// The two frame graphs and the 30 pairs of option graphs set to none.
void ForgetChoiceGraphs();
// The frame graphs, and each option's normal and hover graphs, from their
// soft images.
void CreateChoiceGraphs();

void DrawChoiceMenu();

}  // namespace tsuzuri
