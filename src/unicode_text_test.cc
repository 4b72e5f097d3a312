/*
 * Checks the Unicode text helpers against hand-picked code points and strings. The tests cover
 * widths from the tables, splitting UTF-8 into the characters a user sees, stepping back over one
 * such character, column counts of whole strings, and decoding of each UTF-8 length along with a
 * broken sequence.
 */
#include "unicode_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WidthCase {
    char32_t code;
    int width;
};

TEST(CharWidth, ComesFromTheUnicodeTables)
{
    // Each row pairs a code point with its expected columns; on failure the code point is printed
    // in hex.
    for (const WidthCase& c : {WidthCase{U'a', 1},
                               {U'\u00E9', 1},
                               {U'\u0301', 0},
                               {U'\u200D', 0},
                               {U'\uFEFF', 0},
                               {U'\u6587', 2},
                               {U'\uFF21', 2},
                               {U'\U0001F600', 2},
                               // Newer than the C library's tables of Debian 12.
                               {U'\U0001FA77', 2},
                               {U'\u1160', 0},
                               {U'\u00AD', 1}})
        EXPECT_EQ(char_width(c.code), c.width) << std::hex << static_cast<unsigned>(c.code);
}

// Splits text into the characters a user sees.
std::vector<std::string> clusters(const std::string& text)
{
    std::vector<std::string> found;
    // Each step moves at least one byte, so the loop ends on any bytes.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = next_cluster(text, at);
        found.push_back(text.substr(at, end - at));
        at = end;
    }
    return found;
}

using split = std::vector<std::string>;

TEST(NextCluster, KeepsMarksJoinersAndPairsWithTheirBase)
{
    // NFD é, a ZWJ family, a flag pair and a third indicator, a symbol with VS16, CR LF,
    // Hangul jamo, a lone mark after a blank.
    EXPECT_EQ(clusters("cafe\u0301.bin"), (split{"c", "a", "f", "e\u0301", ".", "b", "i", "n"}));
    EXPECT_EQ(clusters("\U0001F468\u200D\U0001F469\u200D\U0001F467x"),
              (split{"\U0001F468\u200D\U0001F469\u200D\U0001F467", "x"}));
    // After the first indicator the count is 1 (odd), so the second joins it. After the second the
    // count is 2, so the third starts a cluster of its own.
    EXPECT_EQ(clusters("\U0001F1E9\U0001F1EA\U0001F1EB"),
              (split{"\U0001F1E9\U0001F1EA", "\U0001F1EB"}));
    EXPECT_EQ(clusters("\u263A\uFE0Fa"), (split{"\u263A\uFE0F", "a"}));
    // CR joins the LF after it, but the second LF follows a control and breaks.
    EXPECT_EQ(clusters("\r\n\n"), (split{"\r\n", "\n"}));
    // The jamo join as L then V then T; a T is not followed by an L, so the last one stands alone.
    EXPECT_EQ(clusters("\u1100\u1161\u11A8\u1100"), (split{"\u1100\u1161\u11A8", "\u1100"}));
    // The mark joins even a blank, while U+FEFF stands apart on both sides.
    EXPECT_EQ(clusters(" \u0301\uFEFFa"), (split{" \u0301", "\uFEFF", "a"}));
    EXPECT_EQ(clusters("\uFEFFa"), (split{"\uFEFF", "a"}));
}

TEST(PreviousCluster, StepsBackOverAWholeCharacter)
{
    const std::string text = "ae\u0301\U0001F1E9\U0001F1EA";
    // The bytes are a (1), e (1), U+0301 (2) and two 4-byte indicators, so the flag spans 4 to 12.
    EXPECT_EQ(previous_cluster(text, text.size()), 4U);
    EXPECT_EQ(previous_cluster(text, 4), 1U);
    EXPECT_EQ(previous_cluster(text, 1), 0U);
    // At 0 the loop never runs, and the start stays 0.
    EXPECT_EQ(previous_cluster(text, 0), 0U);
}

TEST(TextWidth, CountsColumnsOfWholeCharacters)
{
    // The e and its mark are one cluster of one column: 8 in all.
    EXPECT_EQ(text_width("cafe\u0301.bin"), 8U);
    // Two wide characters (2 + 2) and four ASCII bytes.
    EXPECT_EQ(text_width("\u6587\u4EF6.bin"), 8U);
    // The family is one cluster, measured by its base alone.
    EXPECT_EQ(text_width("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 2U);
    EXPECT_EQ(text_width("\u263A\uFE0F"), 2U);
    // Without U+FE0F the symbol keeps its table width.
    EXPECT_EQ(text_width("\u263A"), 1U);
    EXPECT_EQ(text_width("\U0001F1E9\U0001F1EA"), 2U);
    // A skin-tone modifier after a letter is drawn beside it; after an emoji it joins it.
    EXPECT_EQ(text_width("a\U0001F3FB"), 3U);
    EXPECT_EQ(text_width("\U0001F44D\U0001F3FB"), 2U);
}

TEST(DecodeChar, ReadsEachLength)
{
    const std::string text = "a\u00E9\u6587\U0001FA77";
    EXPECT_EQ(decode_char(text, 0).code, U'a');
    EXPECT_EQ(decode_char(text, 1).code, U'\u00E9');
    EXPECT_EQ(decode_char(text, 3).code, U'\u6587');
    EXPECT_EQ(decode_char(text, 6).code, U'\U0001FA77');
    EXPECT_EQ(decode_char(text, 6).length, 4U);
    // The first two bytes of a three-byte sequence, cut short.
    const std::string cut = "\xE6\x97";
    EXPECT_EQ(decode_char(cut, 0).code, 0xE6U) << "a byte of no valid character stands alone";
    EXPECT_EQ(decode_char(cut, 0).length, 1U);
}

} // namespace
