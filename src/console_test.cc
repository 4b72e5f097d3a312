#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "conversion.h"
#include "console.h"
#include "report.h"
#include "shown_name.h"
#include "case_label_test_support.h"

namespace {

using ::PrintTo;

using Answers = std::vector<std::optional<std::string>>;

struct WordCase {
    std::string label;
    std::string input;
    Answers answers;
};

// Asks as many questions as the case expects answers, on an input from a file, and checks that each
// prompt and its "\n" were written however the answer came out.
class AskWord : public testing::TestWithParam<WordCase> {};

TEST_P(AskWord, ReadsOneWordPerQuestion)
{
    const WordCase& c = GetParam();
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(c.input.data(), 1, c.input.size(), in), c.input.size());
    std::rewind(in);

    answer_reader reader(in, out);
    Answers answers;
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        outcome<std::optional<std::string>> answer = reader.ask_word("P:");
        ASSERT_TRUE(answer) << answer.fault().reason;
        answers.push_back(answer.value());
    }

    std::string written(c.answers.size() * 3 + 1, '\0');
    std::rewind(out);
    written.resize(std::fread(written.data(), 1, written.size(), out));
    EXPECT_EQ(std::fclose(in), 0);
    EXPECT_EQ(std::fclose(out), 0);

    EXPECT_EQ(answers, c.answers);
    std::string expected_output;
    for (std::size_t i = 0; i < c.answers.size(); ++i)
        expected_output += "P:\n";
    EXPECT_EQ(written, expected_output);
}

const std::string long_word(1000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, AskWord,
    testing::Values(
        WordCase{"ThreeWordsOnOneLine", "a.bin NAME b.bin\n", {"a.bin", "NAME", "b.bin"}},
        WordCase{"EachSeparator",
                 "a\tb\nc\vd\fe\rf g",
                 {"a", "b", "c", "d", "e", "f", "g", std::nullopt}},
        WordCase{"CarriageReturnLineFeed", "in.bin\r\nNAME\r\n", {"in.bin", "NAME", std::nullopt}},
        WordCase{"LeadingBlankLines", "\n\n  \t x\n", {"x", std::nullopt}},
        WordCase{"EndInsideAWord", "abc", {"abc", std::nullopt, std::nullopt}},
        WordCase{"EndAfterAWord", "abc\n", {"abc", std::nullopt}},
        WordCase{"EmptyInput", "", {std::nullopt, std::nullopt}},
        WordCase{"OnlyBlanks", " \r\n\t", {std::nullopt}},
        WordCase{"ZeroAndHighBytesBelongToWords",
                 std::string("a\0b\x80\xFF c", 7),
                 {std::string("a\0b\x80\xFF", 5), "c"}},
        WordCase{"LongWordIsReadToItsEnd",
                 long_word + " next",
                 {long_word.substr(0, answer_capacity), "next"}}),
    case_label);

// Answers to as many questions as given, from an input that may start with a byte-order mark,
// up to the first failure, which is given instead.
outcome<Answers> answers_after_a_mark(const std::string& input, std::size_t questions)
{
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    EXPECT_EQ(std::fwrite(input.data(), 1, input.size(), in), input.size());
    std::rewind(in);
    answer_reader reader(in, out);
    reader.expect_byte_order_mark();
    Answers answers;
    std::optional<failure> failed;
    for (std::size_t i = 0; i < questions && !failed; ++i) {
        outcome<std::optional<std::string>> answer = reader.ask_word("P:");
        if (answer)
            answers.push_back(answer.value());
        else
            failed = answer.fault();
    }
    EXPECT_EQ(std::fclose(in), 0);
    EXPECT_EQ(std::fclose(out), 0);
    if (failed)
        return *failed;
    return answers;
}

class AskWordAfterAMark : public testing::TestWithParam<WordCase> {};

TEST_P(AskWordAfterAMark, SkipsOnlyAWholeUtf8Mark)
{
    const outcome<Answers> answers =
        answers_after_a_mark(GetParam().input, GetParam().answers.size());
    ASSERT_TRUE(answers) << answers.fault().reason;
    EXPECT_EQ(answers.value(), GetParam().answers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AskWordAfterAMark,
    testing::Values(WordCase{"Utf8Mark", "\xEF\xBB\xBFin.bin N\r\n", {"in.bin", "N", std::nullopt}},
                    WordCase{"NoMark", "in.bin", {"in.bin", std::nullopt}},
                    WordCase{"MarkThenBlanks", "\xEF\xBB\xBF\r\n x", {"x"}},
                    WordCase{"MarkAlone", "\xEF\xBB\xBF", {std::nullopt}},
                    // A fullwidth '#' starts as the mark does; so does a mark cut short.
                    WordCase{"SameFirstByte", "\xEF\xBC\x83x y", {"\xEF\xBC\x83x", "y"}},
                    WordCase{"SameFirstTwoBytes", "\xEF\xBB\xBEx", {"\xEF\xBB\xBEx"}},
                    WordCase{"CutMark", "\xEF\xBB", {"\xEF\xBB", std::nullopt}},
                    WordCase{"HighByteAlone", "\xFF", {"\xFF", std::nullopt}},
                    WordCase{"HighByteThenBlank", "\xFE a", {"\xFE", "a"}}),
    case_label);

// "café.bin 日本 😀\r\n" as UTF-16 in either byte order, as Windows editors save it.
std::string utf16(bool little_endian)
{
    const std::u16string text = u"caf\u00E9.bin \u65E5\u672C \U0001F600\r\n";
    std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const auto high = static_cast<char>(unit >> 8U);
        const auto low = static_cast<char>(unit & 0xFFU);
        bytes += little_endian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

const Answers utf16_answers = {"caf\xC3\xA9.bin", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80",
                               std::nullopt};

INSTANTIATE_TEST_SUITE_P(Utf16, AskWordAfterAMark,
                         testing::Values(WordCase{"LittleEndian", utf16(true), utf16_answers},
                                         WordCase{"BigEndian", utf16(false), utf16_answers},
                                         WordCase{"MarkAlone", "\xFF\xFE", {std::nullopt}}),
                         case_label);

TEST(AnswerReader, RefusesWhatIsNotUtf16)
{
    const std::string message = "cannot read standard input: the answers are not valid UTF-16";
    // Half a code unit at the end; a low surrogate alone; a high one followed by no low one.
    const std::string little_endian_mark = "\xFF\xFE";
    const std::string big_endian_mark = "\xFE\xFF";
    for (const std::string& input : {little_endian_mark + std::string("a\0b", 3),
                                     little_endian_mark + std::string("\0\xDC"
                                                                      "a\0",
                                                                      4),
                                     big_endian_mark + std::string("\xD8\x3D\0 ", 4)}) {
        const outcome<Answers> answers = answers_after_a_mark(input, 2);
        ASSERT_FALSE(answers) << input;
        EXPECT_EQ(message_text(answers.fault().what, answers.fault().name, answers.fault().reason),
                  message);
    }
}

// The mark is looked for by the reader that was told to, and only by it: a reader of its own,
// as each run has, reads a mark's bytes as any other after another reader took UTF-16.
TEST(AnswerReader, KeepsTheEncodingItsOwn)
{
    const outcome<Answers> first_run = answers_after_a_mark(utf16(true), 1);
    ASSERT_TRUE(first_run);
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    const std::string input = "\xFF\xFE a";
    ASSERT_EQ(std::fwrite(input.data(), 1, input.size(), in), input.size());
    std::rewind(in);
    answer_reader reader(in, out);
    const outcome<std::optional<std::string>> answer = reader.ask_word("P:");
    EXPECT_EQ(std::fclose(in), 0);
    EXPECT_EQ(std::fclose(out), 0);
    ASSERT_TRUE(answer) << answer.fault().reason;
    EXPECT_EQ(answer.value(), std::optional<std::string>("\xFF\xFE"));
}

} // namespace
