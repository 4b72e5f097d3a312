// binconv: text as a terminal shows it: characters as the user sees them (grapheme clusters: a
// base with its combining marks, an emoji sequence joined by ZWJ, a flag's pair) and the columns
// each takes, from the tool's own Unicode tables rather than the C library's.
#pragma once

#include <cstddef>
#include <string_view>

// The code point whose UTF-8 form starts at `at`, and its length; a byte that starts no valid
// character stands for itself, one byte long, so that any bytes are walked to their end.
struct decoded_char {
    char32_t code = 0;
    std::size_t length = 1;
};
decoded_char decode_char(std::string_view text, std::size_t at);

// Columns a code point takes: 0 for marks that combine and format characters, 2 for East Asian
// wide and emoji shown as such, otherwise 1.
int char_width(char32_t code);

// Where the character on screen that starts at `at` ends, in UTF-8 text.
std::size_t next_cluster(std::string_view text, std::size_t at);

// Where the character on screen that ends at `at` starts.
std::size_t previous_cluster(std::string_view text, std::size_t at);

// Columns one character on screen takes: its base's, or 2 for a symbol asked to show as emoji,
// and 2 more for each skin-tone modifier after a base that is no emoji.
int cluster_width(std::string_view cluster);

// Columns that text takes, each of its characters counted as above.
std::size_t text_width(std::string_view text);
