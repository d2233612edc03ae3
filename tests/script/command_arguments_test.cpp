/*
 * Checks how a command's argument text is read. GetArgument returns the nth piece between commas
 * or colons, skipping only the blanks that lead the whole text. GetArgumentOrEol returns "_EOL_"
 * once n passes the last piece. GetArgumentNumber matches ParseNumber of that piece, and
 * ParseNumber reads decimal or "$" hexadecimal with wraparound at 32 bits. Double-byte characters
 * stay whole, and the path helpers keep the path as given.
 */
#include "script/command_arguments.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/sjis.h"

using namespace tsuzuri;

TEST(CommandArguments, GetArgumentSplitsAtCommasAndColons) {
    struct Case {
        const char* text;
        int n;
        const char* argument;
        const char* orEol;
    };
    const Case cases[] = {
        {"  a, b:c", 0, "a", "a"},
        {"  a, b:c", 1, " b", " b"},
        {"  a, b:c", 2, "c", "c"},
        {"  a, b:c", 3, "", "_EOL_"},
        {"a,,c", 1, "", ""},
        {"a,,c", 2, "c", "c"},
        {"a,,c", 3, "", "_EOL_"},
        {"a,", 1, "", "_EOL_"},        // an empty last argument counts as absent
        {"a,", 0, "a", "a"},
        {",a", 0, "", ""},
        {"", 0, "", "_EOL_"},
        {"", 2, "", "_EOL_"},
        {"   ", 0, "", ""},             // blanks only: empty, not the end marker
        {"\t \t", 1, "", ""},
        {"\t x ,y", 0, "x ", "x "},
        {"x", -1, "x", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetArgument(c.text, c.n), c.argument) << '"' << c.text << "\" " << c.n;
        EXPECT_EQ(GetArgumentOrEol(c.text, c.n), c.orEol) << '"' << c.text << "\" " << c.n;
    }
}

TEST(CommandArguments, DoubleByteArgumentsStayWhole) {
    // A split at a lone "\" byte would cut these characters in two.
    std::string text = kit::Sj("背景,ソ:表");  // "ソ" and "表" end in the byte "\"
    EXPECT_EQ(GetArgument(text, 0), kit::Sj("背景"));
    EXPECT_EQ(GetArgument(text, 1), kit::Sj("ソ"));
    EXPECT_EQ(GetArgument(text, 2), kit::Sj("表"));
    EXPECT_EQ(GetArgumentOrEol(text, 3), "_EOL_");
}

TEST(CommandArguments, GetArgumentNumberParsesTheArgument) {
    struct Case {
        const char* text;
        int n;
        std::int32_t value;
    };
    const Case cases[] = {
        {"10,$20,-5", 0, 10}, {"10,$20,-5", 1, 32}, {"10,$20,-5", 2, -5}, {"10,$20,-5", 3, 0},
        {"x:7", 0, 0},        {"x:7", 1, 7},        {"", 0, 0},           {"  12", 0, 12},
        {"1,", 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetArgumentNumber(c.text, c.n), c.value) << c.text << ' ' << c.n;
        // Absent arguments agree as well: both sides give 0.
        EXPECT_EQ(GetArgumentNumber(c.text, c.n), ParseNumber(GetArgument(c.text, c.n))) << c.text;
    }
}

TEST(CommandArguments, ParseNumberReadsDecimalAndHexadecimal) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // "$12ab" is 1·4096 + 2·256 + 10·16 + 11 = 4779, while decimal "12AB" stops at "A" and gives
    // 12.
    const Case cases[] = {
        {"12AB", 12},
        {"$12ab", 4779},
        {"- 3", 0},          // the blank after "-" ends the number
        {"-$1F", -31},
        {"$-1", 0},
        {"-", 0},
        {"$", 0},
        {"", 0},
        {"   ", 0},
        {" \t42", 42},
        {"x12", 0},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"4294967296", 0},   // wraps at 32 bits
        {"4294967295", -1},
        {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1},
        {"$100000000", 0},
        {"007", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(CommandArguments, PathHelpersKeepThePath) {
    EXPECT_EQ(ResolveLongPathName("save/data.sav"), "save/data.sav");
    // The trailing NUL bytes are dropped, leaving "tmp/".
    EXPECT_EQ(ResolveLongFolderPath(std::string("tmp/\0\0\0", 7)), "tmp/");
    EXPECT_EQ(ResolveLongFolderPath(""), "");
}
