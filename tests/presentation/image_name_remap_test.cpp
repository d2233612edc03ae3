// Image-name remapping by the replace tables and the selector words, with
// names of double-byte characters whose trail bytes look like letters.
#include "presentation/image_name_remap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/script_variables.h"
#include "data/set_definitions.h"
#include "kit/sjis.h"

using namespace tsuzuri;

namespace {

namespace es = engine_state;

// The replace table NameReplaceKeys gives each key a list of variants, and the selector word at
// the key's table position picks one. With selector n, the first listed variant found in the name
// is replaced, at its first place, by the nth, counting from 1. A selector of 0 passes the key
// over, and a negative one or one past the list changes nothing. Keys are tried in table order,
// and the first that occurs with its selector on decides, even when it replaces nothing.
// SetSelector writes a key's word, and the fixture empties the table and zeroes every selector
// around each test, since both are global.
void SetSelector(int key, int value) { SetEngineStateWord(es::kImageNameSelectors + key, value); }

class ImageNameRemapTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        NameReplaceKeys.clear();
        for (int i = 0; i < es::kImageNameSelectorCount; ++i) SetSelector(i, 0);
    }
};

TEST_F(ImageNameRemapTest, RemappingByTable) {
    // "ア" is 0x83 0x41: its trail byte is "A". "ツ" is 0x83 0x63: "c".
    const std::string a = kit::Sj("ア");
    const std::string tsu = kit::Sj("ツ");
    NameReplaceKeys = {
        {"EV01", {"_A", "_B", "_C"}},
        {"CG", {"_DAY", "_NIGHT"}},
        {"EV", {"A1", "B1"}},
        {tsu, {kit::Sj("昼"), kit::Sj("夜")}},
    };
    struct Case {
        const char* what;
        std::vector<int> selectors;  // key 0, 1, 2, 3
        std::string name, expected;
    };
    // Names are upper-cased first, except the trail bytes of double-byte characters, as the last
    // case but one shows.
    const Case cases[] = {
        {"selector 3 picks the third variant", {3, 0, 0, 0}, "ev01_a", "EV01_C"},
        {"selector 0: upper-cased only", {0, 0, 0, 0}, "ev01_a", "EV01_A"},
        {"the variants in list order", {2, 0, 0, 0}, "EV01_C_A", "EV01_C_B"},
        {"only the variant's first place", {2, 0, 0, 0}, "EV01_A_A", "EV01_B_A"},
        {"the key occurs but none of its variants", {2, 0, 0, 0}, "EV01_X", "EV01_X"},
        {"a selector past the list", {4, 0, 0, 0}, "EV01_A", "EV01_A"},
        {"a negative selector", {-1, 0, 0, 0}, "EV01_A", "EV01_A"},
        {"two keys: only the first in table order", {1, 2, 0, 0}, "EV01_B_CG_DAY", "EV01_A_CG_DAY"},
        {"the first key that applies decides, even changing nothing", {1, 2, 0, 0}, "EV01-CG_DAY", "EV01-CG_DAY"},
        {"a key whose selector is off is passed over", {0, 2, 0, 0}, "EV01_A_CG_DAY", "EV01_A_CG_NIGHT"},
        {"a variant inside a double-byte character is no variant", {0, 0, 2, 0}, "EV" + a + "1", "EV" + a + "1"},
        {"the same variant where a character starts", {0, 0, 2, 0}, "EV" + a + "A1", "EV" + a + "B1"},
        {"double-byte names keep their trail bytes", {0, 0, 0, 2}, tsu + "_" + kit::Sj("昼") + "_c",
         tsu + "_" + kit::Sj("夜") + "_C"},
        {"the empty name", {1, 1, 1, 1}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 4; ++i) SetSelector(i, c.selectors[i]);
        // All three kinds give the same result for these names.
        for (int kind : {kRemapBackground, kRemapSprite, kRemapFace})
            EXPECT_EQ(RemapImageName(kind, c.name), c.expected);
    }
}

TEST_F(ImageNameRemapTest, OnlyTheFirstHundredKeysTakePart) {
    for (int i = 0; i < 101; ++i) NameReplaceKeys.push_back({"K" + std::to_string(i) + "_", {"_X", "_Y"}});
    SetSelector(99, 2);
    // Key 99, the hundredth, still has its own selector.
    EXPECT_EQ(ApplyNameReplaceTables("K99__X"), "K99__Y");
    // Key 100 has no selector word of its own: word 800 is not one.
    SetEngineStateWord(es::kImageNameSelectors + 100, 2);
    EXPECT_EQ(ApplyNameReplaceTables("K100__X"), "K100__X");
    SetEngineStateWord(es::kImageNameSelectors + 100, 0);
}

TEST_F(ImageNameRemapTest, EmptyTableWordsMatchNothing) {
    // An empty key occurs nowhere and an empty variant is never found, so with both selectors at
    // 2, BG_A stays as it is.
    NameReplaceKeys = {{"", {"_A", "_B"}}, {"BG", {"", "_B"}}};
    SetSelector(0, 2);
    SetSelector(1, 2);
    EXPECT_EQ(ApplyNameReplaceTables("BG_A"), "BG_A");
}

}  // namespace
