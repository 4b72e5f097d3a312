#include "report.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace {

// The length of the valid UTF-8 sequence at the start of text, or 0 when it starts with a byte
// that begins none: a stray continuation byte, an overlong form, a surrogate, a code point past
// U+10FFFF or a sequence cut short.
std::size_t utf8_length(std::string_view text, char32_t& code_point)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        smallest = 0x80;
        code_point = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        smallest = 0x800;
        code_point = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        smallest = 0x10000;
        code_point = lead & 0x07U;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0U) != 0x80)
            return 0;
        code_point = (code_point << 6U) | (next & 0x3FU);
    }
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    return code_point < smallest || surrogate || code_point > 0x10FFFF ? 0 : length;
}

// Characters that act on a terminal or on how the line reads: the C0 and C1 controls, DEL, the
// bidirectional controls (the marks, embeddings, overrides and isolates, which turn the rest of a
// line around) and the line and paragraph separators, which break it.
bool acts_on_terminal(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void append_escaped(std::string& shown, std::string_view bytes)
{
    constexpr std::array<char, 17> hex_digits{"0123456789ABCDEF"};
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        shown += "\\x";
        shown += hex_digits[byte >> 4U];
        shown += hex_digits[byte & 0x0FU];
    }
}

} // namespace

std::string shown_name(std::string_view name)
{
    std::string shown;
    shown.reserve(name.size());
    while (!name.empty()) {
        char32_t code_point = 0;
        const std::size_t length = utf8_length(name, code_point);
        const std::size_t taken = length == 0 ? 1 : length;
        if (length == 0 || acts_on_terminal(code_point))
            append_escaped(shown, name.substr(0, taken));
        else
            shown += name.substr(0, taken);
        name.remove_prefix(taken);
    }
    return shown;
}

bool is_valid_utf8(std::string_view text)
{
    while (!text.empty()) {
        char32_t code_point = 0;
        const std::size_t length = utf8_length(text, code_point);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string_view without_cut_character(std::string_view text)
{
    constexpr std::size_t longest_character = 4;
    for (std::size_t back = 1; back < longest_character && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0U) == 0x80)
            continue; // a continuation byte: its lead is further back
        // The lead byte of a character that needs more bytes than are left.
        const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        const std::string_view whole = text.substr(0, text.size() - back);
        return needed > back && is_valid_utf8(whole) ? whole : text;
    }
    return text;
}

std::optional<std::u32string> utf8_code_points(std::string_view text)
{
    std::u32string points;
    while (!text.empty()) {
        char32_t code_point = 0;
        const std::size_t length = utf8_length(text, code_point);
        if (length == 0)
            return std::nullopt;
        points += code_point;
        text.remove_prefix(length);
    }
    return points;
}

std::string errno_text(int error)
{
    return std::strerror(error);
}

std::string message_text(std::string_view what, std::string_view name, std::string_view reason)
{
    std::string text(what);
    if (!name.empty()) {
        text += " '";
        text += shown_name(name);
        text += '\'';
    }
    text += ": ";
    text += reason;
    return text;
}

void report(std::string_view program, const failure& fault)
{
    write_message_line(std::string(program) + ": " +
                       message_text(fault.what, fault.name, fault.reason) + "\n");
}

void exit_for_memory(std::string_view program)
{
    static_cast<void>(std::fwrite(program.data(), 1, program.size(), stderr));
    static_cast<void>(std::fputs(": cannot convert: ", stderr));
    static_cast<void>(std::fputs(std::strerror(ENOMEM), stderr));
    static_cast<void>(std::fputc('\n', stderr));
    std::exit(EXIT_FAILURE);
}
