// binconv: what each platform does its own way: the process's set-up and the files. One source
// per platform implements it (platform_posix.cc, platform_win32.cc); the rest of the tool is the
// same everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The system's reason for a failed read or write on a standard stream, whose errno is error.
std::string stream_error_text(int error);

// Sets the process up for a run, before the first prompt.
void prepare_process();

// After a success: where the out-file was written, with its full path, when nobody may know it,
// on Windows when started from Explorer (in the program's own folder, unless told otherwise);
// nothing elsewhere. Reports the failure and exits when it cannot be said.
void tell_where_written(const std::string& out_file_name);

// The program's arguments as UTF-8 (or the bytes the system gave), each whole, without the
// program's own name.
std::vector<std::string> program_arguments(int argc, char** argv);

// An answer as messages show it: on Windows, piped in a code page, as the characters it stands
// for there; elsewhere the answer itself.
std::string answer_text(const std::string& answer);

// The file name that an answer, checked by check_file_name, stands for: on Windows without the
// double quotes of a copied path, and as UTF-8 when it was piped in a code page, so that messages
// show it as the file was opened; elsewhere the answer itself. Reports the failure and exits when
// the answer cannot be a name.
std::string name_of_answer(const std::string& answer, std::string_view what);

// The bytes that end a folder part of a name on this system.
std::string_view path_separators();

// Writes the line and a line end on standard output, its characters as themselves on a console.
// Reports the failure and exits when it cannot.
void write_line(std::string_view line);

// Notes the files that the process has open, so that close_files_opened_since can close those
// that a failed conversion left open before the next one starts.
void remember_open_files();
void close_files_opened_since();

// What was read of an in-file: how many bytes, and the permission bits (0666 where the system has
// none) that a new out-file takes from it at most, as a copy takes its source's.
struct file_start {
    std::size_t count;
    unsigned permissions;
};

// Reads the named file from its start until size bytes are in or it ends. Reports the failure
// and exits when the file cannot be opened or read.
file_start read_file_start(const std::string& name, unsigned char* buffer, std::size_t size);

// Writes the bytes as the named out-file. An existing regular file is replaced whole, only once
// the new content is safely written, or left as it was; anything else the name opens (a device,
// a pipe, a terminal) is written directly. A new file gets at most the given permission bits,
// where the system has them. Reports the failure and exits when it cannot.
void write_out_file(const std::string& name, const unsigned char* data, std::size_t length,
                    unsigned permissions);

// Shared by the platform layers: a name for a temporary file beside the out-file, ".binconv-"
// and six random letters and digits; creating it exclusively makes any clash harmless.
std::string pick_temp_name();
