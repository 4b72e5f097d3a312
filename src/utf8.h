// binconv: UTF-8 and its bytes, the one place that knows them: decoding with validation,
// encoding, where characters start, cutting text without splitting a character, the hex digits
// of a byte, ASCII's letter case, and UTF-16 to and from UTF-8 for the systems that speak it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The longest UTF-8 form of a character, in bytes.
inline constexpr std::size_t longest_utf8_character = 4;

// The character at the start of text and the bytes its UTF-8 form takes, or a length of 0 when
// text starts with what is no valid UTF-8: a stray continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF or a sequence cut short.
struct utf8_character {
    char32_t code = 0;
    std::size_t length = 0;
};
utf8_character decode_utf8(std::string_view text);

// Whether the bytes are UTF-8 throughout.
bool is_valid_utf8(std::string_view text);

// Whether the bytes are the start of a valid character that more bytes could complete: what a
// terminal has sent so far of a key.
bool may_be_completed(std::string_view bytes);

// The code points of text that is UTF-8 throughout, or nothing when it is not.
std::optional<std::u32string> utf8_code_points(std::string_view text);

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate).
void append_utf8(std::string& text, char32_t code);

// Whether a character can start at `at`: at either end, or where no continuation byte is.
bool is_character_boundary(std::string_view text, std::size_t at);

// The longest start of text of at most `limit` bytes that splits no character.
std::string_view cut_at_character(std::string_view text, std::size_t limit);

// UTF-8 text without the start of a character that it was cut inside, as an answer cut to its
// buffer ends; any other text as it is.
std::string_view without_cut_character(std::string_view text);

// A byte as two upper-case hex digits: "0D".
std::string hex_byte(unsigned char byte);

// ASCII's letters in lower or upper case, every other byte as it is: the case that file systems
// and browsers ignore in extensions and device names, whatever the locale.
char ascii_lower(char c);
std::string ascii_lower_case(std::string_view text);
std::string ascii_upper_case(std::string_view text);

// A UTF-16 code unit's role in a surrogate pair, and the code point a pair stands for.
bool is_high_surrogate(char32_t unit);
bool is_low_surrogate(char32_t unit);
char32_t joined_surrogates(char32_t high, char32_t low);

// UTF-16 as UTF-8, a surrogate without its other half taken as U+FFFD, as the system does.
std::string utf8_of_utf16(std::u16string_view text);

// UTF-8 as UTF-16, or nothing when it is not valid UTF-8.
std::optional<std::u16string> utf16_of_utf8(std::string_view text);

// Whether a locale's name says UTF-8: its character set, after the '.' and before any '@', spelt
// in any of the ways the C library accepts ("UTF-8", "utf8").
bool names_utf8(std::string_view locale_name);
