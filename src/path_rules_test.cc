#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "case_label_test_support.h"
#include "path_rules.h"

namespace {

using ::PrintTo;

struct ComponentsCase {
    std::string label;
    std::string path;
    std::vector<std::string> walked; // in the order the walk takes them
};

class PushComponents : public testing::TestWithParam<ComponentsCase> {};

TEST_P(PushComponents, AreWalkedInTheirOrder)
{
    const ComponentsCase& c = GetParam();
    std::vector<std::string> pending{"after"};
    push_components(pending, c.path);
    std::vector<std::string> walked(pending.rbegin(), pending.rend());
    std::vector<std::string> expected = c.walked;
    expected.emplace_back("after"); // what was pending before stays behind the path
    EXPECT_EQ(walked, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PushComponents,
    testing::Values(ComponentsCase{"Bare", "a", {"a"}},
                    ComponentsCase{"Relative", "a/b/c", {"a", "b", "c"}},
                    ComponentsCase{"Absolute", "/a/b", {"a", "b"}},
                    ComponentsCase{"Root", "/", {"."}}, ComponentsCase{"Empty", "", {"."}},
                    ComponentsCase{"TrailingSlashNamesTheFolder", "a/b/", {"a", "b", "."}},
                    ComponentsCase{"RepeatedSlashes", "a//b///c", {"a", "b", "c"}},
                    ComponentsCase{"DotsKept", "./a/../b", {".", "a", "..", "b"}}),
    case_label);

TEST(DescriptorNumber, TakesOnlyTheSystemsSpelling)
{
    const std::vector<std::pair<std::string, std::optional<int>>> cases{
        {"0", 0},
        {"7", 7},
        {"123456789", 123456789},
        {"", std::nullopt},
        {"01", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1a", std::nullopt},
        {"1234567890", std::nullopt}};
    for (const auto& [part, number] : cases)
        EXPECT_EQ(descriptor_number(part), number) << "'" << part << "'";
}

TEST(ComponentPath, JoinsWithOneSlash)
{
    EXPECT_EQ(component_path("", "a"), "a");
    EXPECT_EQ(component_path("/", "a"), "/a");
    EXPECT_EQ(component_path("/x", "a"), "/x/a");
    EXPECT_EQ(component_path("x/y", "a"), "x/y/a");
}

TEST(StatusHasOnlyUser, ReadsEveryUserIdOfTheUidLine)
{
    const std::string head = "Name:\tsh\nUmask:\t0022\nState:\tS (sleeping)\n";
    const std::vector<std::pair<std::string, bool>> cases{
        {head + "Uid:\t1000\t1000\t1000\t1000\nGid:\t0\t0\t0\t0\n", true},
        {head + "Uid: 1000 1000 1000 1000", true},
        {head + "Uid:\t0\t1000\t1000\t1000\n", false},    // real ID another user's
        {head + "Uid:\t1000\t1000\t1000\t0\n", false},    // file system ID another user's
        {head + "Uid:\t1000\t1000\t1000\n", false},       // cut short
        {head + "Uid:\t1000\tx\t1000\t1000\n", false},    // not a number
        {head + "Gid:\t1000\t1000\t1000\t1000\n", false}, // no Uid line
        {"Uid:\t1000\t1000\t1000\t1000\n", false},        // a line's start only after a line end
    };
    for (const auto& [status, own] : cases)
        EXPECT_EQ(status_has_only_user(status, 1000), own) << status;
}

} // namespace
