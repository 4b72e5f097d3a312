// binconv: telling the user what failed, on standard error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// Where message lines go: by default as bytes to standard error. A platform whose console shows
// text its own way gives the lines there itself (Windows' console, as Unicode).
using message_writer = void (*)(std::string_view line);
void write_messages_with(message_writer writer);

// The program that messages name at their start: "binconv" unless a front end of its own says.
// It must outlive every message: a string literal.
void name_messages_after(const char* program);

// Prints the program's name, ": " and the message text on standard error.
void report(std::string_view what, std::string_view name, std::string_view reason);

// What die throws, once it has reported the failure, while a front end that goes on with its next
// file has asked it to (see go_on_after_failures).
struct file_failed {};

// Has die throw file_failed rather than exit, so that a failure ends one file's conversion and
// not the run; false restores the exit.
void go_on_after_failures(bool go_on);

// The one way out on a failure: reports it and exits with status 1 (or throws file_failed, above).
[[noreturn]] void die(std::string_view what, std::string_view name, std::string_view reason);

// The way out when memory cannot be had: one line, made without allocating, and exit status 1.
[[noreturn]] void die_for_memory();
