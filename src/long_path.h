// binconv: Windows paths longer than MAX_PATH, in the form in which the system opens them.
// A plain function of the path, so that it is tested on any system.
#pragma once

#include <cstddef>
#include <string>

// The longest path that Windows' calls take without a prefix, its 0 included (MAX_PATH).
inline constexpr std::size_t max_path = 260;

// A full path (from GetFullPathNameW) as the system opens it at any length: as it is while it
// fits in max_path, else with the prefix that lifts that limit, "\\?\" ("\\?\UNC\" for a share's
// "\\server\share\..."). A path that has a prefix already is left as it is.
std::wstring beyond_max_path(const std::wstring& full);
