#include "driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int max_link_hops = 40;

bool is_blank(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string errno_text(int error)
{
    return std::strerror(error);
}

// Writes and flushes at once, so that a prompt shows before the program waits for its answer.
void write_console(std::FILE* out, std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
        die("cannot write standard output", "", errno_text(errno));
}

std::optional<std::string> read_word(std::FILE* in)
{
    if (std::feof(in) != 0 || std::ferror(in) != 0)
        return std::nullopt;
    int c = std::getc(in);
    while (c != EOF && is_blank(c))
        c = std::getc(in);
    if (c == EOF)
        return std::nullopt;
    std::string word;
    while (c != EOF && !is_blank(c)) {
        if (word.size() < answer_capacity)
            word += static_cast<char>(c);
        c = std::getc(in);
    }
    // The blank that ends the word stays for the next answer to skip; a character just read can
    // always be pushed back.
    if (c != EOF)
        static_cast<void>(std::ungetc(c, in));
    return word;
}

std::string ask_answer(std::string_view prompt, std::string_view what)
{
    std::optional<std::string> answer = ask_word(stdin, stdout, prompt);
    if (!answer)
        die("no " + std::string(what), "", "standard input ended");
    return *answer;
}

// Reads until size bytes are in or the file ends; returns how many were read.
std::size_t read_up_to(int fd, const std::string& name, unsigned char* buffer, std::size_t size)
{
    std::size_t count = 0;
    while (count < size) {
        const ssize_t n = read(fd, buffer + count, size - count);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            die("cannot read in-file", name, errno_text(errno));
        count += static_cast<std::size_t>(n);
    }
    return count;
}

// Returns false with errno set when not every byte could be written.
bool write_all(int fd, const unsigned char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string directory_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The out-file is replaced by a rename, and a rename over a symbolic link would replace the link:
// follow the links to the file they lead to, which may not exist yet.
std::string follow_links(const std::string& name)
{
    std::string path = name;
    for (int hops = 0; hops < max_link_hops; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::array<char, PATH_MAX> target{};
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            die("cannot follow out-file", name, errno_text(errno));
        if (static_cast<std::size_t>(n) == target.size())
            die("cannot follow out-file", name, errno_text(ENAMETOOLONG));
        const std::string_view next(target.data(), static_cast<std::size_t>(n));
        if (next.starts_with('/'))
            path = next;
        else
            path = directory_of(path).append(next);
    }
    die("cannot follow out-file", name, errno_text(ELOOP));
}

mode_t current_umask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Writes the new content into a temporary file beside the out-file and renames it over the
// out-file, so that an existing out-file, which may be the in-file, is never left half-written.
void replace_file(const std::string& name, const std::string& path, const struct stat* existing,
                  const working_image& image, std::size_t length)
{
    std::string temp = directory_of(path) + ".binconv-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        die("cannot create a temporary file for out-file", name, errno_text(errno));

    // Clears the temporary file away; the failure that led here is the one to report.
    const auto fail = [&](std::string_view what) {
        const int error = errno;
        if (fd >= 0)
            close(fd);
        unlink(temp.c_str());
        die(what, name, errno_text(error));
    };

    // mkstemp creates the file for its owner only; it gets the out-file's own mode before any
    // byte of the content is in it.
    mode_t mode = 0666 & ~current_umask();
    if (existing != nullptr) {
        mode = existing->st_mode & 07777;
        // Keeps the owner when the caller may; an ordinary user may not give a file away.
        if ((existing->st_uid != geteuid() || existing->st_gid != getegid()) &&
            fchown(fd, existing->st_uid, existing->st_gid) != 0 && errno != EPERM)
            fail("cannot set the owner of out-file");
    }
    if (fchmod(fd, mode) != 0)
        fail("cannot set the mode of out-file");
    if (!write_all(fd, image.data(), length) || fsync(fd) != 0)
        fail("cannot write out-file");
    const int closed = close(fd);
    fd = -1;
    if (closed != 0)
        fail("cannot write out-file");
    if (rename(temp.c_str(), path.c_str()) != 0)
        fail("cannot replace out-file");
}

} // namespace

void report(std::string_view what, std::string_view name, std::string_view reason)
{
    std::string line = "binconv: ";
    line += what;
    if (!name.empty()) {
        line += " '";
        line += name;
        line += '\'';
    }
    line += ": ";
    line += reason;
    line += '\n';
    // Nothing is left to tell of a failure to write standard error.
    static_cast<void>(std::fwrite(line.data(), 1, line.size(), stderr));
}

void die(std::string_view what, std::string_view name, std::string_view reason)
{
    report(what, name, reason);
    std::exit(EXIT_FAILURE);
}

std::optional<std::string> ask_word(std::FILE* in, std::FILE* out, std::string_view prompt)
{
    write_console(out, prompt);
    errno = 0;
    std::optional<std::string> word = read_word(in);
    const int read_error = std::ferror(in) == 0 ? 0 : (errno != 0 ? errno : EIO);
    write_console(out, "\n");
    if (read_error != 0)
        die("cannot read standard input", "", errno_text(read_error));
    return word;
}

void check_file_name(const std::string& name, std::string_view what)
{
    if (name.size() >= answer_capacity)
        die("cannot use " + std::string(what), name,
            "longer than " + std::to_string(answer_capacity - 1) + " bytes");
    if (name.find('\0') != std::string::npos)
        die("cannot use " + std::string(what), name, "it holds a 0 byte");
}

std::size_t read_in_file(const std::string& name, working_image& image)
{
    const int fd = open(name.c_str(), O_RDONLY | O_NOCTTY);
    if (fd < 0)
        die("cannot open in-file", name, errno_text(errno));
    const std::size_t count = read_up_to(fd, name, image.data() + in_file_offset, in_file_limit);
    unsigned char next = 0;
    const bool longer = count == in_file_limit && read_up_to(fd, name, &next, 1) == 1;
    if (close(fd) != 0)
        die("cannot close in-file", name, errno_text(errno));
    if (count < source_header_size)
        die("cannot convert in-file", name,
            "shorter than the " + std::to_string(source_header_size) + "-byte source header");
    if (longer)
        report("warning: converted only the first " + std::to_string(in_file_limit) +
                   " bytes of in-file",
               name, "the rest was left out");
    return count;
}

void write_out_file(const std::string& name, const working_image& image, std::size_t length)
{
    const std::string path = follow_links(name);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        replace_file(name, path, nullptr, image, length);
        return;
    }
    // Opening the out-file for writing asks whether it may be changed at all: its replacement is
    // a new file, which its own permissions would not stop. A device, a FIFO or a terminal cannot
    // be replaced, and must not be: it is written through this opening instead.
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY);
    if (fd < 0)
        die("cannot open out-file", name, errno_text(errno));
    if (!S_ISREG(st.st_mode) && !write_all(fd, image.data(), length))
        die("cannot write out-file", name, errno_text(errno));
    if (close(fd) != 0)
        die("cannot close out-file", name, errno_text(errno));
    if (S_ISREG(st.st_mode))
        replace_file(name, path, &st, image, length);
}

int run_binconv()
{
    // Static, so that it starts zero-filled at no cost and lies off the stack.
    static working_image image{};
    const std::string in_file_name = ask_answer("Input In-File Name:", "in-file name");
    check_file_name(in_file_name, "in-file name");
    const std::size_t in_count = read_in_file(in_file_name, image);
    const std::string data_name = ask_answer("Input Data Name   :", "data name");
    const std::string out_file_name = ask_answer("Input Out FileName:", "out-file name");
    check_file_name(out_file_name, "out-file name");
    fill_out_header(image, data_name, in_count);
    write_out_file(out_file_name, image, in_file_offset + in_count);
    return EXIT_SUCCESS;
}
