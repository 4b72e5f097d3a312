// binconv: telling the user what failed, on standard error.
#pragma once

#include <string>
#include <string_view>

#include "failure.h"

// The system's text for an errno value.
std::string errno_text(int error);

// Hands "program: what 'name': reason" (message_text) to the platform's message line
// (write_message_line). Only the programs' tops report a failure, and choose the exit status.
void report(std::string_view program, const failure& fault);

// The programs as messages name them at their start.
inline constexpr char binconv_program[] = "binconv";
inline constexpr char batch_program[] = "binconv-batch";

// The way out when memory cannot be had: one line, made without allocating, and exit status 1.
[[noreturn]] void exit_for_memory(const char* program);

// exit_for_memory for a new handler, which takes no arguments: set_new_handler(die_for_memory<
// binconv_program>).
template <const char* program> [[noreturn]] void die_for_memory()
{
    exit_for_memory(program);
}
