#include "batch.h"

#include "shown_name.h"
#include "utf8.h"

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    return ascii_lower_case(a) == ascii_lower_case(b);
}

} // namespace

batch_target batch_target_of(std::string_view in_file, std::string_view separators)
{
    const std::size_t folder_end = in_file.find_last_of(separators);
    const std::size_t base_start = folder_end == std::string_view::npos ? 0 : folder_end + 1;
    const std::string_view base = in_file.substr(base_start);
    const std::size_t dot = base.rfind('.');
    const std::string_view stem = base.substr(0, dot);
    if (stem.empty())
        return {.fault = "its name has nothing before the extension to name the out-file by"};
    // An out-file named again would be converted into itself, its content lost to a copy of it
    // with one more out-header; on Windows "X.OUT" is the same file as "x.out".
    if (dot != std::string_view::npos && same_ignoring_case(base.substr(dot), out_extension))
        return {.fault =
                    "it is an out-file already, which would be replaced by its own conversion"};
    std::string out_file(in_file.substr(0, base_start));
    out_file += stem;
    out_file += out_extension;
    return {.out_file = out_file, .data_name = std::string(stem)};
}

std::string converted_line(std::string_view in_file, std::string_view out_file)
{
    return "converted '" + shown_name(in_file) + "' into '" + shown_name(out_file) + "'";
}
