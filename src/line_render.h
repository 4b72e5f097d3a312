// binconv: drawing the answer line. The prompt and the line are laid out in the window's width
// as the terminal lays them out (a wide character that does not fit at a row's end goes to the
// next row, leaving that column empty), and the bytes that take the screen from what was drawn
// to what must be drawn are made from ECMA-48 controls alone: CR, relative cursor moves, erase
// in line and in display (and, for Ctrl-L, the cursor to the window's top left corner).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct screen_place {
    std::size_t row = 0;
    std::size_t column = 0;
    bool operator==(const screen_place&) const = default;
};

// One character on screen: its bytes as written, the columns it takes and where it starts.
struct screen_cell {
    std::string bytes;
    std::size_t width = 0;
    screen_place place;
    bool operator==(const screen_cell&) const = default;
};

// What is on the screen of the line: the cells of the rows shown (rows counted from the first
// row shown), where the cursor is, and which row of the whole line is shown first.
struct drawn_line {
    std::vector<screen_cell> cells;
    screen_place cursor;
    screen_place end;          // after the last cell
    std::size_t first_row = 0; // of the whole line, shown on the first row drawn
    std::size_t width = 0;     // of the window
};

// The prompt and the line laid out in a window of the width and height: each character of the
// line is shown as in messages (a control escaped), the cursor at the byte offset cursor. A
// line taller than the window shows the rows around the cursor, from the row first_row shown
// before where the cursor is still among them.
drawn_line lay_out(const std::string& prompt, const std::string& text, std::size_t cursor,
                   std::size_t width, std::size_t height, std::size_t first_row = 0);

// The bytes that take the screen from the line drawn before (nothing: an empty drawn_line with
// the cursor where the line starts) to the one laid out now.
std::string redraw(const drawn_line& before, const drawn_line& now);

// Ctrl-L: the bytes that clear the window and draw the line laid out now at its top.
std::string redraw_at_top(const drawn_line& now);

// The bytes that move the cursor from one place of the line to another.
std::string cursor_move(screen_place from, screen_place to);

// After the window changed width, a terminal that rewraps lines keeps the cursor at its place
// in the text: the bytes that go to where the line starts in the new width and clear it and
// everything below, so that it can be drawn again whole.
std::string clear_after_resize(const std::string& prompt, const std::string& text,
                               std::size_t cursor, std::size_t width, std::size_t height);
