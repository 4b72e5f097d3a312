// binconv: checking a file against the out-file layout, field by field: whether it is an out-file
// as the tool writes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One field of the out-header: where it is, what the file holds there (names shown as in
// messages), and what it should hold, which is empty when the field is as it should be.
struct field_check {
    std::string field;
    std::string found;
    std::string should_be;
};

struct out_file_check {
    std::vector<field_check> fields; // none when the file is shorter than the out-header
    bool well_formed = false;
    std::string summary; // "a well-formed out-file", or why it is not one
};

// Checks a file from its first bytes (out_header_size of them, or all of a shorter file) and its
// real size.
out_file_check check_out_file(std::span<const unsigned char> start, std::uint64_t size);

// Bytes as two hex digits each, separated by spaces: "01 0D".
std::string hex_bytes(std::span<const unsigned char> bytes);
