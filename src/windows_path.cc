/*
 * Works out Windows path rules from the string alone. drive_colon finds a drive letter's colon,
 * looking past a "\\?\" or "\\.\" prefix, and names_a_stream and folder_of build on it.
 * beyond_max_path adds the long-path prefix, and opened_path chooses between the typed name and
 * that full form.
 */
#include "windows_path.h"

namespace {

constexpr std::wstring_view local_prefix = L"\\\\?\\";
constexpr std::wstring_view device_prefix = L"\\\\.\\";
constexpr std::wstring_view share_prefix = L"\\\\";
constexpr std::wstring_view separators = L"\\/";

bool is_letter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool has_prefix(const std::wstring& path)
{
    return path.starts_with(local_prefix) || path.starts_with(device_prefix);
}

} // namespace

std::size_t drive_colon(const std::wstring& path)
{
    // With a prefix the colon must be at 5, after four prefix characters and the letter, otherwise
    // at 1. A share path has neither, so "\\server\share\c:" gives npos.
    const std::size_t at = has_prefix(path) ? local_prefix.size() + 1 : 1;
    return path.size() > at && path[at] == L':' && is_letter(path[at - 1]) ? at
                                                                           : std::wstring::npos;
}

bool names_a_stream(const std::wstring& path)
{
    const std::size_t drive = drive_colon(path);
    // The search starts past a drive's colon, so "C:x.out" names no stream. "d\C:x" does, because
    // its colon at 3 is not a drive's.
    const std::size_t from = drive == std::wstring::npos ? 0 : drive + 1;
    return path.find(L':', from) != std::wstring::npos;
}

std::wstring folder_of(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(separators);
    // With no separator, "C:x.out" still has a folder, "C:", kept with its colon; a bare name has
    // none.
    const std::size_t end = slash != std::wstring::npos ? slash : drive_colon(path);
    return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

std::wstring name_beside(const std::wstring& folder, const std::wstring& full)
{
    const std::size_t slash = full.find_last_of(separators);
    return folder + full.substr(slash == std::wstring::npos ? 0 : slash + 1);
}

std::wstring beyond_max_path(const std::wstring& full)
{
    // A path of 259 characters fits, with its ending 0, in 260 and is returned as it is.
    if (full.size() < max_path || has_prefix(full))
        return full;
    // Appended piece by piece: g++ 12's fortified build takes a sum of wide strings for an
    // overlong copy (a false warning), and the release builds stop on warnings.
    std::wstring path(local_prefix);
    if (full.starts_with(share_prefix)) {
        path += L"UNC\\";
        path.append(full, share_prefix.size());
    } else {
        path += full;
    }
    return path;
}

std::wstring opened_path(const std::wstring& typed, const std::wstring& full_long)
{
    return full_long.size() < max_path ? typed : full_long;
}
