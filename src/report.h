// binconv: telling the user what failed, and how names are shown safely in what is told.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "failure.h"

// A name as it may safely reach a terminal and still read as typed: each byte of a control
// character (C0, DEL, C1), of a bidirectional control (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069), of a line or paragraph separator (U+2028, U+2029) or of what is not valid
// UTF-8 is shown as \xHH; everything else as it was typed. Every name that the tool shows passes
// through it.
std::string shown_name(std::string_view name);

// Whether the bytes are UTF-8 throughout: no stray or missing continuation byte, no overlong form,
// no surrogate, nothing past U+10FFFF.
bool is_valid_utf8(std::string_view text);

// UTF-8 text without the start of a character that it was cut inside, as an answer cut to its
// buffer ends; any other text as it is.
std::string_view without_cut_character(std::string_view text);

// The code points of text that is UTF-8 throughout, or nothing when it is not.
std::optional<std::u32string> utf8_code_points(std::string_view text);

// The system's text for an errno value.
std::string errno_text(int error);

// "what 'name': reason", the name shown by shown_name; the name and its quotes are left out when
// it is empty.
std::string message_text(std::string_view what, std::string_view name, std::string_view reason);

// Hands "program: what 'name': reason" (message_text) to the platform's message line
// (write_message_line). Only the programs' tops report a failure, and choose the exit status.
void report(std::string_view program, const failure& fault);

// The programs as messages name them at their start.
inline constexpr std::string_view binconv_program = "binconv";
inline constexpr std::string_view batch_program = "binconv-batch";

// The way out when memory cannot be had: one line, made without allocating, and exit status 1.
// A program's new handler calls it with the program's name.
[[noreturn]] void exit_for_memory(std::string_view program);
