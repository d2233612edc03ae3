// The picture, layer and movie commands: BG, GRA and BGKEEP (16, 17), SPR
// (18), CLRS and CLRB (19), SHAKE (35), BRING (43), MASK (46), OVR (56), the
// object words (58 to 61, 73), ANIM (65), MAKE_MASK (68), FACE (71), SCROLL
// (75), UPDATE (79), the sprite moves (80 to 82, 85), MFADE (86), CHAR (87),
// DEL_CHAR (88), MEMCLR (89), TRANS_SPR and ZOOM_SPR (93, 94), BGZOOM (99),
// SET_SPR (104), BG_ANIM (105) and MANPU (109). Each handler joins the
// interpreter's dispatch table here once its command is built; until then
// the interpreter passes over the record.
#pragma once

namespace tsuzuri {

void RegisterPictureCommands();

}  // namespace tsuzuri
