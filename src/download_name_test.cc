/*
 * Checks download_name_fault against a table of names, one labelled case each, and checks that
 * shown_name_fault names the first character the page shows otherwise.
 */
#include "case_label_test_support.h"
#include "download_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ::PrintTo;

struct FaultCase {
    std::string label;
    std::string name;
    std::string fault; // empty: saved as typed
};

class DownloadNameFault : public testing::TestWithParam<FaultCase> {};

TEST_P(DownloadNameFault, SaysWhyABrowserWouldRenameIt)
{
    EXPECT_EQ(download_name_fault(GetParam().name), GetParam().fault);
}

// Literals are split after a hex escape because the next character, such as 'b', would otherwise
// be read as more hex digits. U+3000 inside a name passes, as only the ends are checked for it; in
// "x.desktop.out" only ".out", after the last dot, counts as the extension; "COM10" is not among
// the device names.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadNameFault,
    testing::Values(
        FaultCase{"Plain", "scene.out", ""}, FaultCase{"Empty", "", ""},
        FaultCase{"Utf8", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80.out", ""},
        FaultCase{"NotUtf8", "caf\xE9.out", "it is not valid UTF-8"},
        FaultCase{"Percent", "a%20b.out", "it holds a '%'"},
        FaultCase{"Tilde", "~x", "it holds a '~'"},
        FaultCase{"Control",
                  "a\x01"
                  "b",
                  "it holds the control character U+0001"},
        FaultCase{"C1Control",
                  "a\xC2\x85"
                  "b",
                  "it holds the control character U+0085"},
        FaultCase{"FormatBeyondPlane0",
                  "a\xF3\xA0\x80\x81"
                  "b",
                  "it holds the invisible character U+E0001"},
        FaultCase{"Noncharacter",
                  "a\xEF\xB7\x90"
                  "b",
                  "it holds the noncharacter U+FDD0"},
        FaultCase{"NoBreakSpace",
                  "a\xC2\xA0"
                  "b",
                  "it holds the blank U+00A0"},
        FaultCase{"IdeographicSpaceInside",
                  "a\xE3\x80\x80"
                  "b.out",
                  ""},
        FaultCase{"IdeographicSpaceAtTheEnd", "x\xE3\x80\x80", "it ends with the blank U+3000"},
        FaultCase{"LeadingDot", ".hidden", "it starts with a '.'"},
        FaultCase{"TrailingDot", "trail.", "it ends with a '.'"},
        FaultCase{"UnsafeExtensionAnyCase", "X.LNK", "it ends with '.LNK'"},
        FaultCase{"UnsafeExtensionNotLast", "x.desktop.out", ""},
        FaultCase{"OnlyDashes", "-_-", "it holds only '-' and '_'"},
        FaultCase{"DeviceAnyCase", "Prn.bin", "it names the Windows device PRN"},
        FaultCase{"DeviceWithBlanksAndDots", "CON ..out", "it names the Windows device CON"},
        FaultCase{"NoDevice", "COM10.out", ""}),
    case_label);

TEST(ShownNameFault, NamesTheFirstCharacterShownOtherwise)
{
    EXPECT_EQ(shown_name_fault("scene.out"), "");
    // The control character U+0001 comes later, yet U+202E is named: the first character shown
    // otherwise wins.
    EXPECT_EQ(shown_name_fault("a\xE2\x80\xAE"
                               "b\x01"),
              "it holds U+202E, which the page does not show as typed");
    // Built with an explicit length, since a literal would end the string at the 0 byte.
    EXPECT_EQ(shown_name_fault(std::string("a\0b", 3)),
              "it holds U+0000, which the page does not show as typed");
}

} // namespace
