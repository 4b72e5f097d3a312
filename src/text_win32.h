// binconv: text on Windows: where the tool's UTF-8 meets the system's UTF-16 and code pages, and
// the system's own text for an error. Every conversion between them is made here.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "failure.h"

// UTF-16 text as UTF-8.
std::string utf8_of(std::wstring_view text);

// Text in the code page as UTF-16. With MB_ERR_INVALID_CHARS in flags, bytes that are no text in
// that code page fail, the reason being the system's (what and name left for the caller).
outcome<std::wstring> wide_of(std::string_view text, UINT code_page, DWORD flags);

// The system's own text for an error, on one line, without its closing period.
std::string system_text(DWORD error);

// The code page of piped answers that are not UTF-8, as cmd's echo and most Windows programs write
// them: the console's output code page when the tool has a console, the ANSI code page otherwise.
UINT piped_code_page();

// A name as the system takes it: as UTF-8 when it is (answers typed at a console are), else in
// the code page of piped answers. Fails, as `what` the name, when it is no text there either.
outcome<std::wstring> wide_name(const std::string& name, std::string_view what);
