/*
 * Checks batch_target_of as a plain function of a name and a set of separator bytes, with no file
 * touched. Parameterised cases give names that convert and check the out-file and data name. Two
 * plain tests check the names it refuses, and a last one checks that converted_line escapes
 * control bytes in both names.
 */
#include <gtest/gtest.h>

#include <string>

#include "batch.h"
#include "case_label_test_support.h"

namespace {

using ::PrintTo;

// The label names the instantiated test through case_label; separators are "/" for POSIX names and
// "\\/:" for Windows names.
struct TargetCase {
    std::string label;
    std::string in_file;
    std::string separators;
    std::string out_file;
    std::string data_name;
};

class BatchTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(BatchTarget, IsTheStemBesideTheInFile)
{
    const TargetCase& c = GetParam();
    const batch_target target = batch_target_of(c.in_file, c.separators);
    EXPECT_EQ(target.fault, "");
    EXPECT_EQ(target.out_file, c.out_file);
    EXPECT_EQ(target.data_name, c.data_name);
}

// Only the last dot splits the stem: "a.b.bin" gives the stem "a.b" and "a.b.out". With "/" as the
// only separator, "w\\a.bin" has no folder part, so its stem is "w\\a".
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchTarget,
    testing::Values(TargetCase{"Bare", "a.bin", "/", "a.out", "a"},
                    TargetCase{"InAFolder", "/data/x/a.bin", "/", "/data/x/a.out", "a"},
                    TargetCase{"LastExtensionOnly", "a.b.bin", "/", "a.b.out", "a.b"},
                    TargetCase{"NoExtension", "dir.x/readme", "/", "dir.x/readme.out", "readme"},
                    TargetCase{"WhatCmdWouldSplit", "C:\\w\\a,b;c=d &e %f%.bin",
                               "\\/:", "C:\\w\\a,b;c=d &e %f%.out", "a,b;c=d &e %f%"},
                    TargetCase{"ForwardSlashOnWindows", "w/a.bin", "\\/:", "w/a.out", "a"},
                    TargetCase{"DriveRelative", "C:a.bin", "\\/:", "C:a.out", "a"},
                    TargetCase{"BackslashIsAByteOnLinux", "w\\a.bin", "/", "w\\a.out", "w\\a"},
                    TargetCase{"NonAscii", "caf\xC3\xA9.bin", "/", "caf\xC3\xA9.out",
                               "caf\xC3\xA9"}),
    case_label);

TEST(BatchTarget, NameWithoutAStemIsRefused)
{
    // ".bin" has its last dot at 0, and "dir/" has an empty base, so the stem is empty either way.
    for (const char* name : {".bin", "dir/.bin", "dir/", "C:\\w\\.bin"})
        EXPECT_NE(batch_target_of(name, "\\/:").fault, "") << name;
}

TEST(BatchTarget, OutFileIsNotConvertedIntoItself)
{
    for (const char* name : {"a.out", "dir/a.out", "A.OUT"})
        EXPECT_NE(batch_target_of(name, "/").fault, "") << name;
    // Only the last extension is compared with ".out": "a.out.bin" ends in ".bin", so it converts
    // into "a.out.out".
    EXPECT_EQ(batch_target_of("a.out.bin", "/").out_file, "a.out.out");
}

TEST(ConvertedLine, ShowsBothNamesSafely)
{
    // The escape byte 0x1B appears as the four characters \x1B in both names.
    EXPECT_EQ(converted_line("a\x1B.bin", "a\x1B.out"), "converted 'a\\x1B.bin' into 'a\\x1B.out'");
}

} // namespace
