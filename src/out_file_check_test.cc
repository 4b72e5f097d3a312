/*
 * Builds out-files with the tool's own convert_in_file and checks check_out_file against them:
 * several in-file sizes found well-formed, each field's found text, a data name holding control
 * bytes, a table of single faults that must each mark one field alone, a summary naming every
 * wrong field, and refusal of files shorter than the 128-byte out-header.
 */
#include "out_file_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "conversion.h"
#include "case_label_test_support.h"

namespace {

using ::PrintTo;

// An out-file as the tool writes it: the in-file's bytes 0x10, 0x11, ... converted with the data
// name, so that every carried byte differs from its neighbours.
std::vector<unsigned char> tool_out_file(std::size_t in_size, std::string_view data_name)
{
    // Static, so the 65664-byte image is no local of each call; it keeps the last call's bytes,
    // hence the fill with 0.
    static working_image image{};
    image.fill(0);
    // In-file bytes start at offset 121 and stop at the image's end, so 70000 places only 65543 of
    // them; values past 0xFF wrap in the cast.
    for (std::size_t i = 0; i < in_size && in_file_offset + i < image.size(); ++i)
        image[in_file_offset + i] = static_cast<unsigned char>(0x10 + i);
    const std::size_t length = convert_in_file(image, in_size, data_name);
    return {image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length)};
}

TEST(CheckOutFile, FindsTheToolsOutFilesWellFormed)
{
    // 7 is a source header alone, 65536 is in_file_limit and 70000 goes beyond it; the 17-byte
    // name is longer than the 14-byte field.
    for (const std::size_t in_size : {7U, 10U, 1000U, 65536U, 70000U}) {
        const std::vector<unsigned char> out = tool_out_file(in_size, "SCENE_NAME_LONGER");
        const out_file_check check = check_out_file(out, out.size());
        EXPECT_TRUE(check.well_formed) << in_size;
        EXPECT_EQ(check.summary, "a well-formed out-file");
        for (const field_check& field : check.fields)
            EXPECT_EQ(field.should_be, "") << in_size << ": " << field.field;
    }
}

TEST(CheckOutFile, ShowsEachFieldAsFound)
{
    const std::vector<unsigned char> out = tool_out_file(10, "ABC");
    const out_file_check check = check_out_file(out, out.size());
    std::vector<std::string> shown;
    for (const field_check& field : check.fields)
        shown.push_back(field.field + ": " + field.found);
    // A 10-byte in-file gives payload 10 - 7 = 3; its source header is 10 to 16, so bytes 1, 2, 5
    // and 6 carry as 11 12 15 16.
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Leading byte (0): 01", "Data name (1 to 14): ABC",
                         "Separators (15 to 17): 0D 00 0D", "Payload length (18 to 19): 3",
                         "Carried bytes (20 to 23): 11 12 15 16", "Zero area (24 to 120): all 0",
                         "Source header (121 to 127): 10 11 12 13 14 15 16"}));
}

TEST(CheckOutFile, ShowsADataNameAsMessagesShowNames)
{
    // The 0 byte stays inside the stored name, since only trailing 0 bytes are dropped, and both
    // control bytes are shown as \x escapes.
    std::vector<unsigned char> out = tool_out_file(10, std::string("A\0\x1B[2J", 6));
    EXPECT_EQ(check_out_file(out, out.size()).fields[1].found, "A\\x00\\x1B[2J");
}

struct BrokenCase {
    std::string label;
    // Edits the out-file's bytes, the size passed to check_out_file, or both.
    std::function<void(std::vector<unsigned char>&, std::uint64_t&)> breaks;
    std::string field;
    std::string found;
    std::string should_be;
};

class BrokenOutFile : public testing::TestWithParam<BrokenCase> {};

// Each broken out-file is one of the tool's with one fault: that field alone is marked.
TEST_P(BrokenOutFile, MarksTheFieldAtFault)
{
    const BrokenCase& c = GetParam();
    std::vector<unsigned char> out = tool_out_file(1000, "SCENE");
    std::uint64_t size = out.size();
    // Only the size is changed in some cases, so the bytes still hold the whole out-file while the
    // size says otherwise.
    c.breaks(out, size);
    const out_file_check check = check_out_file(out, size);
    EXPECT_FALSE(check.well_formed);
    bool marked = false;
    for (const field_check& field : check.fields) {
        if (field.field != c.field) {
            // Every field but the one at fault must stay unmarked.
            EXPECT_EQ(field.should_be, "") << field.field;
            continue;
        }
        marked = true;
        EXPECT_EQ(field.found, c.found);
        EXPECT_EQ(field.should_be, c.should_be);
    }
    // Guards against a case label that matches no field, which would otherwise pass unchecked.
    EXPECT_TRUE(marked) << "no field " << c.field;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenOutFile,
    testing::Values(
        BrokenCase{"LeadingByte", [](auto& out, auto&) { out[0] = 0x02; }, "Leading byte (0)", "02",
                   "01"},
        BrokenCase{"EmptyDataName", [](auto& out, auto&) { std::fill_n(out.begin() + 1, 14, 0); },
                   "Data name (1 to 14)", "none: all 0 bytes",
                   "1 to 14 bytes with no blank, then 0 bytes"},
        BrokenCase{"DataNameWithABlank", [](auto& out, auto&) { out[3] = ' '; },
                   "Data name (1 to 14)", "SC NE", "1 to 14 bytes with no blank, then 0 bytes"},
        BrokenCase{"Separator", [](auto& out, auto&) { out[16] = 0x0A; }, "Separators (15 to 17)",
                   "0D 0A 0D", "0D 00 0D"},
        BrokenCase{"LengthOneOff", [](auto& out, auto&) { out[18] = 0xE2; },
                   "Payload length (18 to 19)", "994", "993, the bytes after the out-header"},
        BrokenCase{"FileCutShort", [](auto&, auto& size) { size = 500; },
                   "Payload length (18 to 19)", "993", "372, the bytes after the out-header"},
        BrokenCase{
            "FileTooLong", [](auto&, auto& size) { size = 70000; }, "Payload length (18 to 19)",
            "993",
            "the file holds 69872 bytes after the out-header, more than an out-file's 65529"},
        BrokenCase{"CarriedByte", [](auto& out, auto&) { out[22] = 0x00; },
                   "Carried bytes (20 to 23)", "11 12 00 16",
                   "11 12 15 16, source-header bytes 1, 2, 5 and 6"},
        BrokenCase{"SourceHeaderChanged", [](auto& out, auto&) { out[127] = 0xFF; },
                   "Carried bytes (20 to 23)", "11 12 15 16",
                   "11 12 15 FF, source-header bytes 1, 2, 5 and 6"},
        BrokenCase{"ZeroArea",
                   [](auto& out, auto&) {
                       // Byte 120 is the last of the zero area, so both ends of the counted range
                       // are exercised.
                       out[30] = 1;
                       out[120] = 2;
                   },
                   "Zero area (24 to 120)", "2 bytes not 0, the first at 30", "all 0"}),
    case_label);

TEST(CheckOutFile, NamesEveryWrongFieldInItsSummary)
{
    std::vector<unsigned char> out = tool_out_file(1000, "SCENE");
    // The leading byte and a zero-area byte, named in the summary in field order.
    out[0] = 0;
    out[50] = 1;
    EXPECT_EQ(check_out_file(out, out.size()).summary,
              "not a well-formed out-file: wrong leading byte, zero area");
}

TEST(CheckOutFile, RefusesAFileShorterThanTheOutHeader)
{
    const std::vector<unsigned char> out = tool_out_file(1000, "SCENE");
    // 127 is one byte short of the out-header; 0 is an empty file.
    for (const std::size_t size : {0U, 1U, 127U}) {
        // Both the span and the size are cut, as for a file that really is that short.
        const out_file_check check =
            check_out_file(std::span(out).first(size), static_cast<std::uint64_t>(size));
        EXPECT_FALSE(check.well_formed);
        EXPECT_TRUE(check.fields.empty());
        EXPECT_EQ(check.summary, "not an out-file: shorter than the 128-byte out-header");
    }
}

} // namespace
