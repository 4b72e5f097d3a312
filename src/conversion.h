// binconv: the conversion's rules as plain functions of bytes and names, shared by every front
// end: the command-line tool and the web page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "out_header.h"

// The bytes that end an answer, which is one word: no name can hold one of them.
inline constexpr std::string_view blanks = " \t\n\v\f\r";
// One answer with its terminating 0 byte: a file name may be at most 255 bytes.
inline constexpr std::size_t answer_capacity = 256;

// A message as the tool words it: "what 'name': reason", the name given by the caller.
struct message_parts {
    std::string what;
    std::string reason;
};

// An in-file judged by how many of its bytes were read, at most in_file_limit + 1: one more than
// is used, so that a longer in-file shows.
struct in_file_verdict {
    std::size_t in_count = 0; // the bytes used; 0 when the in-file cannot be converted
    bool cut = false;         // longer than in_file_limit: only its first bytes are used
};

in_file_verdict judge_in_file(std::size_t read);

// The failure for an in-file shorter than the source header, and the warning for one longer than
// in_file_limit.
message_parts short_in_file();
message_parts cut_in_file();

// Why a name cannot be a file name answer (longer than answer_capacity - 1 bytes, or holding a
// 0 byte), or nothing when it can.
std::string file_name_fault(std::string_view name);

// A file-name answer as Windows reads it, where no name can hold a double quote: one wrapped in
// them, as Explorer's "Copy as path" gives it, stands for the name within; one that opens a quote
// without closing it is a name with blanks, cut at its first blank, and is refused (fault).
struct unquoted_answer {
    std::string name{};
    std::string fault{};
};
unquoted_answer unquote_answer(std::string_view answer);

// The whole conversion of an image that holds `read` in-file bytes from in_file_offset on:
// returns the out-file's length, its bytes being the image's first ones, or 0 when the in-file is
// shorter than the source header.
std::size_t convert_in_file(working_image& image, std::size_t read, std::string_view data_name);
