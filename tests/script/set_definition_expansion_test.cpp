// Expanding sprite and background set definitions into their set lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script_message.h"
#include "data/set_definitions.h"
#include "kit/sjis.h"
#include "script/set_definition_expansion.h"

namespace {

using namespace tsuzuri;
using Lines = std::vector<std::string>;

// The lines as a compiled definition script's string pool: a header first.
Lines Expand(const Lines& body, int mode = kSpriteSets) {
    Lines pool = {"#RULE_SPR"};
    pool.insert(pool.end(), body.begin(), body.end());
    ExpandSetDefinitions(pool, mode);
    // Returns a copy of the global list for the mode, SpriteSetList or BgSetList, as it stands
    // after the expansion.
    return mode == kSpriteSets ? SpriteSetList : BgSetList;
}

// For example, PREFIX:CH,CH_ sets the key CH and the text CH_, so body A with face 1 gives the
// entry #CHA1 with the lines CH_BODY_A and CH_F01,10,20. Body coordinates are kept only when one
// of them is not 0: B0,0,5 keeps them and B1,0,0 drops them.
TEST(SetDefinitions, ExpandsBlocksByTable) {
    struct Case {
        const char* what;
        Lines body;
        Lines expected;
    };
    const Case cases[] = {
        {"faces under a prefix",
         {"PREFIX:CH,CH_", "{", "BODY:A,BODY_A", "FACE:1,F01,10,20", "FACE:2,F02", "}"},
         {"#CHA1", "CH_BODY_A", "CH_F01,10,20", "#CHA2", "CH_BODY_A", "CH_F02"}},
        {"coordinates when either is not 0",
         {"{", "BODY:A,B0,0,5", "BODY:B,B1,0,0", "FACE:X,F", "}"},
         {"#AX", "B0,0,5", "F", "#BX", "B1", "F"}},
        {"faces with parts; an empty part text draws nothing",
         {"PREFIX:P,", "{", "BODY:A,BA", "FACE:1,F1", "PARTS:E,", "PARTS:G,GLASS", "}"},
         {"#PA1E", "BA", "F1", "#PA1G", "BA", "F1", "GLASS"}},
        {"faces, parts and second parts",
         {"{", "BODY:A,BA", "FACE:1,F1", "PARTS:X,PX", "PARTS2:Y,QY", "PARTS2:Z,", "}"},
         {"#A1XY", "BA", "F1", "PX", "QY", "#A1XZ", "BA", "F1", "PX"}},
        {"parts without faces ignore second parts; an empty part writes no line",
         {"PREFIX:R,BG_", "{", "BODY:ROOM,ROOM", "PARTS:D,", "PARTS:N,_N", "PARTS2:Q,NEVER", "}"},
         {"#RROOMD", "BG_ROOM", "#RROOMN", "BG_ROOM", "BG__N"}},
        {"bodies alone write nothing", {"{", "BODY:A,BA", "}"}, {}},
        {"lines outside blocks are copied, upper-cased", {"#end", "{", "stray", "}", "#End2"}, {"#END", "#END2"}},
        {"comments and empty lines are skipped",
         {"; note", "x // note", "", "{", "BODY:A,BA", "// FACE:9,F9", "FACE:1,F1", "}"},
         {"#A1", "BA", "F1"}},
        {"a PASS stretch has no effect, blocks included",
         {"PASS_START", "{", "BODY:A,BA", "FACE:1,F1", "}", "#GONE", "PASS_END", "#KEPT"},
         {"#KEPT"}},
        {"the prefix is kept across blocks",
         {"PREFIX:C,C_", "{", "BODY:A,A", "FACE:1,1", "}", "{", "BODY:B,B", "FACE:2,2", "}"},
         {"#CA1", "C_A", "C_1", "#CB2", "C_B", "C_2"}},
    };
    // Each expectation is the whole list, so each sprite expansion must start from an empty list.
    for (const Case& c : cases) {
        EXPECT_EQ(Expand(c.body), c.expected) << c.what;
    }
}

// The sprite prefixes CH and EX and the background prefix ROOM give three keys in that order. EX
// keeps body C even though its block has no faces, and ORPHAN, placed before any background
// prefix, is recorded under no key.
TEST(SetDefinitions, RecordsBodyNamesPerPrefixAcrossBothExpansions) {
    Expand({"PREFIX:CH,CH_", "{", "BODY:A,X", "BODY:B,Y", "FACE:1,F", "}", "PREFIX:EX,EX_", "{", "BODY:C,Z", "}"});
    Expand({"{", "BODY:ORPHAN,O", "}", "PREFIX:ROOM,BG_", "{", "BODY:R1,R", "PARTS:D,D", "}"}, kBackgroundSets);
    ASSERT_EQ(NameReplaceKeys.size(), 3u);
    EXPECT_EQ(NameReplaceKeys[0].prefix, "CH");
    EXPECT_EQ(NameReplaceKeys[0].bodies, (Lines{"A", "B"}));
    EXPECT_EQ(NameReplaceKeys[1].bodies, (Lines{"C"}));
    // A background block before any background prefix adds to no prefix.
    EXPECT_EQ(NameReplaceKeys[2].prefix, "ROOM");
    EXPECT_EQ(NameReplaceKeys[2].bodies, (Lines{"R1"}));
    // A new sprite expansion starts the prefixes afresh.
    Expand({});
    EXPECT_TRUE(NameReplaceKeys.empty());
}

// With kSetDefinitionLimit+5 bodies and one face, only the first kSetDefinitionLimit bodies
// expand, each to three lines (name, body, face), even though the face is listed first. Of
// kSetDefinitionLimit+2 prefixes, kSetDefinitionLimit are kept, and the seven reports are the five
// extra bodies plus the two extra prefixes.
TEST(SetDefinitions, EntriesBeyondTheLimitsAreIgnoredWithAReport) {
    // This test has no fixture, so it silences and clears the messages itself before counting
    // them.
    SetScriptMessagesQuiet(true);
    ClearRecentScriptMessages();
    Lines body = {"{", "FACE:1,F"};
    for (int i = 0; i < kSetDefinitionLimit + 5; ++i) body.push_back("BODY:B" + std::to_string(i) + ",P");
    body.push_back("}");
    for (int i = 0; i < kSetDefinitionLimit + 2; ++i) body.push_back("PREFIX:X" + std::to_string(i) + ",T");
    Lines out = Expand(body);
    EXPECT_EQ(out.size(), static_cast<std::size_t>(kSetDefinitionLimit) * 3);
    EXPECT_EQ(NameReplaceKeys.size(), static_cast<std::size_t>(kSetDefinitionLimit));
    EXPECT_EQ(GetRecentScriptMessages().size(), 7u);
}

TEST(SetDefinitions, ShiftJisNamesAreReadByCharacter) {
    // The trail bytes of "表" and "ソ" are the byte of "\"; names stay whole.
    Lines out = Expand({kit::Sj("PREFIX:表,ソ_"), "{", kit::Sj("BODY:表,ソ"), "FACE:1,F", "}"});
    // #表表1 joins the prefix key, the body key and the face key; the prefix text ソ_ goes before
    // both the body text ソ and the face text F.
    EXPECT_EQ(out, (Lines{kit::Sj("#表表1"), kit::Sj("ソ_ソ"), kit::Sj("ソ_F")}));
}

}  // namespace
