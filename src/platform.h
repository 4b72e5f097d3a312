// binconv: what each platform does its own way: the process's set-up, the standard streams and
// the files. On Linux, platform_linux.cc implements it with path_walk_linux.cc (finding and
// opening a name) and replace_linux.cc (writing the out-file); on Windows, platform_win32.cc with
// console_win32.cc and replace_win32.cc. The rest of the tool is the same everywhere. A step that
// can fail returns its failure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

// The system's reason for a failed read or write on a standard stream, whose errno is error.
std::string stream_error_text(int error);

// Sets the process up for a run, before the first prompt.
outcome<void> prepare_process();

// Whether piped answers may start with a byte-order mark, as editors on Windows write them: on
// Windows when standard input is no console; never elsewhere.
bool answers_may_start_with_a_mark();

// After a success: where the out-file was written, with its full path, when nobody may know it,
// on Windows when started from Explorer (in the program's own folder, unless told otherwise);
// nothing elsewhere.
outcome<void> tell_where_written(const std::string& out_file_name);

// The program's arguments as UTF-8 (or the bytes the system gave), each whole, without the
// program's own name.
outcome<std::vector<std::string>> program_arguments(int argc, char** argv);

// An answer as messages show it: on Windows, piped in a code page, as the characters it stands
// for there; elsewhere the answer itself.
std::string answer_text(const std::string& answer);

// The file name that an answer, checked by check_file_name, stands for: on Windows without the
// double quotes of a copied path, and as UTF-8 when it was piped in a code page, so that messages
// show it as the file was opened; elsewhere the answer itself. Fails when the answer cannot be a
// name.
outcome<std::string> name_of_answer(const std::string& answer, std::string_view what);

// The bytes that end a folder part of a name on this system.
std::string_view path_separators();

// Writes the line and a line end on standard output, its characters as themselves on a console.
outcome<void> write_line(std::string_view line);

// Writes one message line (already formatted, ending in "\n") where the platform shows messages:
// standard error's bytes on POSIX; on Windows the console as Unicode when stderr is a console.
void write_message_line(std::string_view line);

// What was read of an in-file: how many bytes, and the permission bits (0666 where the system has
// none) that a new out-file takes from it at most, as a copy takes its source's.
struct file_start {
    std::size_t count;
    unsigned permissions;
};

// Reads the named file from its start until size bytes are in or it ends.
outcome<file_start> read_file_start(const std::string& name, unsigned char* buffer,
                                    std::size_t size);

// Writes the bytes as the named out-file. An existing regular file is replaced whole, only once
// the new content is safely written, or left as it was; anything else the name opens (a device,
// a pipe, a terminal) is written directly. A new file gets at most the given permission bits,
// where the system has them.
struct out_file_written {
    // What the run tells beside its success, which is no failure: on Windows, the out-file's old
    // content left under another name while another program holds it.
    std::optional<failure> warning{};
};
outcome<out_file_written> write_out_file(const std::string& name, const unsigned char* data,
                                         std::size_t length, unsigned permissions);
