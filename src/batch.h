// binconv-batch: what a file named to the batch converter becomes, as a plain function of its
// name.
#pragma once

#include <string>
#include <string_view>

// The extension of every out-file that the batch converter writes.
inline constexpr std::string_view out_extension = ".out";

// A named file's conversion: the out-file beside it and the data name, both from its stem (its
// name without folder and extension), or why it cannot be converted.
struct batch_target {
    std::string out_file{};
    std::string data_name{};
    std::string fault{}; // empty when the file can be converted
};

// The target of the file of that name; separators are the bytes that end a folder part of a name
// on the system ("/", or "\\/:" on Windows, where "C:" ends a drive).
batch_target batch_target_of(std::string_view in_file, std::string_view separators);

// The line that tells of a converted file: "converted 'in' into 'out'", each name shown safely.
std::string converted_line(std::string_view in_file, std::string_view out_file);
