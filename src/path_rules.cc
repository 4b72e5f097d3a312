#include "path_rules.h"

#include <algorithm>
#include <charconv>

namespace {

// The longest descriptor number taken: more digits than any process may have descriptors.
constexpr std::size_t longest_descriptor_number = 9;
// The user IDs of the "Uid:" line: real, effective, saved and file system.
constexpr std::size_t user_ids = 4;
constexpr std::string_view user_ids_line = "\nUid:";

} // namespace

void push_components(std::vector<std::string>& pending, std::string_view path)
{
    if (path.empty() || path.ends_with('/'))
        pending.emplace_back(".");
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        if (end > start)
            pending.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        end = slash;
    }
}

std::optional<int> descriptor_number(std::string_view part)
{
    if (part.empty() || part.size() > longest_descriptor_number ||
        (part[0] == '0' && part.size() > 1) ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int number = 0;
    std::from_chars(part.data(), part.data() + part.size(), number);
    return number;
}

std::string component_path(const std::string& folder, const std::string& part)
{
    return folder.empty() || folder.ends_with('/') ? folder + part : folder + "/" + part;
}

bool status_has_only_user(std::string_view status, unsigned long user)
{
    const std::size_t line = status.find(user_ids_line);
    if (line == std::string_view::npos)
        return false;
    const char* at = status.data() + line + user_ids_line.size();
    const char* end = status.data() + status.size();
    for (std::size_t i = 0; i < user_ids; ++i) {
        while (at < end && (*at == '\t' || *at == ' '))
            ++at;
        unsigned long id = 0;
        const auto [next, error] = std::from_chars(at, end, id);
        if (error != std::errc{} || id != user)
            return false;
        at = next;
    }
    return true;
}
