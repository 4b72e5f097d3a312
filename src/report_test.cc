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
                              "\xE2\x80\xA9\xE2\x81\xAA",
                              "x\\xE2\\x80\\xAEnib.exe\\xE2\\x80\\xAA\\xE2\\x81\\xA6"
                              "\\xE2\\x81\\xA9\xE2\x80\xA9\xE2\x81\xAA"},
                    ShownCase{"InvalidUtf8",
                              "\xFF\xC3(\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE6\x97",
                              "\\xFF\\xC3(\\xC0\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80"
                              "\\x80\\xE6\\x97"}),
    [](const testing::TestParamInfo<ShownCase>& param_info) { return param_info.param.label; });

} // namespace
