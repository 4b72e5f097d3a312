// binconv: the rules of Windows paths that need no call to the system: where a drive's colon
// stands, whether a name reaches into a stream of a file, a path's folder part, and the form in
// which a long path is opened. Plain functions of the path, so that they are tested on any system.
#pragma once

#include <cstddef>
#include <string>

// The longest path that Windows' calls take without a prefix, its 0 included (MAX_PATH).
inline constexpr std::size_t max_path = 260;

// Where a drive's colon stands in a path, if it has one: "C:", "\\?\C:" or "\\.\C:";
// std::wstring::npos otherwise.
std::size_t drive_colon(const std::wstring& path);

// Whether the path names a stream of a file ("x.bin:stream"): any colon but a drive's. The
// out-file would be written into another file, or, cut at that colon, its temporary file would.
bool names_a_stream(const std::wstring& path);

// The folder part of a path, as it was written: up to its last '\' or '/', or past a drive's
// colon; empty for a name alone.
std::wstring folder_of(const std::wstring& path);

// A file beside the out-file as a message names it: the out-file's folder as it was written, then
// the file's own name, the last part of its full path.
std::wstring name_beside(const std::wstring& folder, const std::wstring& full);

// A full path (from GetFullPathNameW) as the system opens it at any length: as it is while it
// fits in max_path, else with the prefix that lifts that limit, "\\?\" ("\\?\UNC\" for a share's
// "\\server\share\..."). A path that has a prefix already is left as it is.
std::wstring beyond_max_path(const std::wstring& full);

// The path by which a name is opened: as it was typed, unless its full form (from
// beyond_max_path; empty when the system could not give it) passes max_path.
std::wstring opened_path(const std::wstring& typed, const std::wstring& full_long);
