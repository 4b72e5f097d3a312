/*
 * Decodes and validates UTF-8 one character at a time, and builds the tool's other text rules on
 * that decoder or on the continuation-byte test. lead_form_of reads a lead byte's length, payload
 * bits and smallest legal code point. decode_utf8 gathers the continuation bits and refuses
 * overlong forms, surrogates and values past U+10FFFF. is_valid_utf8, utf8_code_points,
 * utf16_of_utf8, may_be_completed and without_cut_character all walk text through it. append_utf8
 * and the UTF-16 helpers go the other way, while boundaries, hex digits, ASCII case and locale
 * names need no decoding; nothing is kept between calls.
 */
#include "utf8.h"

#include <algorithm>
#include <array>

namespace {

// The limits of Unicode that the checks below use: the last code point, the surrogate block that
// UTF-8 may not encode (split where its low halves begin), the replacement character, and the
// first code point that needs four bytes or a UTF-16 pair.
constexpr char32_t largest_code_point = 0x10FFFF;
constexpr char32_t first_surrogate = 0xD800;
constexpr char32_t first_low_surrogate = 0xDC00;
constexpr char32_t last_surrogate = 0xDFFF;
constexpr char32_t replacement_character = 0xFFFD;
constexpr char32_t first_beyond_plane_0 = 0x10000;

// Continuation bytes are 10xxxxxx: six bits of the code point each.
constexpr unsigned continuation_mark = 0x80;
constexpr unsigned continuation_bits = 0x3F;
// Masking with 0xC0 keeps the top two bits, so only bytes 0x80 to 0xBF test as continuations.
constexpr unsigned continuation_test = 0xC0;
constexpr unsigned bits_per_continuation = 6;

bool is_continuation(unsigned char byte)
{
    return (byte & continuation_test) == continuation_mark;
}

// What a lead byte says: the bytes of its character, the bits of the code point it holds, and the
// smallest code point that needs that many bytes (a smaller one would be an overlong form).
struct lead_form {
    std::size_t length;
    unsigned bits;
    char32_t smallest;
};

// 0xC0 and 0xC1 are refused here, since any two-byte form they start decodes below 0x80; 0xF5 to
// 0xFF and bare continuations fall through to nullopt. 0xE0, 0xED and 0xF4 are accepted, and their
// bad second bytes are caught in decode_utf8 by the smallest, surrogate and largest checks once
// the value is built.
std::optional<lead_form> lead_form_of(unsigned char lead)
{
    if (lead < 0x80)
        return lead_form{1, 0x7F, 0};
    if (lead >= 0xC2 && lead <= 0xDF)
        return lead_form{2, 0x1F, 0x80};
    if (lead >= 0xE0 && lead <= 0xEF)
        return lead_form{3, 0x0F, 0x800};
    if (lead >= 0xF0 && lead <= 0xF4)
        return lead_form{4, 0x07, first_beyond_plane_0};
    return std::nullopt;
}

} // namespace

utf8_character decode_utf8(std::string_view text)
{
    if (text.empty())
        return {};
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::optional<lead_form> form = lead_form_of(lead);
    // A lead that needs more bytes than the text holds is refused before any byte past the view's
    // end is read.
    if (!form || text.size() < form->length)
        return {};
    // For C3 A9: 0xC3 & 0x1F is 0x03, then (0x03 << 6) | (0xA9 & 0x3F) is 0xC0 | 0x29, so 0xE9
    // with length 2.
    char32_t code = lead & form->bits;
    for (std::size_t i = 1; i < form->length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if (!is_continuation(next))
            return {};
        code = (code << bits_per_continuation) | (next & continuation_bits);
    }
    // These checks need the whole value: E0 80 AF decodes to 0x2F, under 0x800, so it is refused
    // as overlong, and ED A0 80 builds 0xD << 12 | 0x20 << 6, which is 0xD800, a surrogate.
    const bool surrogate = code >= first_surrogate && code <= last_surrogate;
    if (code < form->smallest || surrogate || code > largest_code_point)
        return {};
    return {code, form->length};
}

bool is_valid_utf8(std::string_view text)
{
    // Empty text is valid. Each step drops one whole character, and a length of 0 stops the walk
    // at the first bad byte.
    while (!text.empty()) {
        const std::size_t length = decode_utf8(text).length;
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

bool may_be_completed(std::string_view bytes)
{
    // The forms that UTF-8 forbids (overlong, a surrogate, past U+10FFFF) leave the second byte a
    // range that reaches the lowest or the highest continuation byte: so the bytes begin a
    // character when one of the two, repeated, completes it.
    for (const char continuation : {'\x80', '\xBF'}) {
        // Each filler is tried at every length up to four bytes: "\xE6" becomes E6 80 (cut short),
        // then E6 80 80, which is valid. Empty bytes, bytes that are already a whole character, a
        // byte that is no continuation after the lead (as in "\xC3("), and input of four bytes or
        // more all give false, because an appended continuation cannot repair them.
        std::string completed(bytes);
        while (completed.size() < longest_utf8_character) {
            completed += continuation;
            if (is_valid_utf8(completed))
                return true;
        }
    }
    return false;
}

// Unlike is_valid_utf8, this keeps the decoded values. One bad character anywhere gives nullopt,
// not the points before it, and empty text gives an empty string.
std::optional<std::u32string> utf8_code_points(std::string_view text)
{
    std::u32string points;
    while (!text.empty()) {
        const utf8_character c = decode_utf8(text);
        if (c.length == 0)
            return std::nullopt;
        points += c.code;
        text.remove_prefix(c.length);
    }
    return points;
}

void append_utf8(std::string& text, char32_t code)
{
    // Nothing checks the range: code must be at most U+10FFFF and no surrogate. Each continuation
    // keeps the low six bits of what it is given, so passing code >> 6 takes the next six up. For
    // 0xE9: 0xC0 | 3 is C3, then 0x80 | 0x29 is A9.
    const auto byte = [&text](char32_t bits) { text += static_cast<char>(bits); };
    const auto continuation = [&byte](char32_t bits) {
        byte(continuation_mark | (bits & continuation_bits));
    };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0U | (code >> 6U));
        continuation(code);
    } else if (code < first_beyond_plane_0) {
        byte(0xE0U | (code >> 12U));
        continuation(code >> 6U);
        continuation(code);
    } else {
        byte(0xF0U | (code >> 18U));
        continuation(code >> 12U);
        continuation(code >> 6U);
        continuation(code);
    }
}

bool is_character_boundary(std::string_view text, std::size_t at)
{
    // Only the byte at `at` is looked at, so a bad lead or a stray byte there still counts as a
    // boundary. Positions at or past the end are boundaries, which lets cut_at_character ask for
    // text.size().
    return at == 0 || at >= text.size() || !is_continuation(static_cast<unsigned char>(text[at]));
}

std::string_view cut_at_character(std::string_view text, std::size_t limit)
{
    // Steps back over continuation bytes and stops at 0 at the latest. For "a" C3 A9 E6 97 A5 with
    // limit 5, bytes 5 and 4 are continuations and byte 3 (E6) is not, so three bytes are kept.
    std::size_t length = std::min(limit, text.size());
    while (!is_character_boundary(text, length))
        --length;
    return text.substr(0, length);
}

std::string_view without_cut_character(std::string_view text)
{
    // At most three bytes back are looked at, the most that a cut character can leave. The first
    // byte from the end that is no continuation decides, and a byte that leads nothing needs 1, so
    // it never counts as cut.
    for (std::size_t back = 1; back < longest_utf8_character && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if (is_continuation(byte))
            continue; // its lead is further back
        // The lead byte of a character that needs more bytes than are left.
        const std::optional<lead_form> form = lead_form_of(byte);
        const std::size_t needed = form ? form->length : 1;
        const std::string_view whole = text.substr(0, text.size() - back);
        // The cut character is dropped only when the rest is valid UTF-8, so text in another
        // encoding comes back whole. For "ab" E6 97: back 1 is 97, back 2 is E6, which needs 3 >
        // 2, and "ab" is valid, so "ab" is returned.
        return needed > back && is_valid_utf8(whole) ? whole : text;
    }
    return text;
}

std::string hex_byte(unsigned char byte)
{
    // Seventeen places: the sixteen digits and the literal's ending 0. For 0xA0, digits[10] is 'A'
    // and digits[0] is '0'.
    constexpr std::array<char, 17> digits{"0123456789ABCDEF"};
    constexpr unsigned digit_bits = 4;
    constexpr unsigned low_digit = 0x0F;
    return {digits[byte >> digit_bits], digits[byte & low_digit]};
}

char ascii_lower(char c)
{
    // Only 'A' to 'Z' change. Bytes from 0x80 up, which are parts of UTF-8 characters, are
    // returned as they are, whatever the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lower_case(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
    return lower;
}

std::string ascii_upper_case(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return upper;
}

bool is_high_surrogate(char32_t unit)
{
    // High halves run from 0xD800 to 0xDBFF, low halves from 0xDC00 to 0xDFFF.
    return unit >= first_surrogate && unit < first_low_surrogate;
}

bool is_low_surrogate(char32_t unit)
{
    return unit >= first_low_surrogate && unit <= last_surrogate;
}

char32_t joined_surrogates(char32_t high, char32_t low)
{
    constexpr unsigned bits_per_half = 10;
    // Each half carries ten bits of the distance above 0x10000, and neither half is checked here.
    // 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600.
    return first_beyond_plane_0 + ((high - first_surrogate) << bits_per_half) +
           (low - first_low_surrogate);
}

std::string utf8_of_utf16(std::u16string_view text)
{
    std::string bytes;
    // One byte per unit, the least that any unit takes.
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t code = text[at];
        // A high half is joined only with a low half straight after it, and both units are used.
        // Any other half stands alone and becomes U+FFFD, three bytes.
        if (is_high_surrogate(code) && at + 1 < text.size() && is_low_surrogate(text[at + 1]))
            code = joined_surrogates(code, text[++at]);
        else if (is_high_surrogate(code) || is_low_surrogate(code))
            code = replacement_character;
        append_utf8(bytes, code);
    }
    return bytes;
}

std::optional<std::u16string> utf16_of_utf8(std::string_view text)
{
    constexpr unsigned bits_per_half = 10;
    constexpr char32_t low_half = 0x3FF;
    std::u16string units;
    units.reserve(text.size());
    while (!text.empty()) {
        const utf8_character c = decode_utf8(text);
        if (c.length == 0)
            return std::nullopt;
        if (c.code < first_beyond_plane_0) {
            units += static_cast<char16_t>(c.code);
        } else {
            // Splits the distance above 0x10000 into ten high and ten low bits, the inverse of
            // joined_surrogates. For 0x10FFFF, 0xFFFFF gives 0xDBFF and 0xDFFF.
            const char32_t above = c.code - first_beyond_plane_0;
            units += static_cast<char16_t>(first_surrogate + (above >> bits_per_half));
            units += static_cast<char16_t>(first_low_surrogate + (above & low_half));
        }
        text.remove_prefix(c.length);
    }
    return units;
}

bool names_utf8(std::string_view locale_name)
{
    // A name with no '.' names no character set, so "utf8" alone is false. Without an '@', find
    // gives npos and substr takes everything to the end. Dashes and underscores are dropped and
    // letters lowered, so "U_T-F8" matches.
    const std::size_t dot = locale_name.find('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view character_set =
        locale_name.substr(dot + 1, locale_name.find('@', dot) - dot - 1);
    std::string letters;
    for (const char c : character_set)
        if (c != '-' && c != '_')
            letters += ascii_lower(c);
    return letters == "utf8";
}
