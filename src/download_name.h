// binconv's web page: which out-file names a browser saves exactly as typed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest name, in bytes, that a browser saves a download under: chromium writes the download
// under the name and ".crdownload" first, and cancels it when that would pass the 255 bytes that a
// file name may have.
inline constexpr std::size_t longest_download_name = 244;

// Why a browser would save a download under another name than this one, or nothing when it saves
// it as typed. Blanks, folder separators and the limits on length are judged before.
std::string download_name_fault(std::string_view name);

// Why the page cannot show this name as typed (messages show some characters as \xHH), or
// nothing when it can. The name is valid UTF-8.
std::string shown_name_fault(std::string_view name);
