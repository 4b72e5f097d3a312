// The conversions and failures that every platform shares.
#include <string>

#include "tool_test.h"
#include "case_label_test_support.h"

namespace {

using ::PrintTo;

// --- Conversions that work ---

struct SizeCase {
    // Name of the instance, handed to case_label when the suite is instantiated.
    std::string label;
    // Number of bytes that sample_bytes writes to in.bin.
    std::size_t in_size;
    // Typed as the second answer, and also given to expected_out_file to build the bytes the
    // out-file should match.
    std::string data_name;
    // Expected out-file size: 121 bytes more than the in-file bytes that are kept, and at most
    // 65536 of those are kept.
    std::size_t out_size;
    // Exact text expected on standard error; empty means nothing may be written there.
    std::string warning;
};

class Converts : public Binconv, public testing::WithParamInterface<SizeCase> {};

// Checks a success end to end: exit status 0, only the prompts on standard output, the expected
// warning, and an out-file of the right size and bytes, with in.bin left as it was.
TEST_P(Converts, WritesTheOutFileByteForByte)
{
    const SizeCase& c = GetParam();
    const std::string in_file = sample_bytes(c.in_size);
    write_file(file("in.bin"), in_file);

    // The three answers are on one line separated by spaces, while other tests put them on
    // separate lines, so both separators must work.
    const Result r = run("in.bin " + c.data_name + " out.bin\n");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, prompts());
    EXPECT_EQ(r.err, c.warning);
    const std::string out_file = read_file(file("out.bin"));
    EXPECT_EQ(out_file.size(), c.out_size);
    EXPECT_SAME_BYTES(out_file, expected_out_file(in_file, c.data_name));
    EXPECT_SAME_BYTES(read_file(file("in.bin")), in_file);
}

// Worked sizes: 7 bytes give 7 + 121 = 128 and 1000 give 1121. 65536 give 65657, and 70000 also
// give 65657 because only the first 65536 bytes are kept, which also produces the warning.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Converts,
    testing::Values(SizeCase{"SourceHeaderOnly", 7, "ABC", 128, ""},
                    SizeCase{"ThousandBytes", 1000, "FOURTEEN_CHARS", 1121, ""},
                    SizeCase{"AtTheLimit", 65536, "A_NAME_OF_TWENTY_XYZ", 65657, ""},
                    SizeCase{"OverTheLimit", 70000, "BIG", 65657,
                             message("warning: using only the first 65536 bytes of in-file "
                                     "'in.bin'",
                                     "it is longer than 65536 bytes")}),
    case_label);

// Spells out the out-file for a 10-byte in-file, so any layout change shows up here even if
// expected_out_file changes with it.
TEST_F(Binconv, SmallFixtureMatchesItsLayout)
{
    write_file(file("in.bin"), std::string("\x10\x11\x12\x13\x14\x15\x16PAY", 10));

    ASSERT_EQ(run("in.bin\nABC\nout.bin\n").status, 0);

    std::string expected("\x01"
                         "ABC\0\0\0\0\0\0\0\0\0\0\0"
                         "\x0D\x00\x0D\x03\x00\x11\x12\x15\x16",
                         24);
    // The 24 bytes above plus these 97 zero bytes make the 121 bytes that come before the copied
    // in-file.
    expected += std::string(97, '\0');
    // The whole in-file follows unchanged, including its first 7 bytes.
    expected += std::string("\x10\x11\x12\x13\x14\x15\x16PAY", 10);
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected);
}

// Giving the same name twice must still work, and the file must end up holding the converted
// bytes.
TEST_F(Binconv, SameInFileAndOutFileIsReplacedByItsConversion)
{
    const std::string in_file = sample_bytes(5000);
    write_file(file("data.bin"), in_file);

    const Result r = run("data.bin NAME data.bin\n");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("data.bin")), expected_out_file(in_file, "NAME"));
    // The work folder must hold only data.bin afterwards.
    EXPECT_EQ(snapshot(work_).size(), 1U) << "no temporary file may be left";
}

// The old out-file is 10000 bytes, far longer than the new content, so leftover bytes would make
// the comparison fail.
TEST_F(Binconv, LongerExistingOutFileIsCutToTheNewContent)
{
    const std::string in_file = sample_bytes(100);
    write_file(file("in.bin"), in_file);
    write_file(file("out.bin"), std::string(10000, 'x'));

    // No final newline: the last answer must still be taken when input ends.
    ASSERT_EQ(run("in.bin N out.bin").status, 0);

    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "N"));
}

TEST_F(Binconv, ArgumentsAreIgnored)
{
    const std::string in_file = sample_bytes(50);
    write_file(file("in.bin"), in_file);

    // Command-line arguments must change nothing; everything comes from standard input.
    const Result r =
        run(Launch{.input = "in.bin N out.bin\n", .args = {"--help", "-o", "other.bin", "x"}});

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, prompts());
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "N"));
    EXPECT_FALSE(fs::exists(file("other.bin")));
}

TEST_F(Binconv, DataNameWithAZeroByteIsCopiedAsItIs)
{
    const std::string in_file = sample_bytes(20);
    write_file(file("in.bin"), in_file);
    // A zero byte is accepted in the data name, unlike in the out-file name refused below.
    const std::string name("N\0M", 3);

    ASSERT_EQ(run("in.bin\n" + name + "\nout.bin\n").status, 0);

    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, name));
}

// Every refusal must exit with status 1, write the given output and message, and leave the work
// folder exactly as it was, including the existing out.bin.
TEST_P(Refuses, ReportsAndChangesNothing)
{
    const FailureCase& c = GetParam();
    write_file(file("in.bin"), sample_bytes(100));
    write_file(file("out.bin"), "existing out-file");
    write_file(file("empty.bin"), "");
    write_file(file("short.bin"), "123456");
    fs::create_directory(file("folder"));
    write_file(file("folder/inside.bin"), "inside");
    // The snapshot covers every prepared file and the folder, so any file created, changed or
    // removed is caught.
    const auto before = snapshot(work_);

    const Result r = run(c.input);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(snapshot(work_), before);
}

// 300 bytes, past the 255-byte limit; the message shows only the first 256.
const std::string name_300(300, 'n');
// Joins text times over; a count of zero or less gives an empty string.
std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}
const std::string cjk_300 = repeated("\xE6\x97\xA5", 100);

// Standard output depends on how far the dialogue got: prompts(1) for in-file failures, prompts(2)
// when input ends after one answer, prompts() once all three were asked. For the three-byte
// characters, 255 = 85 × 3, so the shown name stops after the 85th whole character.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refuses,
    testing::Values(
        FailureCase{"MissingInFile", "absent.bin N out.bin\n", prompts(1),
                    message("cannot open in-file 'absent.bin'", fault_text(Fault::missing_file))},
        FailureCase{"InFileIsAFolder", "folder N out.bin\n", prompts(1),
                    message("cannot open in-file 'folder'", fault_text(Fault::folder))},
        FailureCase{
            "EmptyInFile", "empty.bin N out.bin\n", prompts(1),
            message("cannot convert in-file 'empty.bin'", "shorter than the 7-byte source header")},
        FailureCase{
            "InFileShorterThanTheSourceHeader", "short.bin N out.bin\n", prompts(1),
            message("cannot convert in-file 'short.bin'", "shorter than the 7-byte source header")},
        FailureCase{"EmptyInput", "", prompts(1),
                    message("no in-file name", "standard input ended")},
        FailureCase{"InputEndsAfterOneAnswer", "in.bin", prompts(2),
                    message("no data name", "standard input ended")},
        FailureCase{"InputEndsAfterTwoAnswers", "in.bin N\n", prompts(),
                    message("no out-file name", "standard input ended")},
        FailureCase{"OutFileIsAFolder", "in.bin N folder\n", prompts(),
                    message("cannot open out-file 'folder'", fault_text(Fault::folder))},
        FailureCase{
            "OutFileInAMissingFolder", "in.bin N nowhere/out.bin\n", prompts(),
            message("cannot create out-file 'nowhere/out.bin'", fault_text(Fault::missing_folder))},
        FailureCase{"InFileNameTooLong", name_300 + " N out.bin\n", prompts(1),
                    message("cannot use in-file name '" + name_300.substr(0, 256) + "'",
                            "longer than 255 bytes")},
        FailureCase{"OutFileNameTooLong", "in.bin N " + name_300 + "\n", prompts(),
                    message("cannot use out-file name '" + name_300.substr(0, 256) + "'",
                            "longer than 255 bytes")},
        // 100 three-byte characters, of which the 256 bytes kept end inside the 86th.
        FailureCase{"LongNameIsShownCutAtAWholeCharacter", "in.bin N " + cjk_300 + "\n", prompts(),
                    message("cannot use out-file name '" + cjk_300.substr(0, 255) + "'",
                            "longer than 255 bytes")},
        FailureCase{"OutFileNameWithAZeroByte", std::string("in.bin N out\0.bin\n", 18), prompts(),
                    message("cannot use out-file name 'out\\x00.bin'", "it holds a 0 byte")}),
    case_label);

} // namespace
