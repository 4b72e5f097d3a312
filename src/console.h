// binconv: the dialogue on standard input and output.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// Writes the text and flushes it at once, so that a prompt shows before the tool waits for its
// answer. Reports the failure and exits when it cannot.
void write_console(std::FILE* out, std::string_view text);

// Has the first answer read look for a byte-order mark at the very start of the input, as editors
// on some systems write: a UTF-8 one is skipped; after a UTF-16 one (little- or big-endian) the
// answers are read as UTF-16 and taken as UTF-8, and input that is not valid UTF-16 is refused.
void expect_byte_order_mark();

// Writes the prompt, reads one word and writes "\n". Returns nothing when the input ends before a
// word. A word is always read to its end, but at most answer_capacity bytes of it are kept: one
// more than the longest answer, so that a word that does not fit shows.
std::optional<std::string> ask_word(std::FILE* in, std::FILE* out, std::string_view prompt);

// The same at a terminal whose lines are edited: a word left on the last edited line answers at
// once, after the prompt; otherwise the line editor shows the prompt and takes a new line. With
// complete_names, Tab completes file names.
std::optional<std::string> ask_word_edited(std::FILE* out, std::string_view prompt,
                                           bool complete_names);
