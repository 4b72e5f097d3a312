/*
 * Tests the UTF-8 helpers against fixed bytes. decode_utf8 is run through a parameterised table of
 * accepted and refused sequences, and the other functions through direct cases. Encoding is
 * checked by decoding what append_utf8 writes at the edges of each byte length, and the UTF-16
 * functions by a round trip through every plane and by lone surrogates.
 */
#include "case_label_test_support.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ::PrintTo;

// One row: the bytes fed to decode_utf8, with the code point and length expected.
struct DecodeCase {
    std::string label;
    std::string bytes;
    char32_t code;
    std::size_t length; // 0: refused
};

class DecodeUtf8 : public testing::TestWithParam<DecodeCase> {};

// Only the first character is decoded: "ab" gives length 1 and 'a', and C3 A9 'x' gives length 2
// with the 'x' unread. The code is compared only for accepted rows, since a refusal's code is not
// part of the result.
TEST_P(DecodeUtf8, TakesOneValidCharacterOrNone)
{
    const utf8_character c = decode_utf8(GetParam().bytes);
    EXPECT_EQ(c.length, GetParam().length);
    if (GetParam().length != 0) {
        EXPECT_EQ(c.code, GetParam().code);
    }
}

// Each length's smallest and largest legal value appears, with one row for each refusal: a stray
// continuation, overlong forms of two, three and four bytes, a surrogate, a value past U+10FFFF, a
// byte that leads nothing, too few bytes, and a non-continuation in the middle. A 0 byte is an
// accepted character of length 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUtf8,
    testing::Values(DecodeCase{"Ascii", "ab", U'a', 1},
                    DecodeCase{"Nul", std::string(1, '\0'), 0, 1},
                    DecodeCase{"TwoBytes", "\xC3\xA9x", U'\u00E9', 2},
                    DecodeCase{"SmallestTwoBytes", "\xC2\x80", 0x80, 2},
                    DecodeCase{"ThreeBytes", "\xE6\x97\xA5", U'\u65E5', 3},
                    DecodeCase{"LastBeforeSurrogates", "\xED\x9F\xBF", 0xD7FF, 3},
                    DecodeCase{"FourBytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4},
                    DecodeCase{"LargestCodePoint", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
                    DecodeCase{"Empty", "", 0, 0}, DecodeCase{"StrayContinuation", "\x80", 0, 0},
                    DecodeCase{"OverlongTwoBytes", "\xC0\xAF", 0, 0},
                    DecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", 0, 0},
                    DecodeCase{"OverlongFourBytes", "\xF0\x80\x80\xAF", 0, 0},
                    DecodeCase{"Surrogate", "\xED\xA0\x80", 0, 0},
                    DecodeCase{"PastLargest", "\xF4\x90\x80\x80", 0, 0},
                    DecodeCase{"NoLead", "\xFF", 0, 0}, DecodeCase{"CutShort", "\xE6\x97", 0, 0},
                    DecodeCase{"ContinuationMissing", "\xE6(\xA5", 0, 0}),
    case_label);

TEST(AppendUtf8, WritesWhatDecodeReadsAtEachLengthsEdges)
{
    // Values on each side of the 1-, 2-, 3- and 4-byte limits and just outside the surrogate
    // block. Decoding must take all the written bytes and give the value back.
    for (const char32_t code :
         {0x00U, 0x7FU, 0x80U, 0x7FFU, 0x800U, 0xD7FFU, 0xE000U, 0xFFFFU, 0x10000U, 0x10FFFFU}) {
        std::string text;
        append_utf8(text, code);
        const utf8_character back = decode_utf8(text);
        EXPECT_EQ(back.length, text.size()) << std::hex << static_cast<unsigned>(code);
        EXPECT_EQ(back.code, code) << std::hex << static_cast<unsigned>(code);
    }
}

TEST(Utf8CodePoints, DecodesOnlyWholeUtf8)
{
    // Accepted text of all four lengths in a row, and an empty text that gives an empty result
    // rather than none. Each broken string fails as a whole, including "caf" followed by a lead
    // with nothing after it.
    EXPECT_EQ(utf8_code_points("a\xC3\xA9\xE2\x80\xAE\xF0\x9F\x98\x80"),
              std::u32string(U"a\u00E9\u202E\U0001F600"));
    EXPECT_EQ(utf8_code_points(""), std::u32string());
    for (const char* broken :
         {"caf\xE9", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x80"})
        EXPECT_FALSE(utf8_code_points(broken)) << broken;
}

TEST(MayBeCompleted, KnowsTheStartOfACharacterFromBrokenBytes)
{
    // Starts that some fill completes, among them ED and F4 8F, whose legal completions lie at the
    // low or high end of the continuation bytes. The second list holds starts that no fill makes
    // valid.
    for (const char* start : {"\xC3", "\xE6", "\xE6\x97", "\xF0\x9F\x98", "\xED", "\xF4\x8F"})
        EXPECT_TRUE(may_be_completed(start)) << start;
    // A stray continuation, no lead, a surrogate's or an overlong form's start, past U+10FFFF.
    for (const char* broken : {"\x80", "\xFF", "\xED\xA0", "\xE0\x80", "\xF4\x90", "\xC3("})
        EXPECT_FALSE(may_be_completed(broken)) << broken;
}

TEST(CutAtCharacter, NeverSplitsACharacter)
{
    // Characters of one, two and three bytes, so that limits fall inside each: limits 2 and 5 land
    // inside a character and back off to its start.
    const std::string text = "a\xC3\xA9\xE6\x97\xA5";
    EXPECT_EQ(cut_at_character(text, 0), "");
    EXPECT_EQ(cut_at_character(text, 1), "a");
    EXPECT_EQ(cut_at_character(text, 2), "a");
    EXPECT_EQ(cut_at_character(text, 3), "a\xC3\xA9");
    EXPECT_EQ(cut_at_character(text, 5), "a\xC3\xA9");
    EXPECT_EQ(cut_at_character(text, 6), text);
    EXPECT_EQ(cut_at_character(text, 100), text);
    EXPECT_TRUE(is_character_boundary(text, 3));
    EXPECT_FALSE(is_character_boundary(text, 4));
}

TEST(WithoutCutCharacter, DropsOnlyACharacterCutShort)
{
    // The trailing comments give each character's full length and the bytes present. Whole UTF-8
    // text comes back unchanged, and so does text that is not UTF-8 before its end, such as E9 't'
    // E9.
    EXPECT_EQ(without_cut_character("ab\xE6\x97"), "ab");     // 3 bytes, 2 left
    EXPECT_EQ(without_cut_character("ab\xE6"), "ab");         // its lead byte alone
    EXPECT_EQ(without_cut_character("ab\xF0\x9F\x98"), "ab"); // 4 bytes, 3 left
    EXPECT_EQ(without_cut_character("ab\xE6\x97\xA5"), "ab\xE6\x97\xA5");
    EXPECT_EQ(without_cut_character("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(without_cut_character("\xE9t\xE9"), "\xE9t\xE9") << "code-page text is left as it is";
    EXPECT_EQ(without_cut_character(""), "");
}

TEST(HexByte, IsTwoUpperCaseDigits)
{
    // Both nibbles are shown, letters in upper case, with a leading zero kept.
    EXPECT_EQ(hex_byte(0x00), "00");
    EXPECT_EQ(hex_byte(0x0D), "0D");
    EXPECT_EQ(hex_byte(0xA0), "A0");
    EXPECT_EQ(hex_byte(0xFF), "FF");
}

TEST(AsciiCase, ChangesOnlyAsciiLetters)
{
    // '@', '[', '`' and '{' are the bytes just outside each ASCII letter range, and the multibyte
    // characters must pass through unchanged.
    EXPECT_EQ(ascii_lower_case("X.OUT@[`{\xC3\x89"), "x.out@[`{\xC3\x89");
    EXPECT_EQ(ascii_upper_case("con.Aux@[`{\xC3\xA9"), "CON.AUX@[`{\xC3\xA9");
}

TEST(Utf16, RoundTripsEveryPlaneAndReplacesALoneSurrogate)
{
    // Every UTF-8 length is covered, including U+10FFFF, which needs a pair in UTF-16. A lone high
    // half and a lone low half each become EF BF BD.
    const std::u16string wide = u"a\u00E9\u65E5\U0001F600\U0010FFFF";
    const std::string bytes = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
    EXPECT_EQ(utf8_of_utf16(wide), bytes);
    EXPECT_EQ(utf16_of_utf8(bytes), wide);
    const std::u16string lone{u'a', char16_t{0xD800}, u'b', char16_t{0xDC00}};
    EXPECT_EQ(utf8_of_utf16(lone), "a\xEF\xBF\xBD"
                                   "b\xEF\xBF\xBD");
    EXPECT_FALSE(utf16_of_utf8("caf\xE9"));
    EXPECT_EQ(joined_surrogates(0xD83D, 0xDE00), U'\U0001F600');
}

TEST(NamesUtf8, ReadsTheCharacterSetAsTheCLibraryDoes)
{
    // Dashes, underscores and case are ignored and an '@' part is cut off. Names with no '.' or
    // with another set, UTF-16 included, are refused.
    for (const char* utf8 :
         {"en_US.UTF-8", "de_DE.utf8", "C.UTF-8", "sr_RS.UTF-8@latin", "x.U_T-F8"})
        EXPECT_TRUE(names_utf8(utf8)) << utf8;
    for (const char* other :
         {"C", "POSIX", "en_US", "en_US.ISO-8859-1", "ja_JP.eucJP", "en_US.UTF-16", "utf8"})
        EXPECT_FALSE(names_utf8(other)) << other;
}

} // namespace
