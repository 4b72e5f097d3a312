// binconv: the run, from the three questions to the written out-file. The two runs are the
// programs' tops: the only places that report a failure and choose the exit status.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "out_header.h"
#include "platform.h"

// Refuses a name that cannot be the name typed: too long for an answer, or holding a 0 byte.
outcome<void> check_file_name(const std::string& name, std::string_view what);

// What was read of an in-file, and whether it was longer than in_file_limit, and cut there.
struct in_file_read {
    file_start start;
    bool cut;
};

// Reads the in-file into the image from in_file_offset on, at most in_file_limit + 1 bytes;
// refuses one shorter than the source header.
outcome<in_file_read> read_in_file(const std::string& name, working_image& image);

// The whole run on standard input and output; returns the exit status.
int run_binconv();

// binconv-batch's run: each file that its arguments (program_arguments) name converted into
// <stem>.out beside it, with the data name <stem>, and one line for each; a file that fails is
// reported and the next one follows. Returns 0 when every one was converted, 1 otherwise.
int run_binconv_batch(const outcome<std::vector<std::string>>& arguments);
