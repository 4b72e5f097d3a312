/*
 * Passes a path through below max_path or already prefixed; a share's leading backslashes become
 * \\?\UNC\.
 */
#include "long_path.h"

std::wstring beyond_max_path(const std::wstring& full)
{
    if (full.size() < max_path || full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\"))
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}
