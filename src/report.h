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
inline constexpr std::string_view binconv_program = "binconv";
inline constexpr std::string_view batch_program = "binconv-batch";

// The way out when memory cannot be had: one line, made without allocating, and exit status 1.
// A program's new handler calls it with the program's name.
[[noreturn]] void exit_for_memory(std::string_view program);
