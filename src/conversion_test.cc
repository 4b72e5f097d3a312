/*
 * Checks the conversion rules by their results: the in-file verdict at sizes around the source
 * header and the limit, the out-file lengths that convert_in_file gives, and which file-name
 * answers are refused or unquoted.
 */
#include "conversion.h"

#include <gtest/gtest.h>

namespace {

struct VerdictCase {
    std::size_t read;
    std::size_t in_count;
    bool cut;
};

class JudgeInFile : public testing::TestWithParam<VerdictCase> {};

TEST_P(JudgeInFile, UsesAtMostTheLimitAndNothingShorterThanTheSourceHeader)
{
    const in_file_verdict verdict = judge_in_file(GetParam().read);
    EXPECT_EQ(verdict.in_count, GetParam().in_count);
    EXPECT_EQ(verdict.cut, GetParam().cut);
}

// 6 and 7 fall on either side of the source header's size, and 65536 and 65537 on either side of
// the limit: one byte past the limit is used only up to it and marked cut.
INSTANTIATE_TEST_SUITE_P(Sizes, JudgeInFile,
                         testing::Values(VerdictCase{0, 0, false}, VerdictCase{6, 0, false},
                                         VerdictCase{7, 7, false}, VerdictCase{65536, 65536, false},
                                         VerdictCase{65537, 65536, true}));

TEST(ConvertInFile, GivesTheOutFileLengthOrNothing)
{
    // Static and value-initialised, so the image starts all zero; each call writes into this same
    // image, so the checks depend on the order of the calls.
    static working_image image{};
    EXPECT_EQ(convert_in_file(image, 6, "N"), 0U);
    EXPECT_EQ(image[0], 0) << "a refused in-file leaves the image as it was";
    // 1121 is the 1000 bytes used plus in_file_offset; 65657 likewise adds it to the 65536 bytes
    // that a cut in-file uses.
    EXPECT_EQ(convert_in_file(image, 1000, "N"), 1121U);
    EXPECT_EQ(image[0], 0x01);
    EXPECT_EQ(convert_in_file(image, 65537, "N"), 65657U);
    EXPECT_EQ(image[18], 0xF9);
    EXPECT_EQ(image[19], 0xFF);
}

TEST(FileNameFault, RefusesWhatCannotBeTheNameTyped)
{
    EXPECT_EQ(file_name_fault("scene.bin"), "");
    EXPECT_EQ(file_name_fault(std::string(255, 'n')), "");
    EXPECT_EQ(file_name_fault(std::string(256, 'n')), "longer than 255 bytes");
    EXPECT_EQ(file_name_fault(std::string("a\0b", 3)), "it holds a 0 byte");
}

TEST(UnquoteAnswer, TakesTheNameWithinQuotes)
{
    EXPECT_EQ(unquote_answer("\"C:\\w\\a.bin\"").name, "C:\\w\\a.bin");
    EXPECT_EQ(unquote_answer("a.bin").name, "a.bin");
    EXPECT_EQ(unquote_answer("a\"b.bin").name, "a\"b.bin") << "only a name wrapped whole";
    // Wrapped whole, three quotes give the one between them.
    EXPECT_EQ(unquote_answer("\"\"\"").name, "\"") << "what Windows then refuses itself";
}

TEST(UnquoteAnswer, RefusesANameCutAtItsBlank)
{
    // A lone quote, a quote opened without its close, and a closing quote that is not at the end
    // are all taken as names cut at a blank.
    for (const char* answer : {"\"My", "\"", "\"a.bin\"x"})
        EXPECT_EQ(unquote_answer(answer).fault,
                  "names with blanks cannot be answers: convert such a file with binconv-batch")
            << answer;
    EXPECT_EQ(unquote_answer("\"\"").fault, "the quotes hold no name");
}

} // namespace
