/*
 * Tests for reading the gallery definition: building the picture registry, marking pictures seen,
 * reading one page into a GalleryPage record, removing viewer markers and the SEENFLAG command.
 * Most tests put a common section in front of the page lines with Definition, then pass the lines
 * to BuildGalleryPictureRegistryFromLines or ReadGalleryPage and check registry names, flags or
 * page fields. The registry and the seen flags are global state shared between calls, so the
 * registry is built before pictures are marked or pages are read. A page read into a record used
 * before keeps some values from the earlier page and resets others.
 */
#include "screens/gallery_definition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script_message.h"
#include "core/script_variables.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "screens/save_files.h"
#include "script/variable_space.h"
#include "support/scenario.h"

namespace {

using namespace tsuzuri;
using Lines = std::vector<std::string>;
using kit::Sj;

// A definition's lines as the compiler keeps them, with the common section.
Lines Definition(const Lines& pages) {
    // The common section defines page tab M1 at 0,0,10,10; ValuesAreKeptOrStartAfreshAtTheNextPage
    // checks that tab's right edge, 10, after a second read.
    Lines lines = {"#RULE_VIEWER", ":VIEW_0", "{", "M1:0,0,10,10", "}"};
    lines.insert(lines.end(), pages.begin(), pages.end());
    return lines;
}

// True if the text of any recent script message contains part; the damaged-definition test uses it
// to check that each broken key was reported.
bool Reported(std::string_view part) {
    for (const ScriptMessage& m : GetRecentScriptMessages())
        if (m.text.find(part) != std::string::npos) return true;
    return false;
}

TEST(GalleryPictureRegistry, DefinitionsNumberTheirVariants) {
    struct Case {
        const char* what;
        Lines pages;
        Lines registry;
    };
    // Each case gives the registry names expected in order. In the first case "1:A↑,B○" registers
    // A and B with their markers removed, and "0:C" adds C. In the second, the GRA sheet makes
    // THUMB a thumbnail, and "2:ONLY" has nothing past field 0.
    const Case cases[] = {
        {"without a sheet every field is a variant; markers go",
         {":VIEW_1", "{", "TYPE:0", "SET:1", "}", "{", "1:A" + Sj("↑") + ",B" + Sj("○"), "0:C", "}"},
         {"A", "B", "C"}},
        {"with a sheet field 0 is the thumbnail",
         {":VIEW_1", "{", "TYPE:0", "GRA:S,T,U", "SET:1", "}", "{", "1:THUMB,A,B", "2:ONLY", "}"},
         {"A", "B"}},
        {"a picture in two items is registered twice",
         {":VIEW_1", "{", "TYPE:0", "SET:2", "}", "{", "1:A,B", "}", "{", "1:A", "}"},
         {"A", "B", "A"}},
        {"scene, static and music pages register nothing",
         {":VIEW_1", "{", "TYPE:1", "SET:1", "}", "{", "1:5,SCENE,CAP,TH", "}",
          ":VIEW_2", "{", "TYPE:2", "SET:1", "}", "{", "1:X", "}",
          ":VIEW_3", "{", "TYPE:3", "SET:1", "}", "{", "1:Y", "}"},
         {}},
        {"a type past every kind is no page of pictures",
         {":VIEW_1", "{", "TYPE:2147483647", "SET:1", "}", "{", "1:Z", "}"},
         {}},
        // The walk keeps skipping field 0 after a page with a sheet; the page
        // itself counts it, so it comes after the walk's numbers.
        {"a field the walk skips comes after the walk's numbers",
         {":VIEW_1", "{", "TYPE:0", "GRA:S,T", "SET:1", "}", "{", "1:T1,A", "}",
          ":VIEW_2", "{", "TYPE:0", "SET:1", "}", "{", "1:B,C", "}"},
         {"A", "C", "B"}},
        {"blocks beyond the SET count belong to no page",
         {":VIEW_1", "{", "TYPE:0", "SET:1", "}", "{", "1:A", "}", "{", "1:B", "}",
          ":VIEW_2", "{", "TYPE:0", "SET:1", "}", "{", "1:C", "}"},
         {"A", "C"}},
    };
    // Each build replaces the registry from the case before; otherwise the exact comparison below
    // would see the earlier cases' names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildGalleryPictureRegistryFromLines(Definition(c.pages));
        EXPECT_EQ(GetGalleryPictureRegistry().names, c.registry);
    }
}

TEST(GalleryPictureRegistry, MarkingSetsTheFirstEntrysBitAndTheAnyPictureFlag) {
    BuildGalleryPictureRegistryFromLines(
        Definition({":VIEW_1", "{", "TYPE:0", "SET:1", "}", "{", "1:A,BG02", "2:BG02", "}"}));
    // An unknown name changes nothing: the any-picture flag stays 0.
    MarkPictureSeen("nothere");
    EXPECT_EQ(TestPersistentFlag(kGalleryPictureSeenFlag), 0);
    MarkPictureSeen("bg02");  // letter case does not matter
    EXPECT_EQ(TestPersistentFlag(kGalleryPictureSeenFlag), 1);
    // The registry holds A at 0 and BG02 at 1 and 2, so marking BG02 sets only bit 1.
    EXPECT_EQ(TestPictureSeenFlag(0), 0);
    EXPECT_EQ(TestPictureSeenFlag(1), 1);
    EXPECT_EQ(TestPictureSeenFlag(2), 0);  // the second entry's bit stays clear
    // Both items count it seen: the seen test looks the name up.
    GalleryPage page;
    // Item 0 holds A, which is unseen, and BG02, which is seen, so it is partial; item 1 holds
    // only BG02, so it is complete.
    ASSERT_TRUE(ReadGalleryPage(Definition({":VIEW_1", "{", "TYPE:0", "SET:1", "}", "{", "1:A,BG02", "2:BG02", "}"}),
                                1, page));
    EXPECT_EQ(page.sets[0].items[0].status, GalleryItemStatus::kPartial);
    EXPECT_EQ(page.sets[0].items[1].status, GalleryItemStatus::kComplete);
}

TEST(GalleryPictureRegistry, FullOpenMarksEveryPictureAndUnlocksEveryScene) {
    const Lines lines = Definition({":VIEW_1", "{", "TYPE:0", "GRA:S,T", "SET:1", "}", "{", "1:TH,A,B", "}",
                                    ":VIEW_2", "{", "TYPE:0", "SET:1", "}", "{", "1:C", "}",
                                    ":VIEW_3", "{", "TYPE:1", "SET:1", "}", "{", "1:17,S1,CAP,TH", "2:$20,S2", "}"});
    // The registry must exist before the full open, because marking looks pictures up by name.
    BuildGalleryPictureRegistryFromLines(lines);
    OpenAllGalleryEntriesFromLines(lines);
    for (const char* name : {"A", "B", "C"}) EXPECT_TRUE(IsGalleryPictureSeen(name)) << name;
    // Under VIEW_1's sheet, TH is field 0 and so is never a registered picture.
    EXPECT_FALSE(IsGalleryPictureSeen("TH"));
    EXPECT_EQ(TestPersistentFlag(17), 1);
    EXPECT_EQ(TestPersistentFlag(32), 1);  // the walk reads the flag as a number, "$" hexadecimal
}

TEST(GalleryPage, ItemsCountTheirVariantsAndTheirStatus) {
    BuildGalleryPictureRegistryFromLines(
        Definition({":VIEW_1", "{", "TYPE:0", "SET:1", "}", "{", "1:A,B", "2:C", "}"}));
    // Only A is seen. Flag 40 unlocks VIEW_2's first scene item, and flag 41 stays clear.
    MarkPictureSeen("A");
    SetPersistentFlag(40);
    const Lines lines = Definition({
        ":VIEW_1", "{", "TYPE:0", "1:10,20", "2:110,20", "3:210,20", "SET:2", "}",
        "{", "1:A,B", "2:C", "3:A", "}", "{", "GRA:X,Y", "0:B", "0:A", "5:C", "0:A", "}",
        ":VIEW_2", "{", "TYPE:1", "1:0,0", "SET:1", "}", "{", "1:40,OPEN.L1,OPEN,T", "2:41,SHUT,SHUT,T", "}",
        ":VIEW_3", "{", "TYPE:2", "SET:1", "}", "{", "1:ANY TEXT", "}",
    });
    GalleryPage page;
    ASSERT_TRUE(ReadGalleryPage(lines, 1, page));
    // Positions 1 to 3 are given, so there are three slots.
    EXPECT_EQ(page.itemSlots, 3);
    const auto& first = page.sets[0].items;
    // "A,B" has A seen and B unseen: 1 of 2 variants seen, so partial. "C" is unseen (locked),
    // "3:A" is fully seen (complete), and index 3 has no line (absent).
    EXPECT_EQ(first[0].status, GalleryItemStatus::kPartial);
    EXPECT_EQ(first[0].seenCount, 1);
    EXPECT_EQ(first[0].variantCount, 2);
    EXPECT_EQ(first[1].status, GalleryItemStatus::kLocked);
    EXPECT_EQ(first[2].status, GalleryItemStatus::kComplete);
    EXPECT_EQ(first[3].status, GalleryItemStatus::kAbsent);
    // Automatic numbers continue their own count past explicit ones.
    const auto& second = page.sets[1].items;
    EXPECT_EQ(page.sets[1].gra, "X,Y");
    // "0:B" and "0:A" take automatic numbers 0 and 1, "5:C" goes to 5 (index 4), and the last
    // "0:A" takes automatic number 2, not 6.
    EXPECT_EQ(second[0].line, "B");
    EXPECT_EQ(second[1].line, "A");
    EXPECT_EQ(second[2].line, "A");
    EXPECT_EQ(second[4].line, "C");
    // Set 1 has variants A, B, C and A (4, two seen); set 2 has B, A, C and A (4, two seen). That
    // makes 8 in all and 4 seen.
    EXPECT_EQ(page.total, 8);
    EXPECT_EQ(page.seenTotal, 4);

    ASSERT_TRUE(ReadGalleryPage(lines, 2, page));
    // Flag 40 is set, so the first scene is complete; flag 41 is clear, so the second is locked,
    // giving 2 in all and 1 seen.
    EXPECT_EQ(page.sets[0].items[0].status, GalleryItemStatus::kComplete);
    EXPECT_EQ(page.sets[0].items[0].label, "OPEN.L1");
    EXPECT_EQ(page.sets[0].items[0].caption, "OPEN");
    EXPECT_EQ(page.sets[0].items[1].status, GalleryItemStatus::kLocked);
    EXPECT_EQ(page.total, 2);
    EXPECT_EQ(page.seenTotal, 1);

    ASSERT_TRUE(ReadGalleryPage(lines, 3, page));
    EXPECT_EQ(page.sets[0].items[0].status, GalleryItemStatus::kPartial);
    // The static page's item counts nothing toward the totals.
    EXPECT_EQ(page.total, 0);

    // There is no VIEW_4, so the read fails.
    EXPECT_FALSE(ReadGalleryPage(lines, 4, page));
    // Without a common section the read fails, although an empty VIEW_1 after a common section
    // reads in CommonSectionTracksAndLocks.
    EXPECT_FALSE(ReadGalleryPage({":VIEW_1", "{", "}"}, 1, page));
}

TEST(GalleryPage, ALineWithoutKeyEndsEveryRemainingSet) {
    const Lines lines = Definition({":VIEW_1", "{", "TYPE:2", "SET:3", "}", "{", "1:A", "}", "{", "1:B", "STRAY",
                                    "1:C", "}", "{", "1:D", "}"});
    GalleryPage page;
    ASSERT_TRUE(ReadGalleryPage(lines, 1, page));
    EXPECT_EQ(page.sets[0].items[0].line, "A");
    EXPECT_EQ(page.sets[1].items[0].line, "B");
    // The stray line stops the reading, so "1:C" and the third block's "1:D" are never read.
    EXPECT_EQ(page.sets[2].items[0].status, GalleryItemStatus::kAbsent);
}

TEST(GalleryPage, ValuesAreKeptOrStartAfreshAtTheNextPage) {
    const Lines lines = Definition({
        ":VIEW_1", "{", "TYPE:0", "GRA:S1,T1", "MUSIC:5", "THM_SIZE:80,60", "LOOP:1", "FADETYPE:1", "SABUN_POS:4,5",
        "SABUN_TYPE:2", "SABUN_FONTSIZE:12", "SABUN_FONT:DIGITS", "PLATE:LOCK", "PLATE2:HALF", "PER_NUM:STRIP",
        "PER_POS:7,8", "PER_MPOS:9,10", "CAPTION:11,12,0,0", "CAP_FONTSIZE:20", "NEXT:1,2,3,4", "P2:5,6,7,8",
        "1:30,40", "SET:0", "}",
        ":VIEW_2", "{", "TYPE:2", "}",
    });
    GalleryPage page;
    ASSERT_TRUE(ReadGalleryPage(lines, 1, page));
    // A page-level GRA sheet moves the variants to start at field 1.
    EXPECT_EQ(page.firstVariantField, 1);
    // P2 fills set tab index 1; its third value, 7, is the right edge.
    EXPECT_EQ(page.setTabs[1].right, 7);
    // The page is read into the same record, to show which values survive.
    ASSERT_TRUE(ReadGalleryPage(lines, 2, page));
    // Kept from the page before.
    EXPECT_EQ(page.gra, "S1,T1");
    EXPECT_EQ(page.music, 5);
    EXPECT_EQ(page.thumbWidth, 80);
    EXPECT_EQ(page.thumbHeight, 60);
    EXPECT_EQ(page.loop, 1);
    EXPECT_EQ(page.fadeType, 1);
    EXPECT_EQ(page.sabunDx, 4);
    EXPECT_EQ(page.sabunFontSize, 12);
    // Afresh.
    EXPECT_EQ(page.type, kGalleryStatic);
    EXPECT_EQ(page.firstVariantField, 0);
    EXPECT_EQ(page.sabunType, 0);
    EXPECT_EQ(page.sabunFont, "");
    EXPECT_EQ(page.plate, "");
    EXPECT_EQ(page.plate2, "");
    // Defaults are restored rather than cleared: PER_NUM becomes "100" and PER_MPOS x becomes -1.
    EXPECT_EQ(page.perNum, "100");
    EXPECT_EQ(page.perPosX, 0);
    EXPECT_EQ(page.perMPosX, -1);
    EXPECT_EQ(page.captionX, 0);
    EXPECT_EQ(page.captionFontSize, 0);
    EXPECT_FALSE(page.buttons[kGalleryNext].defined());
    EXPECT_FALSE(page.setTabs[1].defined());
    EXPECT_FALSE(page.itemPositions[0].set);
    EXPECT_EQ(page.itemSlots, 0);
    // The common section's page tab is read at every opening.
    EXPECT_EQ(page.pageTabs[1].right, 10);
}

// A page read into the record of a page with sets keeps nothing of them:
// each set's sheets and every field of its items start afresh.
TEST(GalleryPage, SetsOfThePageBeforeAreGone) {
    const Lines lines = Definition({
        ":VIEW_1", "{", "TYPE:1", "GRA:S,T", "1:0,0", "SET:1", "CAPTION:5,5,0,0", "}",
        "{", "GRA:S2,T2", "1:7,SCENE.LABEL,CAPTION,TH", "}",
        ":VIEW_2", "{", "TYPE:0", "SET:0", "}",
    });
    GalleryPage page;
    ASSERT_TRUE(ReadGalleryPage(lines, 1, page));
    // The reference points into page, so after the second read it shows what happened to that same
    // slot.
    const GalleryItem& item = page.sets[0].items[0];
    ASSERT_EQ(page.sets[0].gra, "S2,T2");
    ASSERT_NE(item.status, GalleryItemStatus::kAbsent);
    ASSERT_EQ(item.label, "SCENE.LABEL");
    ASSERT_EQ(item.caption, "CAPTION");
    ASSERT_EQ(item.flag, 7);
    ASSERT_TRUE(ReadGalleryPage(lines, 2, page));
    EXPECT_EQ(page.sets[0].gra, "");
    EXPECT_EQ(item.line, "");
    EXPECT_EQ(item.thumbnail, "");
    EXPECT_EQ(item.caption, "");
    EXPECT_EQ(item.label, "");
    EXPECT_EQ(item.flag, 0);
    EXPECT_EQ(item.variantCount, 0);
    EXPECT_EQ(item.seenCount, 0);
    EXPECT_EQ(item.status, GalleryItemStatus::kAbsent);
}

TEST(GalleryPage, CommonSectionTracksAndLocks) {
    SetPersistentFlag(300);
    // The common section is given directly here. The track list stops at the empty field, so T5 is
    // not read. TR_LIMITED 2 names flag 300, which is set; TR_LIMITED 3 names $12D, which is 301
    // and clear.
    const Lines lines = {":VIEW_0", "{", "TRACKS:5,6,T1,T2,T3,,T5", "TR_LIMITED:2,300", "TR_LIMITED:3,$12D",
                         "TR_PREV:1,1,9,9", "TR_NEXT:11,1,19,9", "M0:0,0,5,5", "}", ":VIEW_1", "{", "}"};
    GalleryPage page;
    ASSERT_TRUE(ReadGalleryPage(lines, 1, page));
    EXPECT_TRUE(page.hasTracks);
    EXPECT_EQ(page.trackPictures, (Lines{"T1", "T2", "T3"}));
    EXPECT_FALSE(page.trackLocked[2]);
    EXPECT_TRUE(page.trackLocked[3]);  // flag 301 is not set
    // TR_PREV is stored in the button slot kGalleryExtra2.
    EXPECT_EQ(page.buttons[kGalleryExtra2].right, 9);
    EXPECT_EQ(page.buttons[kGalleryTrackNext].left, 11);
    // M0 fills page tab 0.
    EXPECT_EQ(page.pageTabs[0].bottom, 5);
}

TEST(GalleryPage, CharacterPagesReadTheirListsInLineOrder) {
    SetPersistentFlag(7);
    const Lines lines = Definition({
        ":VIEW_4", "{", "TYPE:4", "AXIS_BTN:1,2,3,4,5,6", "GRA:ROOM,BG01,GARDEN,BG02", "CHARA:SHIORI,SH,SUMI,SU",
        "CHR_FIX:0,2,0,0", "SET:3", "}",
        "{", "BODY:STAND,A,SIT,B", "FACE:SMILE,1", "CONDITION:7", "}",
        "{", "CONDITION:8", "BODY:STAND,A", "}",
        "{", "BODY:X,Y", "}",
    });
    GalleryPage page;
    ASSERT_TRUE(ReadGalleryPage(lines, 4, page));
    const CharacterViewerLayout& v = page.viewer;
    // GRA and CHARA are read in name,code pairs: two backgrounds and two characters, and the
    // viewer adds a third character with its own label.
    ASSERT_EQ(v.backgrounds.size(), 2u);
    EXPECT_EQ(v.backgrounds[1].code, "BG02");
    ASSERT_EQ(v.characters.size(), 3u);
    EXPECT_EQ(v.characters[2].label, Sj("なし"));
    EXPECT_EQ(v.axisCharacters, (std::array<int, 4>{0, 2, 1, 2}));
    EXPECT_EQ(v.characters[0].bodies.size(), 2u);
    EXPECT_EQ(v.characters[0].faces.size(), 1u);
    // Hidden before its body line: the name only.
    EXPECT_EQ(v.characters[1].label, Sj("？？？"));
    EXPECT_EQ(v.characters[1].bodies.size(), 1u);
    // CHR_FIX's second value lands at fix[1].
    EXPECT_EQ(v.fix[1], 2);
    EXPECT_TRUE(v.axisMode);
}

TEST(GalleryPage, DamagedDefinitionsAreReportedAndReadAsFarAsTheyGo) {
    ClearRecentScriptMessages();
    // Messages stay quiet during the damaged read and are switched back on at the end.
    SetScriptMessagesQuiet(true);
    // An empty TYPE, position 51, the key 2X, a NEXT with two values, tab P41, SET:45 and item 60
    // are each reported. Valid lines after them are still read.
    const Lines lines = Definition({":VIEW_1", "{", "TYPE:", "51:1,1", "2X:5,5", "NEXT:1,2", "P41:1,1,1,1",
                                    "M:1,1,1,1", "SET:45", "}", "{", "60:A", "1:A", "}"});
    GalleryPage page;
    ASSERT_TRUE(ReadGalleryPage(lines, 1, page));
    EXPECT_EQ(page.type, kGalleryPictures);  // read as 0
    // Item position 51 is rejected, so no slot is counted.
    EXPECT_EQ(page.itemSlots, 0);
    // NEXT has only two values, so no right edge is set.
    EXPECT_EQ(page.buttons[kGalleryNext].right, 0);
    EXPECT_EQ(page.sets[0].items[0].line, "A");
    for (const char* part : {"TYPE", "51", "2X", "NEXT", "P41", "SET", "60"}) EXPECT_TRUE(Reported(part)) << part;
    SetScriptMessagesQuiet(false);
}

TEST(GalleryPage, RemovingMarkersTakesTheFirstOfEach) {
    // One copy of each marker goes: of the doubled arrow one copy stays and the box is dropped,
    // while in the second case the four different markers all go.
    EXPECT_EQ(RemoveViewerMarkers("CG" + Sj("↑↑") + "01" + Sj("□")), "CG" + Sj("↑") + "01");
    EXPECT_EQ(RemoveViewerMarkers(Sj("◎←→↓") + "A"), "A");
}

// SEENFLAG marks the gallery's pictures from the first name to the last in
// the table's order and keeps them in the system data at once; a name
// missing or the two in the wrong order change and write nothing.
TEST(SeenFlagCommand, MarksTheRunBetweenBothNamesInOrder) {
    scenario_testing::GameSources game;
    game.scripts["_start"] = {"@STOP"};
    game.scripts["on"] = {"@SEENFLAG 1,A,B", "!V1=1", "@STOP"};
    game.scripts["off"] = {"@SEENFLAG 0,X,B", "!V1=1", "@STOP"};
    game.scripts["backwards"] = {"@SEENFLAG 1,B,A", "!V1=1", "@STOP"};
    game.scripts["missing"] = {"@SEENFLAG 1,A,NONE", "!V1=1", "@STOP"};
    scenario_testing::Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    // These frames let the game start before the command scripts are jumped to.
    s.RunFrames(2);
    // A is picture 3, X picture 4, B picture 5.
    BuildGalleryPictureRegistryFromLines(
        Definition({":VIEW_1", "{", "TYPE:0", "SET:1", "}", "{", "1:P0,P1,P2,A,X,B,P6", "}"}));
    struct Case {
        const char* script;
        std::vector<int> seen;  // pictures 2 to 6 after
        bool written;
    };
    const Case cases[] = {
        {"on", {0, 1, 1, 1, 0}, true},
        {"off", {0, 1, 0, 0, 0}, true},
        {"backwards", {0, 0, 0, 0, 0}, false},
        {"missing", {0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The flags are cleared for each case so its results stand alone. The off case then sets
        // pictures 3 to 5, so clearing X to B leaves picture 3 alone.
        GetScriptVariables().pictureSeenFlags.fill(0);
        if (std::string(c.script) == "off") {
            for (int i = 3; i <= 5; ++i) SetPictureSeenFlag(i);
        }
        // The save file is deleted so that HasGameFile shows whether this case wrote one.
        kit::DeleteFileByPath(SaveFilePath(0));
        // V1 is reset so that reading 1 afterwards proves the script ran past SEENFLAG, even when
        // nothing changed.
        WriteVariable(1, 0);
        ASSERT_TRUE(s.JumpTo(c.script));
        s.RunFrames(1);
        EXPECT_EQ(s.V(1), 1);  // runs on
        std::vector<int> seen;
        for (int i = 2; i <= 6; ++i) seen.push_back(TestPictureSeenFlag(i));
        EXPECT_EQ(seen, c.seen);
        ASSERT_EQ(s.HasGameFile("save/save00.sav"), c.written);
        if (c.written) {
            // The byte written at this offset must equal the first flag byte in memory, so the
            // file holds the flags just changed.
            EXPECT_EQ(static_cast<std::uint8_t>(s.ReadGameFile("save/save00.sav")[65540]),
                      GetScriptVariables().pictureSeenFlags[0]);
        }
    }
}

}  // namespace
