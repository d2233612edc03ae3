#include "kit/sjis.h"

#include <gtest/gtest.h>

using namespace kit;

// "表" is 0x95 0x5C: its trail byte is a backslash, the classic trap.
const std::string kHyou = "\x95\x5C";
// "ソ" is 0x83 0x5C, "ｱ" is the single byte 0xB1.

TEST(Sjis, CharacterLengthsAndLoneLeadByte) {
    std::string text = "A" + kHyou + "\xB1" + "\x81";
    EXPECT_EQ(SjisCharLength(text, 0), 1u);
    EXPECT_EQ(SjisCharLength(text, 1), 2u);
    EXPECT_EQ(SjisCharLength(text, 3), 1u);  // half-width katakana
    EXPECT_EQ(SjisCharLength(text, 4), 1u);  // lone lead byte at the end
    EXPECT_EQ(SjisCharLength(text, 5), 0u);
    EXPECT_EQ(CountSjisChars(text), 4u);
}

TEST(Sjis, FindSkipsTrailBytes) {
    std::string text = kHyou + "\\x";
    EXPECT_EQ(FindSjisChar(text, '\\'), 2u);
    EXPECT_EQ(FindSjis("\x83\x61" "a", "a"), 2u);  // trail 0x61 is not "a"
    EXPECT_EQ(FindSjis("abc", "zz"), std::string::npos);
    EXPECT_EQ(FindLastSjisCharOf("a\\" + kHyou + "b", "\\/"), 1u);
}

TEST(Sjis, SplitKeepsCharactersWhole) {
    auto parts = SplitSjis(kHyou + ",b:c", ",:");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], kHyou);
    EXPECT_EQ(parts[1], "b");
    EXPECT_EQ(parts[2], "c");
    EXPECT_EQ(SplitSjis("", ",").size(), 1u);
}

TEST(Sjis, UpperCasingChangesSingleByteLettersOnly) {
    // 0x82 0x61 is a full-width letter whose trail byte is "a".
    EXPECT_EQ(UpperSjis("ab\x82\x61z" + kHyou), "AB\x82\x61Z" + kHyou);
    EXPECT_EQ(CompareSjisNoCase("abc", "ABC"), 0);
    EXPECT_NE(CompareSjisNoCase("\x82\x61", "\x82\x41"), 0);
    EXPECT_LT(CompareSjisNoCase("ab", "abc"), 0);
    EXPECT_GT(CompareSjisNoCase("b", "A"), 0);
}

TEST(Sjis, ConversionsRoundTripAndReportFailure) {
    std::string utf8;
    ASSERT_TRUE(Cp932ToUtf8(kHyou, utf8));
    EXPECT_EQ(utf8, "表");
    std::string back;
    ASSERT_TRUE(Utf8ToCp932(utf8, back));
    EXPECT_EQ(back, kHyou);
    EXPECT_FALSE(Cp932ToUtf8("\x81", utf8));        // lone lead byte
    EXPECT_FALSE(Cp932ToUtf8("\x81\x20", utf8));    // bad trail byte
    EXPECT_FALSE(Utf8ToCp932("\xF0\x9F\x98\x80", back));  // an emoji has no code page 932 form
    EXPECT_EQ(Utf8ToCp932Dropping("a\xF0\x9F\x98\x80" "b"), "ab");
}

TEST(Sjis, EngineLiteralConvertsToExpectedBytes) {
    EXPECT_EQ(Sj("オストルDL"), "\x83\x49\x83\x58\x83\x67\x83\x8B" "DL");
    EXPECT_EQ(Sj("起動ログ.txt"), "\x8B\x4E\x93\xAE\x83\x8D\x83\x4F.txt");
    EXPECT_EQ(Sj("～"), "\x81\x60");  // code page 932's wave dash, not JIS X 0208's
}

TEST(Sjis, Utf8ValidityByForm) {
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"ascii and Japanese", "abc \xE3\x81\x82\xE6\xBC\xA2", true},
        {"four-byte form", "\xF0\x9F\x98\x80", true},
        {"empty", "", true},
        {"Shift-JIS あ", "\x82\xA0", false},
        {"cut short", "\xE3\x81", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lone continuation", "a\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(kit::IsValidUtf8(c.bytes), c.valid) << c.what;
}

// Font names may spell a voiced kana as its base and a combining mark.
TEST(Sjis, KanaMarksComposeAndDecompose) {
    struct Case {
        const char* decomposed;
        const char* composed;
    };
    const Case cases[] = {
        {"シータ\u3099", "シーダ"},
        {"ハ\u309Aン", "パン"},
        {"ほ\u3099ほ\u309A", "ぼぽ"},
        {"ウ\u3099ワ\u3099", "ヴヷ"},
        {"う\u3099ゝ\u3099", "ゔゞ"},
        {"Font A", "Font A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComposeKanaMarks(c.decomposed), c.composed) << c.composed;
        EXPECT_EQ(DecomposeKanaMarks(c.composed), c.decomposed) << c.composed;
    }
    // A mark with no kana that takes it, or with nothing before it, stays.
    for (const char* kept : {"ア\u3099", "\u3099カ", "ン\u309A", "\xFF\xFE"})
        EXPECT_EQ(ComposeKanaMarks(kept), kept);
}
