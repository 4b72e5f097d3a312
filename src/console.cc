#include "console.h"

#include <array>
#include <cerrno>

#include "binconv.h"
#include "line_editor.h"
#include "platform.h"
#include "report.h"

namespace {

// c is a byte, never EOF.
bool is_blank(int c)
{
    return blanks.find(static_cast<char>(c)) != std::string_view::npos;
}

// Writes and flushes at once, so that a prompt shows before the program waits for its answer.
void write_console(std::FILE* out, std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
        die("cannot write standard output", "", stream_error_text(errno));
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

// Bytes taken from the input to look for a byte-order mark that turned out to be answer bytes:
// they are read again before the rest.
bool mark_expected = false;
std::string taken_back;

// A UTF-8 byte-order mark at the very start of the input is skipped; a UTF-16 one means that the
// answers cannot be read as bytes at all.
void take_byte_order_mark(std::FILE* in)
{
    mark_expected = false;
    constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
    constexpr std::array<std::string_view, 2> utf16_marks = {"\xFF\xFE", "\xFE\xFF"};
    std::string start;
    int c = 0;
    while (start.size() < utf8_mark.size() && (c = std::getc(in)) != EOF) {
        start += static_cast<char>(c);
        if (start == utf16_marks[0] || start == utf16_marks[1])
            die("cannot read standard input", "",
                "the answers are UTF-16; save them as UTF-8 or ANSI");
        if (!utf8_mark.starts_with(start) && !utf16_marks[0].starts_with(start) &&
            !utf16_marks[1].starts_with(start))
            break;
    }
    if (start != utf8_mark)
        taken_back = start;
}

std::optional<std::string> read_word(std::FILE* in)
{
    if (mark_expected)
        take_byte_order_mark(in);
    if (taken_back.empty() && (std::feof(in) != 0 || std::ferror(in) != 0))
        return std::nullopt;
    // A byte just read can always be pushed back.
    const auto peek = [in] {
        return taken_back.empty() ? std::ungetc(std::getc(in), in)
                                  : static_cast<int>(static_cast<unsigned char>(taken_back[0]));
    };
    const auto skip = [in] {
        if (taken_back.empty())
            static_cast<void>(std::getc(in));
        else
            taken_back.erase(0, 1);
    };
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

void expect_byte_order_mark()
{
    mark_expected = true;
}

std::optional<std::string> ask_word(std::FILE* in, std::FILE* out, std::string_view prompt)
{
    write_console(out, prompt);
    errno = 0;
    std::optional<std::string> word = read_word(in);
    const int read_error = std::ferror(in) == 0 ? 0 : (errno != 0 ? errno : EIO);
    write_console(out, "\n");
    if (read_error != 0)
        die("cannot read standard input", "", stream_error_text(read_error));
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
