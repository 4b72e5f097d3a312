/*
 * Filters a folder's names into what Tab may offer, reduces them to their shared start, and lays
 * them out in downward-read columns that are then split into rows and paged. completion_candidates
 * feeds the other three: its sorted result is what common_start and candidate_columns expect, and
 * candidate_rows depends on candidate_columns ending every line in "\r\n". The paging functions
 * work only on row counts and window heights.
 */
#include "completion.h"

#include <algorithm>

#include "conversion.h"
#include "shown_name.h"
#include "unicode_text.h"
#include "utf8.h"

std::vector<std::string> completion_candidates(std::string_view prefix,
                                               const std::vector<std::string>& names)
{
    std::vector<std::string> found;
    for (const std::string& name : names) {
        // ".." survives only when the prefix is exactly "..", and it then also passes the
        // hidden-name test because both it and the prefix start with '.'.
        if (((name == "." || name == "..") && prefix != "..") || !name.starts_with(prefix) ||
            name.find_first_of(blanks) != std::string::npos || first_shown_otherwise(name) ||
            (name.starts_with('.') && !prefix.starts_with('.')))
            continue;
        found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string common_start(const std::vector<std::string>& names)
{
    if (names.empty())
        return {};
    std::size_t length = names.front().size();
    for (const std::string& name : names) {
        // Each name can only shorten the shared byte length, so after the loop it is the shortest
        // agreement with the front name.
        const auto differ = std::mismatch(
            name.begin(), name.begin() + static_cast<std::ptrdiff_t>(std::min(length, name.size())),
            names.front().begin());
        length = static_cast<std::size_t>(differ.first - name.begin());
    }
    // Never half a character.
    return std::string(cut_at_character(names.front(), length));
}

std::string candidate_columns(const std::vector<std::string>& names, std::size_t width)
{
    constexpr std::size_t gap = 2;
    std::vector<std::string> shown;
    std::size_t widest = 0;
    for (const std::string& name : names) {
        shown.push_back(shown_name(name));
        widest = std::max(widest, text_width(shown.back()));
    }
    // The gap is added to the width because the last column needs none: width 60 and widest 24
    // give 62 / 26 = 2 columns, and 5 names then take 3 rows.
    const std::size_t columns = std::max<std::size_t>(1, (width + gap) / (widest + gap));
    const std::size_t rows = (shown.size() + columns - 1) / columns;
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        // Name i sits in row i % rows, so names run down each column before moving to the next.
        for (std::size_t i = row; i < shown.size(); i += rows) {
            text += shown[i];
            // Only names with another column to their right are padded, so no line carries
            // trailing blanks.
            if (i + rows < shown.size())
                text.append(widest + gap - text_width(shown[i]), ' ');
        }
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> candidate_rows(const std::vector<std::string>& names, std::size_t width)
{
    const std::string columns = candidate_columns(names, width);
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < columns.size();) {
        // This relies on every line of candidate_columns ending in "\r\n"; no names give no text
        // and no rows.
        const std::size_t end = columns.find("\r\n", at) + 2;
        rows.push_back(columns.substr(at, end - at));
        at = end;
    }
    return rows;
}

std::size_t rows_on_a_page(std::size_t height)
{
    // Heights 0 and 1 count as 2, so a page always shows at least one row.
    return std::max<std::size_t>(height, 2) - 1;
}

bool asks_before_listing(std::size_t rows, std::size_t height)
{
    return rows > rows_on_a_page(height);
}

std::size_t rows_shown_after_more(std::size_t at, bool one_line, std::size_t height)
{
    return at + (one_line ? 1 : rows_on_a_page(height));
}
