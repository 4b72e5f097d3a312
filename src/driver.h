// binconv: the run, from the three questions to the written out-file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "binconv.h"

// Prints "binconv: what 'name': reason" on standard error; the name and its quotes are left out
// when it is empty.
void report(std::string_view what, std::string_view name, std::string_view reason);

// The one way out on a failure: reports it and exits with status 1.
[[noreturn]] void die(std::string_view what, std::string_view name, std::string_view reason);

// Writes the prompt, reads one word and writes "\n". Returns nothing when the input ends before a
// word. A word is always read to its end, but at most answer_capacity bytes of it are kept: one
// more than the longest answer, so that a word that does not fit shows.
std::optional<std::string> ask_word(std::FILE* in, std::FILE* out, std::string_view prompt);

// Refuses a name that cannot be the name typed: too long for an answer, or holding a 0 byte.
void check_file_name(const std::string& name, std::string_view what);

// Reads the in-file into the image from in_file_offset on; returns how many bytes it read.
std::size_t read_in_file(const std::string& name, working_image& image);

// Writes the first length bytes of the image as the out-file, replacing an existing one only
// once the new content is wholly written.
void write_out_file(const std::string& name, const working_image& image, std::size_t length);

// The whole run on standard input and output; returns the exit status.
int run_binconv();
