#include "line_render.h"

#include <algorithm>

#include "shown_name.h"
#include "unicode_text.h"

namespace {

constexpr std::string_view csi = "\033[";
constexpr std::string_view erase_below = "\033[J";
constexpr std::string_view top_left = "\033[H";
constexpr std::string_view erase_window = "\033[2J";

// Every cell of the prompt and the line, where the terminal puts it, and where the cursor and
// the end are, counted from the prompt's row.
struct whole_layout {
    std::vector<screen_cell> cells;
    screen_place cursor;
    screen_place end;
};

// Places a cell after the one before: a cell that does not fit the rest of the row starts the
// next, and a full row leaves the place after it at the start of the next.
void place(whole_layout& layout, std::string bytes, std::size_t width, std::size_t columns)
{
    screen_place at = layout.end;
    if (at.column + width > columns && at.column > 0)
        at = {at.row + 1, 0};
    layout.cells.push_back({std::move(bytes), width, at});
    layout.end = {at.row, at.column + width};
    if (layout.end.column >= columns)
        layout.end = {at.row + 1, 0};
}

// A character as it is drawn: as itself, or escaped as messages show it, one cell a byte.
void place_character(whole_layout& layout, std::string_view character, std::size_t columns)
{
    const std::string shown = shown_name(character);
    if (shown == character) {
        place(layout, shown, static_cast<std::size_t>(cluster_width(character)), columns);
        return;
    }
    for (const char c : shown)
        place(layout, std::string(1, c), 1, columns);
}

whole_layout lay_out_whole(const std::string& prompt, const std::string& text, std::size_t cursor,
                           std::size_t columns)
{
    whole_layout layout;
    for (std::size_t at = 0; at < prompt.size();) {
        const std::size_t end = next_cluster(prompt, at);
        place_character(layout, std::string_view(prompt).substr(at, end - at), columns);
        at = end;
    }
    layout.cursor = layout.end;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = next_cluster(text, at);
        place_character(layout, std::string_view(text).substr(at, end - at), columns);
        at = end;
        if (at <= cursor)
            layout.cursor = layout.end;
    }
    return layout;
}

std::string repeated_move(std::size_t count, char direction)
{
    if (count == 0)
        return {};
    return std::string(csi) + (count == 1 ? "" : std::to_string(count)) + direction;
}

} // namespace

drawn_line lay_out(const std::string& prompt, const std::string& text, std::size_t cursor,
                   std::size_t width, std::size_t height, std::size_t first_row)
{
    const std::size_t columns = std::max<std::size_t>(width, 2);
    // One row is kept free below a line taller than the window, for the cursor after a full row.
    const std::size_t rows_shown = std::max<std::size_t>(height, 2) - 1;
    whole_layout whole = lay_out_whole(prompt, text, cursor, columns);
    drawn_line drawn;
    drawn.width = columns;
    std::size_t first = 0;
    if (whole.end.row >= rows_shown) {
        first = std::min(first_row, whole.cursor.row);
        if (whole.cursor.row >= first + rows_shown)
            first = whole.cursor.row - rows_shown + 1;
    }
    drawn.first_row = first;
    for (screen_cell& cell : whole.cells) {
        if (cell.place.row < first || cell.place.row >= first + rows_shown)
            continue;
        cell.place.row -= first;
        drawn.end = {cell.place.row, cell.place.column + cell.width};
        if (drawn.end.column >= columns)
            drawn.end = {cell.place.row + 1, 0};
        drawn.cells.push_back(std::move(cell));
    }
    drawn.cursor = {whole.cursor.row - first, whole.cursor.column};
    return drawn;
}

std::string cursor_move(screen_place from, screen_place to)
{
    std::string bytes;
    if (to.row < from.row)
        bytes += repeated_move(from.row - to.row, 'A');
    else
        bytes += repeated_move(to.row - from.row, 'B');
    if (to.column == 0 && from.column != 0)
        bytes += '\r';
    else if (to.column < from.column)
        bytes += repeated_move(from.column - to.column, 'D');
    else
        bytes += repeated_move(to.column - from.column, 'C');
    return bytes;
}

std::string redraw(const drawn_line& before, const drawn_line& now)
{
    // Rows shown from another row of the line: everything is drawn again from the first.
    std::size_t same = 0;
    if (before.first_row == now.first_row) {
        const auto differ = std::mismatch(before.cells.begin(), before.cells.end(),
                                          now.cells.begin(), now.cells.end());
        same = static_cast<std::size_t>(differ.first - before.cells.begin());
    }
    if (same == now.cells.size() && same == before.cells.size())
        return cursor_move(before.cursor, now.cursor);
    // Drawing starts right after the last cell that stays: at the start of the next row after a
    // full one. A column that a wide character left empty is drawn from, so that it is cleared.
    screen_place start;
    if (same > 0) {
        const screen_cell& last = now.cells[same - 1];
        start = {last.place.row, last.place.column + last.width};
        if (start.column >= now.width)
            start = {start.row + 1, 0};
    }
    std::string bytes = cursor_move(before.cursor, start);
    if (same < before.cells.size() || before.first_row != now.first_row)
        bytes += erase_below;
    screen_place written = start;
    if (same < now.cells.size()) {
        for (std::size_t i = same; i < now.cells.size(); ++i)
            bytes += now.cells[i].bytes;
        written = now.end;
        // A full last row leaves the terminal waiting to wrap: a blank written and taken back
        // puts the cursor on the next row, where the line ends.
        if (now.end.column == 0)
            bytes += " \r\033[K";
    }
    bytes += cursor_move(written, now.cursor);
    return bytes;
}

std::string redraw_at_top(const drawn_line& now)
{
    return std::string(top_left) + std::string(erase_window) + redraw({}, now);
}

std::string clear_after_resize(const std::string& prompt, const std::string& text,
                               std::size_t cursor, std::size_t width, std::size_t height)
{
    const drawn_line now = lay_out(prompt, text, cursor, width, height);
    std::string bytes(1, '\r');
    bytes += repeated_move(now.cursor.row, 'A');
    // The clearing starts one column in, and the rest of the first row is cleared after: a
    // clear from the window's top left corner is one of the whole window, which some terminals
    // (tmux) first copy into their scrollback, where a copy of the line would be left.
    bytes += "\033[C\033[J\r\033[K";
    return bytes;
}
