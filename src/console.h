// binconv: the dialogue on standard input and output.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "failure.h"

// Writes the text and flushes it at once, so that a prompt shows before the tool waits for its
// answer.
outcome<void> write_console(std::FILE* out, std::string_view text);

// The answers of one run, one word each. What reading them has learnt belongs to the run: the
// encoding that a byte-order mark chose, the bytes taken from the input that are still to be read,
// and what is left of the last edited line.
class answer_reader {
public:
    answer_reader(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

    // Has the first answer read look for a byte-order mark at the very start of the input, as
    // editors on some systems write: a UTF-8 one is skipped; after a UTF-16 one (little- or
    // big-endian) the answers are read as UTF-16 and taken as UTF-8, and input that is not valid
    // UTF-16 is refused.
    void expect_byte_order_mark();

    // Writes the prompt, reads one word and writes "\n". Returns nothing when the input ends
    // before a word. A word is always read to its end, but at most answer_capacity bytes of it are
    // kept: one more than the longest answer, so that a word that does not fit shows.
    outcome<std::optional<std::string>> ask_word(std::string_view prompt);

    // The same at a terminal whose lines are edited: a word left on the last edited line answers
    // at once, after the prompt; otherwise the line editor shows the prompt and takes a new line.
    // With complete_names, Tab completes file names.
    outcome<std::optional<std::string>> ask_word_edited(std::string_view prompt,
                                                        bool complete_names);

private:
    enum class encoding { bytes, utf16_little_endian, utf16_big_endian };

    void take_byte_order_mark();
    std::optional<char32_t> read_utf16_unit();
    void read_utf16_character();
    int peek_input();
    void skip_input();
    std::optional<std::string> read_word();
    std::optional<std::string> take_edited_word();

    std::FILE* in_;
    std::FILE* out_;
    bool mark_expected_ = false;
    encoding encoding_ = encoding::bytes;
    // Answer bytes already taken from the input and still to be read: those read to look for a
    // byte-order mark that turned out to be answer bytes, and the UTF-8 form of a UTF-16
    // character.
    std::string pending_{};
    // Input that is not UTF-16 where it must be: reading stops there.
    bool invalid_utf16_ = false;
    // What is left of the last edited line: the next answers are taken from it before another
    // line is asked for, as they would be from a line typed without an editor.
    std::string edited_line_{};
    std::size_t edited_at_ = 0;
};
