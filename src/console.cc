#include "console.h"

#include <cerrno>

#include "binconv.h"
#include "report.h"

namespace {

bool is_blank(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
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

} // namespace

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
