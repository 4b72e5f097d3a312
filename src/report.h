// binconv: telling the user what failed, on standard error.
#pragma once

#include <string>
#include <string_view>

// A name as it may safely reach a terminal: control bytes (0x00 to 0x1F and 0x7F) are shown as
// \xHH, every other byte as it was typed.
std::string shown_name(std::string_view name);

// The system's text for an errno value.
std::string errno_text(int error);

// Prints "binconv: what 'name': reason" on standard error; the name and its quotes are left out
// when it is empty.
void report(std::string_view what, std::string_view name, std::string_view reason);

// The one way out on a failure: reports it and exits with status 1.
[[noreturn]] void die(std::string_view what, std::string_view name, std::string_view reason);
