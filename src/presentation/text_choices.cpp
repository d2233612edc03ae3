#include "presentation/text_choices.h"

namespace tsuzuri {

void ForgetChoiceGraphs() {}
void CreateChoiceGraphs() {}

void DrawChoiceMenu() {}

}  // namespace tsuzuri
