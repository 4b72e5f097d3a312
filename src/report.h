// binconv: telling the user what failed, on standard error.
#pragma once

#include <string>
#include <string_view>

// The system's text for an errno value.
std::string errno_text(int error);

// Where message lines go: by default as bytes to standard error. A platform whose console shows
// text its own way gives the lines there itself (Windows' console, as Unicode).
using message_writer = void (*)(std::string_view line);
void write_messages_with(message_writer writer);

// The program that messages name at their start: "binconv" unless a front end of its own says.
// It must outlive every message: a string literal.
void name_messages_after(const char* program);

// Prints the program's name, ": " and the message text (message_text) on standard error.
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
