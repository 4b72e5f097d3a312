#include "completion.h"

#include <algorithm>

#include "binconv.h"
#include "report.h"
#include "unicode_text.h"

std::vector<std::string> completion_candidates(std::string_view prefix,
                                               const std::vector<std::string>& names)
{
    std::vector<std::string> found;
    for (const std::string& name : names) {
        if (((name == "." || name == "..") && prefix != "..") || !name.starts_with(prefix) ||
            name.find_first_of(blanks) != std::string::npos || shown_name(name) != name ||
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
        const auto differ = std::mismatch(
            name.begin(), name.begin() + static_cast<std::ptrdiff_t>(std::min(length, name.size())),
            names.front().begin());
        length = static_cast<std::size_t>(differ.first - name.begin());
    }
    // Never half a character: back off continuation bytes.
    while (length > 0 && length < names.front().size() &&
           (static_cast<unsigned char>(names.front()[length]) & 0xC0U) == 0x80)
        --length;
    return names.front().substr(0, length);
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
    const std::size_t columns = std::max<std::size_t>(1, (width + gap) / (widest + gap));
    const std::size_t rows = (shown.size() + columns - 1) / columns;
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t i = row; i < shown.size(); i += rows) {
            text += shown[i];
            if (i + rows < shown.size())
                text.append(widest + gap - text_width(shown[i]), ' ');
        }
        text += "\r\n";
    }
    return text;
}
