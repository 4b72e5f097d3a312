// No line editor: the system's own console edits the line before the tool reads it.
#include "line_editor.h"

bool start_line_editor()
{
    return false;
}

std::optional<std::string> edit_line(std::string_view /*prompt*/, bool /*complete_names*/)
{
    return std::nullopt;
}
