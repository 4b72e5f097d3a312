/*
 * Checks shown_name against a table of names and their exact expected text, and checks
 * first_shown_otherwise and told_start on a few inputs each. Each row of the table runs through
 * one parameterized test, and case_label names that test from the row's label.
 */
#include "case_label_test_support.h"
#include "shown_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using ::PrintTo;

// One row of the table: label names the test instance, name is the input, and shown is the exact
// text that shown_name must return, with escapes written as a backslash, x and two hex digits.
struct ShownCase {
    std::string label;
    std::string name;
    std::string shown;
};

class ShownName : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownName, KeepsWhatActsOnATerminalOffIt)
{
    EXPECT_EQ(shown_name(GetParam().name), GetParam().shown);
}

// Two literals stand side by side wherever a hex escape is followed by a hex digit, because an
// escape such as \x9B2 would otherwise take in the 2. The row with a 0 byte gives its string an
// explicit length of 5, since a literal would end at that byte. In the invalid rows, each byte of
// a bad sequence is escaped on its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownName,
    testing::Values(ShownCase{"PlainName", "scene.bin", "scene.bin"},
                    ShownCase{"EscapeSequence", "no\033[2J\033[31msuch", "no\\x1B[2J\\x1B[31msuch"},
                    ShownCase{"EdgesOfTheControlRange", std::string("\0\x1F\x20\x7E\x7F", 5),
                              "\\x00\\x1F ~\\x7F"},
                    ShownCase{"BlanksAndNewline", "a\tb\nc\r", "a\\x09b\\x0Ac\\x0D"},
                    ShownCase{"Utf8AsTyped", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80",
                              "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
                    ShownCase{"EightBitCsi",
                              "a\x9B"
                              "2Jb",
                              "a\\x9B2Jb"},
                    ShownCase{"C1ControlsInUtf8",
                              "a\xC2\x9B"
                              "2J\xC2\x80\xC2\x9F\xC2\xA0",
                              "a\\xC2\\x9B2J\\xC2\\x80\\xC2\\x9F\xC2\xA0"},
                    ShownCase{"BidiOverrideAndIsolates",
                              "x\xE2\x80\xAEnib.exe\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9"
                              "\xE2\x81\xAA",
                              "x\\xE2\\x80\\xAEnib.exe\\xE2\\x80\\xAA\\xE2\\x81\\xA6"
                              "\\xE2\\x81\\xA9\xE2\x81\xAA"},
                    // U+061C, U+200E and U+200F mark a direction, U+2028 and U+2029 break the
                    // line; U+061B, U+200D and U+2027 beside them are plain characters.
                    ShownCase{"BidiMarksAndSeparators",
                              "a\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xA8\xE2\x80\xA9"
                              "b\xD8\x9B\xE2\x80\x8D\xE2\x80\xA7",
                              "a\\xD8\\x9C\\xE2\\x80\\x8E\\xE2\\x80\\x8F\\xE2\\x80\\xA8"
                              "\\xE2\\x80\\xA9b\xD8\x9B\xE2\x80\x8D\xE2\x80\xA7"},
                    ShownCase{"InvalidUtf8",
                              "\xFF\xC3(\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE6\x97",
                              "\\xFF\\xC3(\\xC0\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80"
                              "\\x80\\xE6\\x97"}),
    case_label);

// Where the page's checks find the first character that it would show otherwise than typed.
TEST(FirstShownOtherwise, FindsTheFirstByteThatShownNameEscapes)
{
    EXPECT_EQ(first_shown_otherwise("caf\xC3\xA9 \xE6\x97\xA5"), std::nullopt);
    EXPECT_EQ(first_shown_otherwise(""), std::nullopt);
    EXPECT_EQ(first_shown_otherwise("ab\x1B[2J"), 2U);
    // Offsets count bytes, not characters: the bidi control that follows a two-byte character is
    // found at 2.
    EXPECT_EQ(first_shown_otherwise("\xC3\xA9\xE2\x80\xAEx"), 2U);
    // A sequence cut short is reported at its lead byte.
    EXPECT_EQ(first_shown_otherwise("a\xC3("), 1U) << "a character cut short";
}

TEST(ToldStart, EndsACutNameWithAnEllipsis)
{
    EXPECT_EQ(told_start("scene", false), "scene");
    EXPECT_EQ(told_start("scene", true), "scene\u2026");
}

} // namespace
