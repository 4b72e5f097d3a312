/*
 * Formats failure messages. report joins the program's name and message_text into one line for
 * write_message_line. exit_for_memory writes its fixed line straight to stderr with fwrite and
 * fputs, building no std::string, then exits with EXIT_FAILURE.
 */
#include "report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"
#include "shown_name.h"

std::string errno_text(int error)
{
    return std::strerror(error);
}

void report(std::string_view program, const failure& fault)
{
    write_message_line(std::string(program) + ": " +
                       message_text(fault.what, fault.name, fault.reason) + "\n");
}

void exit_for_memory(std::string_view program)
{
    static_cast<void>(std::fwrite(program.data(), 1, program.size(), stderr));
    static_cast<void>(std::fputs(": cannot convert: ", stderr));
    static_cast<void>(std::fputs(std::strerror(ENOMEM), stderr));
    static_cast<void>(std::fputc('\n', stderr));
    std::exit(EXIT_FAILURE);
}
