// binconv: the run, from the three questions to the written out-file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "binconv.h"
#include "platform.h"

// Refuses a name that cannot be the name typed: too long for an answer, or holding a 0 byte.
outcome<void> check_file_name(const std::string& name, std::string_view what);

// Reads the in-file into the image from in_file_offset on, at most in_file_limit + 1 bytes;
// refuses one shorter than the source header, warns of one longer than in_file_limit. Returns how
// many bytes it read, and the in-file's permission bits. The warning names the program.
outcome<file_start> read_in_file(std::string_view program, const std::string& name,
                                 working_image& image);

// The whole run on standard input and output; returns the exit status.
int run_binconv();

// binconv-batch's run: each named file converted into <stem>.out beside it, with the data name
// <stem>, and one line for each; returns 0 when every one was converted, 1 otherwise.
int run_binconv_batch(const std::vector<std::string>& names);
