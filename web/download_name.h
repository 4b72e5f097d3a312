// binconv's web page: which out-file names a browser saves exactly as typed.
#pragma once

#include <string>
#include <string_view>

// Why a browser would save a download under another name than this one, or nothing when it saves
// it as typed. Blanks, folder separators and the tool's own limits are judged before.
std::string download_name_fault(std::string_view name);
