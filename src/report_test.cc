#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <new>
#include <string>

#include "report.h"
#include "case_label_test_support.h"

namespace {

using ::PrintTo;

// g++ says so by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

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

// A failed allocation ends the run with one line: nothing more may be allocated to say it.
TEST(DieForMemory, EndsAFailedAllocationWithOneLine)
{
    if (address_sanitizer)
        GTEST_SKIP() << "AddressSanitizer ends a failed allocation itself";
    const auto allocate_too_much = [] {
        std::set_new_handler(die_for_memory);
        // Called as a function, which the compiler may not drop as it may a new-expression.
        ::operator delete(::operator new(std::numeric_limits<std::size_t>::max() / 2));
    };
    EXPECT_EXIT(allocate_too_much(), testing::ExitedWithCode(1),
                "^binconv: cannot convert: " + errno_text(ENOMEM) + "\n$");
}

TEST(Utf8CodePoints, DecodesOnlyWholeUtf8)
{
    EXPECT_EQ(utf8_code_points("a\xC3\xA9\xE2\x80\xAE\xF0\x9F\x98\x80"),
              std::u32string(U"a\u00E9\u202E\U0001F600"));
    EXPECT_EQ(utf8_code_points(""), std::u32string());
    for (const char* broken :
         {"caf\xE9", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x80"})
        EXPECT_FALSE(utf8_code_points(broken)) << broken;
}

TEST(WithoutCutCharacter, DropsOnlyACharacterCutShort)
{
    EXPECT_EQ(without_cut_character("ab\xE6\x97"), "ab");     // 3 bytes, 2 left
    EXPECT_EQ(without_cut_character("ab\xE6"), "ab");         // its lead byte alone
    EXPECT_EQ(without_cut_character("ab\xF0\x9F\x98"), "ab"); // 4 bytes, 3 left
    EXPECT_EQ(without_cut_character("ab\xE6\x97\xA5"), "ab\xE6\x97\xA5");
    EXPECT_EQ(without_cut_character("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(without_cut_character("\xE9t\xE9"), "\xE9t\xE9") << "code-page text is left as it is";
    EXPECT_EQ(without_cut_character(""), "");
}

} // namespace
