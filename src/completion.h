// binconv: what Tab offers at a terminal, as plain functions of names, so that no file name ever
// reaches the screen or the answer line unchecked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The names in a folder that can complete the typed prefix, sorted: those that start with it and
// can be answers, which rules out names holding a blank and names that are not valid UTF-8 (they
// could not be typed into the line), and names holding a character that messages show escaped (a
// control or a bidirectional control), which would act on the line once put in it. "." and ".."
// are left out, except ".." once it is typed whole, and so are hidden names unless the prefix
// starts with '.', as shells do.
std::vector<std::string> completion_candidates(std::string_view prefix,
                                               const std::vector<std::string>& names);

// The longest start that all the names share, cut at a character boundary.
std::string common_start(const std::vector<std::string>& names);

// The names as a shell lists them, in columns read downwards to fit the width in the columns the
// terminal gives them, each shown as in messages, so that none can act on the terminal; each
// line ends in "\r\n".
std::string candidate_columns(const std::vector<std::string>& names, std::size_t width);

// The same columns, one row each, each ending in "\r\n".
std::vector<std::string> candidate_rows(const std::vector<std::string>& names, std::size_t width);

// How many rows of the list a window of that height shows at once: all but the line for the
// --More-- below them.
std::size_t rows_on_a_page(std::size_t height);

// Whether the list is long enough to ask first whether to show it: more rows than a page holds.
bool asks_before_listing(std::size_t rows, std::size_t height);

// The row before which the list stops again once --More-- at row `at` is answered: one row more
// (Enter), or a page more.
std::size_t rows_shown_after_more(std::size_t at, bool one_line, std::size_t height);
