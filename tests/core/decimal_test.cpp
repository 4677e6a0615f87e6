/*
 * Checks two decimal parsers that differ in how they treat leftover text. The lenient one skips
 * leading white space, takes one optional sign and reads digits up to the first other character,
 * giving 0 if there are none. The strict one reports success only if a single integer, with
 * optional white space around it, fills the text, and it writes its output only then. Both limit a
 * value outside the int range to INT_MAX or INT_MIN.
 */
#include <climits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/decimal.h"

namespace {

struct ParseCase {
    std::string name;
    std::string text;
    int expected;
};

class DecimalParse : public testing::TestWithParam<ParseCase> {};

TEST_P(DecimalParse, FollowsStrtolLimitedToInt) {
    EXPECT_EQ(ParseDecimalInt(GetParam().text), GetParam().expected);
}

// Base 10 is fixed, so "0x1A" stops at the x and gives 0. The 27-character text with leading zeros
// shows that length alone does not mean overflow, while a hundred nines would overflow even a
// 64-bit sum, so the limit must hold while digits are being read.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalParse,
    testing::Values(ParseCase{"DigitsThenLetters", " 12abc", 12}, ParseCase{"Empty", "", 0},
                    ParseCase{"Negative", "-7", -7}, ParseCase{"ExplicitPlus", "+3", 3},
                    ParseCase{"Letters", "abc", 0}, ParseCase{"LeadingWhiteSpace", "\t\n\v\f\r 42", 42},
                    ParseCase{"LeadingZeros", "000000000000000000000000123", 123},
                    ParseCase{"DecimalPoint", "3.9", 3}, ParseCase{"SecondNumberIgnored", "12 34", 12},
                    ParseCase{"NoHexPrefix", "0x1A", 0}, ParseCase{"Exponent", "1e3", 1},
                    ParseCase{"BlankAfterSign", "- 5", 0}, ParseCase{"TwoSigns", "+-3", 0},
                    ParseCase{"SignOnly", "-", 0}, ParseCase{"IntMax", "2147483647", INT_MAX},
                    ParseCase{"JustAboveIntMax", "2147483648", INT_MAX},
                    ParseCase{"IntMin", "-2147483648", INT_MIN},
                    ParseCase{"JustBelowIntMin", "-2147483649", INT_MIN},
                    ParseCase{"HugePositive", "99999999999", INT_MAX},
                    ParseCase{"HugeNegative", "-99999999999", INT_MIN},
                    ParseCase{"HundredDigits", std::string(100, '9'), INT_MAX}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(DecimalParseView, StopsAtTheEndOfTheView) {
    const std::string_view digits = "12345";
    // More digits follow the view in memory, so a parser that looked for a terminator instead of
    // the view's end would return 12345.
    EXPECT_EQ(ParseDecimalInt(digits.substr(0, 3)), 123);
    EXPECT_EQ(ParseDecimalInt(digits.substr(0, 0)), 0);
    int value = 0;
    EXPECT_TRUE(ParseWholeDecimalInt(digits.substr(1, 2), value));
    EXPECT_EQ(value, 23);
}

struct WholeCase {
    std::string name;
    std::string text;
    bool whole;
    int expected;  // the value when whole
};

class DecimalWhole : public testing::TestWithParam<WholeCase> {};

TEST_P(DecimalWhole, AcceptsOnlyOneIntegerAndKeepsTheValueOtherwise) {
    const WholeCase& c = GetParam();
    // No case expects 1234, so any write to the output after a refusal is noticed.
    constexpr int kUntouched = 1234;
    int value = kUntouched;
    EXPECT_EQ(ParseWholeDecimalInt(c.text, value), c.whole);
    EXPECT_EQ(value, c.whole ? c.expected : kUntouched);
}

// A number too large is still accepted and limited, so success does not mean the value was written
// out exactly. "12abc" and "3.0", which the lenient parser reads as far as it can, are refused
// here.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalWhole,
    testing::Values(WholeCase{"Plain", "42", true, 42}, WholeCase{"BlanksAround", "  -17  ", true, -17},
                    WholeCase{"TabsAndNewline", "\t5\n", true, 5}, WholeCase{"ExplicitPlus", "+3", true, 3},
                    WholeCase{"Zero", "0", true, 0}, WholeCase{"HugePositive", "99999999999", true, INT_MAX},
                    WholeCase{"HugeNegative", "-99999999999", true, INT_MIN},
                    WholeCase{"TrailingLetters", "12abc", false, 0}, WholeCase{"Empty", "", false, 0},
                    WholeCase{"BlanksOnly", "   ", false, 0}, WholeCase{"SignOnly", "-", false, 0},
                    WholeCase{"PlusOnly", "+", false, 0}, WholeCase{"TwoNumbers", "1 2", false, 0},
                    WholeCase{"BlankAfterSign", "- 5", false, 0}, WholeCase{"Hex", "0x10", false, 0},
                    WholeCase{"Fraction", "3.0", false, 0}, WholeCase{"Letters", "abc", false, 0}),
    [](const testing::TestParamInfo<WholeCase>& info) { return info.param.name; });

}  // namespace
