#include "report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shown_name.h"

namespace {

void write_to_standard_error(std::string_view line)
{
    // Nothing is left to tell of a failure to write standard error.
    static_cast<void>(std::fwrite(line.data(), 1, line.size(), stderr));
}

message_writer write_message = write_to_standard_error;
const char* program_name = "binconv";
bool failures_throw = false;

} // namespace

std::string errno_text(int error)
{
    return std::strerror(error);
}

void report(std::string_view what, std::string_view name, std::string_view reason)
{
    write_message(std::string(program_name) + ": " + message_text(what, name, reason) + "\n");
}

void name_messages_after(const char* program)
{
    program_name = program;
}

void go_on_after_failures(bool go_on)
{
    failures_throw = go_on;
}

void write_messages_with(message_writer writer)
{
    write_message = writer;
}

void die(std::string_view what, std::string_view name, std::string_view reason)
{
    report(what, name, reason);
    if (failures_throw)
        throw file_failed{};
    std::exit(EXIT_FAILURE);
}

void die_for_memory()
{
    static_cast<void>(std::fputs(program_name, stderr));
    static_cast<void>(std::fputs(": cannot convert: ", stderr));
    static_cast<void>(std::fputs(std::strerror(ENOMEM), stderr));
    static_cast<void>(std::fputc('\n', stderr));
    std::exit(EXIT_FAILURE);
}
