#include "line_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unicode_text.h"
#include "case_label_test_support.h"

namespace {

using ::PrintTo;

// A terminal as far as the editor drives it: characters written with auto-wrap (a wide one that
// does not fit the row goes to the next), scrolling at the bottom, CR, and CSI A B C D J K.
struct screen {
    std::size_t width;
    std::size_t height;
    std::vector<std::vector<std::string>> cells; // "" for a column a wide character covers
    std::size_t row = 0;
    std::size_t column = 0;
    bool wrap_pending = false;

    screen(std::size_t w, std::size_t h)
        : width(w), height(h), cells(h, std::vector<std::string>(w, " "))
    {
    }

    void next_row()
    {
        if (row + 1 < height) {
            ++row;
            return;
        }
        cells.erase(cells.begin());
        cells.emplace_back(width, " ");
    }

    void put(const std::string& character, std::size_t w)
    {
        if (w == 0) {
            return; // joins the character before it
        }
        if (wrap_pending || column + w > width) {
            if (column + w > width && !wrap_pending)
                cells[row][column] = " ";
            next_row();
            column = 0;
            wrap_pending = false;
        }
        cells[row][column] = character;
        if (w == 2)
            cells[row][column + 1] = "";
        column += w;
        if (column == width) {
            column = width - 1;
            wrap_pending = true;
        }
    }

    void control(char final_byte, std::size_t n)
    {
        wrap_pending = false;
        switch (final_byte) {
        case 'A':
            row -= std::min(row, n);
            break;
        case 'B':
            row = std::min(height - 1, row + n);
            break;
        case 'C':
            column = std::min(width - 1, column + n);
            break;
        case 'D':
            column -= std::min(column, n);
            break;
        case 'K':
            for (std::size_t c = column; c < width; ++c)
                cells[row][c] = " ";
            break;
        case 'H':
            row = 0;
            column = 0;
            break;
        case 'J':
            if (n == 2) {
                for (auto& r : cells)
                    r.assign(width, " ");
                break;
            }
            control('K', 0);
            for (std::size_t r = row + 1; r < height; ++r)
                cells[r].assign(width, " ");
            break;
        default:
            ADD_FAILURE() << "unexpected control " << final_byte;
        }
    }

    void write(const std::string& bytes)
    {
        for (std::size_t at = 0; at < bytes.size();) {
            if (bytes[at] == '\r') {
                column = 0;
                wrap_pending = false;
                ++at;
            } else if (bytes[at] == '\033') {
                std::size_t end = at + 2;
                while (bytes[end] >= '0' && bytes[end] <= '9')
                    ++end;
                const std::string digits = bytes.substr(at + 2, end - at - 2);
                control(bytes[end], digits.empty() ? 1 : std::stoul(digits));
                at = end + 1;
            } else {
                const std::size_t end = next_cluster(bytes, at);
                const std::string character = bytes.substr(at, end - at);
                put(character, static_cast<std::size_t>(cluster_width(character)));
                at = end;
            }
        }
    }

    [[nodiscard]] std::vector<std::string> rows() const
    {
        std::vector<std::string> shown;
        for (const auto& r : cells) {
            std::string text;
            for (const std::string& c : r)
                text += c;
            shown.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
        }
        while (!shown.empty() && shown.back().empty())
            shown.pop_back();
        return shown;
    }
};

struct state {
    std::string text;
    std::size_t cursor;
    std::vector<std::string> rows; // the screen after it is drawn
    std::size_t row;
    std::size_t column;
};

struct RenderCase {
    std::string label;
    std::size_t width;
    std::size_t height;
    std::vector<state> states;
};

class Render : public testing::TestWithParam<RenderCase> {};

// Each state of the line drawn over the one before: the screen shows exactly its rows, with the
// cursor in its place.
TEST_P(Render, TakesTheScreenFromOneLineToTheNext)
{
    const RenderCase& c = GetParam();
    screen terminal(c.width, c.height);
    drawn_line drawn;
    for (const state& s : c.states) {
        const drawn_line now = lay_out("P>", s.text, s.cursor, c.width, c.height, drawn.first_row);
        terminal.write(redraw(drawn, now));
        drawn = now;
        EXPECT_EQ(terminal.rows(), s.rows) << s.text;
        EXPECT_EQ(terminal.row, s.row) << s.text;
        EXPECT_EQ(terminal.column, s.column) << s.text;
    }
}

using rows = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Lines, Render,
    testing::Values(
        RenderCase{"TypingAndDeletingAcrossRows",
                   6,
                   5,
                   {{"", 0, rows{"P>"}, 0, 2},
                    {"abcd", 4, rows{"P>abcd"}, 1, 0},
                    {"abcdefgh", 8, rows{"P>abcd", "efgh"}, 1, 4},
                    {"abefgh", 2, rows{"P>abef", "gh"}, 0, 4},
                    {"ab", 2, rows{"P>ab"}, 0, 4}}},
        // A wide character that does not fit a row's last column starts the next row, and is
        // counted there: the column it leaves is empty and a later narrow character is drawn
        // in it.
        RenderCase{"WideCharactersAtARowsEnd",
                   5,
                   5,
                   {{"ab\u6587", 5, rows{"P>ab", "\u6587"}, 1, 2},
                    {"abc\u6587", 6, rows{"P>abc", "\u6587"}, 1, 2},
                    {"ab\u6587", 2, rows{"P>ab", "\u6587"}, 0, 4},
                    {"abx", 3, rows{"P>abx"}, 1, 0}}},
        RenderCase{
            "MarksAndJoinersStayWithTheirBase",
            12,
            3,
            {{"cafe\u0301.bin", 3, rows{"P>cafe\u0301.bin"}, 0, 5},
             {"cafXe\u0301.bin", 4, rows{"P>cafXe\u0301.bin"}, 0, 6},
             {"a\U0001F468\u200D\U0001F469b", 12, rows{"P>a\U0001F468\u200D\U0001F469b"}, 0, 5}}},
        // Taller than the window: the rows around the cursor, the cursor always among them.
        RenderCase{"TallerThanTheWindow",
                   4,
                   3,
                   {{"abcdefghi", 9, rows{"cdef", "ghi"}, 1, 3},
                    {"abcdefghi", 0, rows{"P>ab", "cdef"}, 0, 2},
                    {"Xabcdefghi", 1, rows{"P>Xa", "bcde"}, 0, 3}}},
        RenderCase{
            "ControlsShownEscaped", 20, 3, {{"a\u202Eb", 5, rows{"P>a\\xE2\\x80\\xAEb"}, 0, 16}}}),
    case_label);

TEST(Redraw, TypingAtTheEndWritesOnlyWhatWasTyped)
{
    const drawn_line before = lay_out("P>", "in", 2, 80, 24);
    const drawn_line now = lay_out("P>", "in.", 3, 80, 24);
    EXPECT_EQ(redraw(before, now), ".");
    EXPECT_EQ(redraw({}, lay_out("Prompt:", "", 0, 80, 24)), "Prompt:");
}

// Ctrl-L: whatever the window held, the line alone is left, from its first row.
TEST(RedrawAtTop, ClearsTheWindowAndDrawsTheLineAtItsTop)
{
    screen terminal(10, 4);
    terminal.write("old\033[2B\r");
    const drawn_line now = lay_out("P>", "abcdefghij", 3, 10, 4);
    terminal.write(redraw({}, now));
    ASSERT_EQ(terminal.rows(), (std::vector<std::string>{"old", "", "P>abcdefgh", "ij"}));
    terminal.write(redraw_at_top(now));
    EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"P>abcdefgh", "ij"}));
    EXPECT_EQ(terminal.row, 0U);
    EXPECT_EQ(terminal.column, 5U);
}

TEST(ClearAfterResize, GoesToWhereTheRewrappedLineStarts)
{
    // 30 characters of prompt and line, the cursor at the end: in 10 columns the line starts
    // 3 rows up.
    EXPECT_EQ(clear_after_resize("P>", std::string(28, 'a'), 28, 10, 24),
              "\r\033[3A\033[C\033[J\r\033[K");
    EXPECT_EQ(clear_after_resize("P>", "ab", 2, 10, 24), "\r\033[C\033[J\r\033[K");
}

} // namespace
