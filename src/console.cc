#include "console.h"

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

// Whether the answers are UTF-16, as a byte-order mark at the very start of the input says.
enum class encoding { bytes, utf16_little_endian, utf16_big_endian };
bool mark_expected = false;
encoding answers_encoding = encoding::bytes;

// Answer bytes already taken from the input and still to be read: those read to look for a
// byte-order mark that turned out to be answer bytes, and the UTF-8 form of a UTF-16 character.
std::string pending;

// A UTF-8 byte-order mark at the very start of the input is skipped; a UTF-16 one has the rest of
// the input read as UTF-16.
void take_byte_order_mark(std::FILE* in)
{
    mark_expected = false;
    constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
    constexpr std::string_view little_endian_mark = "\xFF\xFE";
    constexpr std::string_view big_endian_mark = "\xFE\xFF";
    std::string start;
    int c = 0;
    while (start.size() < utf8_mark.size() && (c = std::getc(in)) != EOF) {
        start += static_cast<char>(c);
        if (start == little_endian_mark || start == big_endian_mark) {
            answers_encoding = start == little_endian_mark ? encoding::utf16_little_endian
                                                           : encoding::utf16_big_endian;
            return;
        }
        if (!utf8_mark.starts_with(start) && !little_endian_mark.starts_with(start) &&
            !big_endian_mark.starts_with(start))
            break;
    }
    if (start != utf8_mark)
        pending = start;
}

[[noreturn]] void refuse_utf16()
{
    die("cannot read standard input", "", "the answers are not valid UTF-16");
}

// The next UTF-16 code unit, or nothing at the end of the input; half a unit is refused.
std::optional<char32_t> read_utf16_unit(std::FILE* in)
{
    const int first = std::getc(in);
    if (first == EOF)
        return std::nullopt;
    const int second = std::getc(in);
    if (second == EOF)
        refuse_utf16();
    const auto high =
        static_cast<char32_t>(answers_encoding == encoding::utf16_little_endian ? second : first);
    const auto low =
        static_cast<char32_t>(answers_encoding == encoding::utf16_little_endian ? first : second);
    return (high << 8U) | low;
}

void append_utf8(std::string& text, char32_t c)
{
    const auto byte = [&text](char32_t bits) { text += static_cast<char>(bits); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0U | (c >> 6U));
        byte(0x80U | (c & 0x3FU));
    } else if (c < 0x10000) {
        byte(0xE0U | (c >> 12U));
        byte(0x80U | ((c >> 6U) & 0x3FU));
        byte(0x80U | (c & 0x3FU));
    } else {
        byte(0xF0U | (c >> 18U));
        byte(0x80U | ((c >> 12U) & 0x3FU));
        byte(0x80U | ((c >> 6U) & 0x3FU));
        byte(0x80U | (c & 0x3FU));
    }
}

// Reads the next UTF-16 character into pending as UTF-8, which the answers are taken as; a
// surrogate without its other half is refused.
void read_utf16_character(std::FILE* in)
{
    const std::optional<char32_t> unit = read_utf16_unit(in);
    if (!unit)
        return;
    const auto is_high = [](char32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto is_low = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    if (is_low(*unit))
        refuse_utf16();
    if (!is_high(*unit)) {
        append_utf8(pending, *unit);
        return;
    }
    const std::optional<char32_t> second = read_utf16_unit(in);
    if (!second || !is_low(*second))
        refuse_utf16();
    append_utf8(pending, 0x10000 + ((*unit - 0xD800) << 10U) + (*second - 0xDC00));
}

std::optional<std::string> read_word(std::FILE* in)
{
    if (mark_expected)
        take_byte_order_mark(in);
    // A byte just read can always be pushed back.
    const auto peek = [in] {
        if (pending.empty() && answers_encoding != encoding::bytes)
            read_utf16_character(in);
        if (!pending.empty())
            return static_cast<int>(static_cast<unsigned char>(pending[0]));
        return answers_encoding == encoding::bytes ? std::ungetc(std::getc(in), in) : EOF;
    };
    const auto skip = [in] {
        if (pending.empty())
            static_cast<void>(std::getc(in));
        else
            pending.erase(0, 1);
    };
    if (pending.empty() && (std::feof(in) != 0 || std::ferror(in) != 0))
        return std::nullopt;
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

void write_console(std::FILE* out, std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
        die("cannot write standard output", "", stream_error_text(errno));
}

void expect_byte_order_mark()
{
    mark_expected = true;
    answers_encoding = encoding::bytes;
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
            outcome<std::optional<std::string>> line = edit_line(shown, complete_names);
            if (!line)
                die(line.fault().what, line.fault().name, line.fault().reason);
            if (!line.value())
                break;
            edited_line = std::move(*line.value());
            edited_at = 0;
            word = take_edited_word();
            shown = "";
        }
    }
    write_console(out, "\n");
    return word;
}
