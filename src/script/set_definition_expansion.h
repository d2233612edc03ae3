// ExpandSetDefinitions: turns the lines of a sprite or background set
// definition script into the flat set list the picture layers look names up
// in, one "#" entry per combination of body, face and parts.
//
//   PREFIX:CH,CH_          prefix name and the text put before every picture
//   {                      a block: its bodies, faces, parts, second parts
//   BODY:A,BODY_A,x,y      name, picture text, optional offset
//   FACE:1,F01 / PARTS:... / PARTS2:...
//   }                      writes #CHA1 with CH_BODY_A and CH_F01, ...
//
// Lines between PASS_START and PASS_END, comments ("//" anywhere or a
// leading ";") and empty lines have no effect; other lines outside blocks
// are copied as they stand.
#pragma once

#include <string>
#include <vector>

namespace tsuzuri {

enum SetDefinitionMode : int { kSpriteSets = 0, kBackgroundSets = 1 };

// lines: the string pool of the loaded definition script; its first entry is
// the header and is skipped. Mode 0 replaces SpriteSetList and starts
// NameReplaceKeys afresh; mode 1 replaces BgSetList and adds its prefixes.
void ExpandSetDefinitions(const std::vector<std::string>& lines, int mode);

}  // namespace tsuzuri
