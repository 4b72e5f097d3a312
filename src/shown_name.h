// binconv: a name as the tool shows it, in messages, in lists and on the page: what may act on a
// terminal or turn a line around is shown as \xHH, everything else as it was typed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A name as it may safely reach a terminal and still read as typed: each byte of a control
// character (C0, DEL, C1), of a bidirectional control (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069), of a line or paragraph separator (U+2028, U+2029) or of what is not valid
// UTF-8 is shown as \xHH; everything else as it was typed. Every name that the tool shows passes
// through it.
std::string shown_name(std::string_view name);

// Where the first byte that shown_name shows otherwise than typed is, or nothing when the whole
// name is shown as typed.
std::optional<std::size_t> first_shown_otherwise(std::string_view name);

// A name of which only the start was kept, as the page tells it: that start, then an ellipsis
// when the name had more.
std::string told_start(std::string_view start, bool cut);

// A message as the tool words it, "what 'name': reason", the name shown by shown_name; the name and
// its quotes are left out when it is empty.
std::string message_text(std::string_view what, std::string_view name, std::string_view reason);
