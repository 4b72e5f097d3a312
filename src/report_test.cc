#include <gtest/gtest.h>

#include <string>

#include "report.h"

namespace {

struct ShownCase {
    std::string label;
    std::string name;
    std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os)
{
    *os << c.label;
}

class ShownName : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownName, KeepsControlBytesOffTheTerminal)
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
                    ShownCase{"HighBytesAsTyped", "caf\xC3\xA9\xFF", "caf\xC3\xA9\xFF"}),
    [](const testing::TestParamInfo<ShownCase>& param_info) { return param_info.param.label; });

} // namespace
