#include "console.h"

#include <cerrno>

#include "conversion.h"
#include "line_editor.h"
#include "platform.h"
#include "report.h"
#include "utf8.h"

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

failure invalid_utf16()
{
    return {"cannot read standard input", "", "the answers are not valid UTF-16"};
}

} // namespace

// A UTF-8 byte-order mark at the very start of the input is skipped; a UTF-16 one has the rest of
// the input read as UTF-16.
void answer_reader::take_byte_order_mark()
{
    mark_expected_ = false;
    constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
    constexpr std::string_view little_endian_mark = "\xFF\xFE";
    constexpr std::string_view big_endian_mark = "\xFE\xFF";
    std::string start;
    int c = 0;
    while (start.size() < utf8_mark.size() && (c = std::getc(in_)) != EOF) {
        start += static_cast<char>(c);
        if (start == little_endian_mark || start == big_endian_mark) {
            encoding_ = start == little_endian_mark ? encoding::utf16_little_endian
                                                    : encoding::utf16_big_endian;
            return;
        }
        if (!utf8_mark.starts_with(start) && !little_endian_mark.starts_with(start) &&
            !big_endian_mark.starts_with(start))
            break;
    }
    if (start != utf8_mark)
        pending_ = start;
}

// The next UTF-16 code unit, or nothing at the end of the input; half a unit is invalid.
std::optional<char32_t> answer_reader::read_utf16_unit()
{
    const int first = std::getc(in_);
    if (first == EOF)
        return std::nullopt;
    const int second = std::getc(in_);
    if (second == EOF) {
        invalid_utf16_ = true;
        return std::nullopt;
    }
    const auto high =
        static_cast<char32_t>(encoding_ == encoding::utf16_little_endian ? second : first);
    const auto low =
        static_cast<char32_t>(encoding_ == encoding::utf16_little_endian ? first : second);
    return (high << 8U) | low;
}

// Reads the next UTF-16 character into pending_ as UTF-8, which the answers are taken as; a
// surrogate without its other half is invalid.
void answer_reader::read_utf16_character()
{
    const std::optional<char32_t> unit = read_utf16_unit();
    if (!unit)
        return;
    if (is_low_surrogate(*unit)) {
        invalid_utf16_ = true;
        return;
    }
    if (!is_high_surrogate(*unit)) {
        append_utf8(pending_, *unit);
        return;
    }
    const std::optional<char32_t> second = read_utf16_unit();
    if (!second || !is_low_surrogate(*second)) {
        invalid_utf16_ = true;
        return;
    }
    append_utf8(pending_, joined_surrogates(*unit, *second));
}

// The next answer byte, or EOF, without taking it; invalid UTF-16 ends the input.
int answer_reader::peek_input()
{
    if (pending_.empty() && encoding_ != encoding::bytes && !invalid_utf16_)
        read_utf16_character();
    if (!pending_.empty())
        return static_cast<unsigned char>(pending_[0]);
    // A byte just read can always be pushed back.
    return encoding_ == encoding::bytes ? std::ungetc(std::getc(in_), in_) : EOF;
}

void answer_reader::skip_input()
{
    if (pending_.empty())
        static_cast<void>(std::getc(in_));
    else
        pending_.erase(0, 1);
}

std::optional<std::string> answer_reader::read_word()
{
    if (mark_expected_)
        take_byte_order_mark();
    if (pending_.empty() && (std::feof(in_) != 0 || std::ferror(in_) != 0))
        return std::nullopt;
    return scan_word([this] { return peek_input(); }, [this] { skip_input(); });
}

std::optional<std::string> answer_reader::take_edited_word()
{
    const auto peek = [this] {
        return edited_at_ < edited_line_.size()
                   ? static_cast<int>(static_cast<unsigned char>(edited_line_[edited_at_]))
                   : EOF;
    };
    const auto skip = [this] { ++edited_at_; };
    return scan_word(peek, skip);
}

outcome<void> write_console(std::FILE* out, std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
        return failure{"cannot write standard output", "", stream_error_text(errno)};
    return {};
}

void answer_reader::expect_byte_order_mark()
{
    mark_expected_ = true;
    encoding_ = encoding::bytes;
}

outcome<std::optional<std::string>> answer_reader::ask_word(std::string_view prompt)
{
    if (outcome<void> written = write_console(out_, prompt); !written)
        return written.fault();
    errno = 0;
    std::optional<std::string> word = read_word();
    if (invalid_utf16_)
        return invalid_utf16();
    const int read_error = std::ferror(in_) == 0 ? 0 : (errno != 0 ? errno : EIO);
    if (outcome<void> written = write_console(out_, "\n"); !written)
        return written.fault();
    if (read_error != 0)
        return failure{"cannot read standard input", "", stream_error_text(read_error)};
    return word;
}

outcome<std::optional<std::string>> answer_reader::ask_word_edited(std::string_view prompt,
                                                                   bool complete_names)
{
    std::optional<std::string> word = take_edited_word();
    if (word) {
        if (outcome<void> written = write_console(out_, prompt); !written)
            return written.fault();
    } else {
        // The prompt is the editor's to show; a blank line is followed by a bare one, as a
        // terminal shows a line typed after an empty one.
        std::string_view shown = prompt;
        while (!word) {
            outcome<std::optional<std::string>> line = edit_line(shown, complete_names);
            if (!line)
                return line.fault();
            if (!line.value())
                break;
            edited_line_ = std::move(*line.value());
            edited_at_ = 0;
            word = take_edited_word();
            shown = "";
        }
    }
    if (outcome<void> written = write_console(out_, "\n"); !written)
        return written.fault();
    return word;
}
