#include "completion.h"

#include <gtest/gtest.h>

namespace {

using names = std::vector<std::string>;

TEST(CompletionCandidates, OffersOnlyNamesThatCanBeAnswers)
{
    const names folder = {".",         "..",        "eva.bin",      "evil\033[2J\033[31mx",
                          "ev il.bin", "ev\nl.bin", "ev\xE9.bin",   "ev\xC3\xA9.bin",
                          ".evrc",     "other.bin", "\xE6\x97\xA5", "ev\xE2\x80\xAEnib.exe"};

    EXPECT_EQ(completion_candidates("ev", folder), (names{"eva.bin", "ev\xC3\xA9.bin"}));
    EXPECT_EQ(completion_candidates(".", folder), (names{".evrc"}));
    EXPECT_EQ(completion_candidates("..", folder), (names{".."}));
    EXPECT_EQ(completion_candidates("..", {"..", "..x"}), (names{"..", "..x"}));
    EXPECT_EQ(completion_candidates("\xE6", folder), (names{"\xE6\x97\xA5"}));
    EXPECT_EQ(completion_candidates("with", {"with space.bin"}), names{});
}

TEST(CommonStart, StopsAtACharacterBoundary)
{
    EXPECT_EQ(common_start({"scene1.bin", "scene2.bin", "scene.out"}), "scene");
    // é is C3 A9, è is C3 A8: they share a byte, not a character.
    EXPECT_EQ(common_start({"caf\xC3\xA9", "caf\xC3\xA8"}), "caf");
    EXPECT_EQ(common_start({"only.bin"}), "only.bin");
}

TEST(CandidateColumns, ListsDownwardsAndEscapesEveryName)
{
    const std::string list =
        candidate_columns({"a.bin", "b.bin", "c.bin", "evil\033]2;pwned\a.bin", "e\xC2\x9B"}, 60);

    // The widest name is shown in 24 characters; two blanks follow it.
    const std::string pad(21, ' ');
    EXPECT_EQ(list, "a.bin" + pad + "evil\\x1B]2;pwned\\x07.bin\r\n" + "b.bin" + pad +
                        "e\\xC2\\x9B\r\n" + "c.bin\r\n");
    EXPECT_EQ(list.find('\033'), std::string::npos);
}

// East Asian wide characters take two columns each: the columns are padded by what is seen.
TEST(CandidateColumns, MeasuresNamesInColumnsOnScreen)
{
    EXPECT_EQ(candidate_columns({"a.bin", "b.bin", "\u6587\u4EF6.bin"}, 20),
              "a.bin     \u6587\u4EF6.bin\r\nb.bin\r\n");
    EXPECT_EQ(candidate_columns({"cafe\u0301", "x"}, 10), "cafe\u0301  x\r\n");
}

TEST(CandidateColumns, OneNamePerLineWhenTheyAreWide)
{
    EXPECT_EQ(candidate_columns({"aaaa", "bbbb"}, 5), "aaaa\r\nbbbb\r\n");
}

TEST(CandidateRows, AreTheColumnsCutIntoLines)
{
    const std::vector<std::string> rows = candidate_rows({"a", "b", "c", "d", "e"}, 4);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0], "a  d\r\n");
    EXPECT_EQ(rows[2], "c\r\n");
    EXPECT_TRUE(candidate_rows({}, 80).empty());
}

// A window of h rows shows h - 1 rows of the list and --More-- below them; a list longer than
// that is shown only after asking. Enter shows one row more, any other yes a page more.
struct PagingCase {
    std::size_t height;
    std::size_t rows;
    bool asks;
    std::size_t after_line;
    std::size_t after_page;
};

TEST(ListPaging, ShowsAPageAtATimeBelowTheLine)
{
    for (const PagingCase& c : {PagingCase{24, 23, false, 24, 46}, PagingCase{24, 24, true, 24, 46},
                                PagingCase{2, 1, false, 2, 2}, PagingCase{1, 2, true, 2, 2},
                                PagingCase{0, 1, false, 2, 2}}) {
        EXPECT_EQ(asks_before_listing(c.rows, c.height), c.asks) << c.height << " " << c.rows;
        const std::size_t at = rows_on_a_page(c.height);
        EXPECT_EQ(rows_shown_after_more(at, true, c.height), c.after_line) << c.height;
        EXPECT_EQ(rows_shown_after_more(at, false, c.height), c.after_page) << c.height;
    }
}

} // namespace
