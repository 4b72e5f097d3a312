// The process and the standard streams on Linux, and the two file steps, which find their
// name with path_walk_linux.cc one component at a time and then work only on what was opened
// there, so that what was checked is what is read or written.
#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "console.h"
#include "path_walk_linux.h"
#include "replace_linux.h"
#include "report.h"

namespace {

// A closed standard stream gets /dev/null, opened the other way round: no file that the tool
// opens can then take its number (and have messages or prompts written into it), and reading or
// writing it still fails as on a closed stream. It stays open for the whole run.
outcome<void> fill_closed_standard_streams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY) != fd)
            return failure{"cannot stand in for a closed standard stream with", "/dev/null",
                           errno_text(errno)};
    }
    return {};
}

} // namespace

outcome<std::vector<std::string>> program_arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

// The user started the tool where they are, and named the out-file as they know it.
outcome<void> tell_where_written(const std::string& /*out_file_name*/)
{
    return {};
}

// Names are bytes here: an answer is shown as it is, escaped where it must be.
std::string answer_text(const std::string& answer)
{
    return answer;
}

// A double quote is a character like any other in a name here.
outcome<std::string> name_of_answer(const std::string& answer, std::string_view /*what*/)
{
    return answer;
}

std::string_view path_separators()
{
    return "/";
}

outcome<void> write_line(std::string_view line)
{
    return write_console(stdout, std::string(line) + "\n");
}

void write_message_line(std::string_view line)
{
    // Nothing is left to tell of a failure to write standard error.
    static_cast<void>(std::fwrite(line.data(), 1, line.size(), stderr));
}

std::string stream_error_text(int error)
{
    return errno_text(error);
}

outcome<void> prepare_process()
{
    if (outcome<void> filled = fill_closed_standard_streams(); !filled)
        return filled;
    // A closed standard output and a file-size limit are failures to report, not a silent end.
    static_cast<void>(signal(SIGPIPE, SIG_IGN));
    static_cast<void>(signal(SIGXFSZ, SIG_IGN));
    return {};
}

bool answers_may_start_with_a_mark()
{
    return false;
}

outcome<file_start> read_file_start(const std::string& name, unsigned char* buffer,
                                    std::size_t size)
{
    outcome<opened_file> opened = [&]() -> outcome<opened_file> {
        const outcome<found_path> found = find_path(name, in_file_use);
        if (!found)
            return found.fault();
        return open_in_file(found.value(), name);
    }();
    if (!opened)
        return opened.fault();
    unique_fd& fd = opened.value().fd;
    std::size_t count = 0;
    while (count < size) {
        const ssize_t n = read(fd.get(), buffer + count, size - count);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failure{"cannot read in-file", name, errno_text(errno)};
        count += static_cast<std::size_t>(n);
    }
    if (const int error = fd.close(); error != 0)
        return failure{"cannot read in-file", name, errno_text(error)};
    return file_start{count, opened.value().st.st_mode & 0777};
}

outcome<out_file_written> write_out_file(const std::string& name, const unsigned char* data,
                                         std::size_t length, unsigned permissions)
{
    const outcome<found_path> found = find_path(name, out_file_use);
    if (!found)
        return found.fault();
    if (outcome<void> written =
            write_found_out_file(name, found.value(), data, length, permissions);
        !written)
        return written.fault();
    return out_file_written{};
}
