#include "console.h"

#include <cerrno>

#include "binconv.h"
#include "line_editor.h"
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

// Skips blanks, then takes bytes up to the next blank or the end of the input; the blank that
// ends the word is left for the next answer to skip. peek() gives the next byte, or EOF, without
// taking it; skip() takes it. At most answer_capacity bytes of a word are kept.
template <typename Peek, typename Skip> std::optional<std::string> scan_word(Peek peek, Skip skip)
{
    int c = peek();
    while (c != EOF && is_blank(c)) {
        skip();
        c = peek();
    }
    if (c == EOF)
        return std::nullopt;
    std::string word;
    while (c != EOF && !is_blank(c)) {
        if (word.size() < answer_capacity)
            word += static_cast<char>(c);
        skip();
        c = peek();
    }
    return word;
}

std::optional<std::string> read_word(std::FILE* in)
{
    if (std::feof(in) != 0 || std::ferror(in) != 0)
        return std::nullopt;
    // A byte just read can always be pushed back.
    const auto peek = [in] { return std::ungetc(std::getc(in), in); };
    const auto skip = [in] { static_cast<void>(std::getc(in)); };
    return scan_word(peek, skip);
}

// What is left of the last edited line: the next answers are taken from it before another line
// is asked for, as they would be from a line typed without an editor.
std::string edited_line;
std::size_t edited_at = 0;

std::optional<std::string> take_edited_word()
{
    const auto peek = [] {
        return edited_at < edited_line.size()
                   ? static_cast<int>(static_cast<unsigned char>(edited_line[edited_at]))
                   : EOF;
    };
    const auto skip = [] { ++edited_at; };
    return scan_word(peek, skip);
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

std::optional<std::string> ask_word_edited(std::FILE* out, std::string_view prompt,
                                           bool complete_names)
{
    std::optional<std::string> word = take_edited_word();
    if (word) {
        write_console(out, prompt);
    } else {
        // The prompt is the editor's to show; a blank line is followed by a bare one, as a
        // terminal shows a line typed after an empty one.
        std::string_view shown = prompt;
        while (!word) {
            std::optional<std::string> line = edit_line(shown, complete_names);
            if (!line)
                break;
            edited_line = std::move(*line);
            edited_at = 0;
            word = take_edited_word();
            shown = "";
        }
    }
    write_console(out, "\n");
    return word;
}
