// binconv: what the Windows files share of platform_win32.cc: paths in full, as the system has
// them, and why a name could not be opened.
#pragma once

#include <windows.h>

#include <string>

// A path in full (from GetFullPathNameW), or the system's error when it cannot be had.
struct full_path {
    std::wstring path{};
    DWORD error = 0;
};

// The path in full; with long, prefixed where it would pass MAX_PATH (beyond_max_path): the names
// that the tool makes beside an out-file are longer than the out-file's own, and must work
// wherever it does.
full_path full_path_of(const std::wstring& path, bool long_form);

// The path as a name is opened: as typed, unless its full form would pass MAX_PATH.
std::wstring openable(const std::wstring& path);

// Why a name cannot be opened as a file, the open having failed with the error. Windows answers a
// folder with "Access denied", which would send the user looking at permissions: a folder is said
// to be one.
std::string open_failure_text(const std::wstring& path, DWORD error);

// Every other program may read, write and remove a file while the tool has it open.
inline constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
