#include "download_name.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>

#include "shown_name.h"
#include "utf8.h"

namespace {

using code_point_range = std::pair<char32_t, char32_t>;

// Unicode's format characters (general category Cf, Unicode 15.1): invisible, and replaced by
// browsers when they save a file.
constexpr std::array<code_point_range, 21> format_characters{{
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

// The white space beyond ASCII's blanks, which browsers drop at either end of a name; all but the
// ideographic space are also replaced, or dropped, anywhere in it.
constexpr std::array<code_point_range, 7> other_white_space{{
    {0x00A0, 0x00A0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
}};
constexpr std::span<const code_point_range> replaced_white_space =
    std::span(other_white_space).first<other_white_space.size() - 1>();

// Characters that no file name may hold on some system, or that a browser replaces ('%', which
// one reads as the start of an escape, and '~'), and the end that some systems drop.
constexpr std::string_view reserved_characters = "\"%*:<>?|~";
constexpr std::string_view dropped_ends = ".";

// Extensions of files that a desktop runs or follows when opened: browsers save a download named
// so under another name, or with another extension added.
constexpr std::array<std::string_view, 5> unsafe_extensions{".desktop", ".lnk", ".local", ".scf",
                                                            ".url"};

// The names that Windows opens as devices, in any letter case and whatever follows them after a
// dot: a browser there saves a download named so under another name.
constexpr std::array<std::string_view, 22> device_names{
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

bool is_in(char32_t c, std::span<const code_point_range> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const code_point_range& r) { return c >= r.first && c <= r.second; });
}

bool is_control(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// U+FDD0 to U+FDEF, and the last two code points of every plane.
bool is_noncharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFEU) == 0xFFFEU;
}

// "U+" and at least four hex digits, as Unicode names a code point.
std::string code_point_text(char32_t c)
{
    constexpr unsigned byte_bits = 8;
    const std::string digits = hex_byte(static_cast<unsigned char>(c >> (2 * byte_bits))) +
                               hex_byte(static_cast<unsigned char>(c >> byte_bits)) +
                               hex_byte(static_cast<unsigned char>(c));
    constexpr std::size_t fewest_digits = 4;
    const std::size_t first =
        std::min(digits.find_first_not_of('0'), digits.size() - fewest_digits);
    return "U+" + digits.substr(first);
}

std::string character_fault(char32_t c)
{
    if (is_control(c))
        return "it holds the control character " + code_point_text(c);
    if (is_in(c, format_characters))
        return "it holds the invisible character " + code_point_text(c);
    if (is_noncharacter(c))
        return "it holds the noncharacter " + code_point_text(c);
    if (is_in(c, replaced_white_space))
        return "it holds the blank " + code_point_text(c);
    if (c < 0x80 && reserved_characters.find(static_cast<char>(c)) != std::string_view::npos)
        return "it holds a '" + std::string(1, static_cast<char>(c)) + "'";
    return {};
}

std::string extension_fault(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    const std::string extension = ascii_lower_case(name.substr(dot));
    if (std::find(unsafe_extensions.begin(), unsafe_extensions.end(), extension) ==
        unsafe_extensions.end())
        return {};
    return "it ends with '" + std::string(name.substr(dot)) + "'";
}

std::string end_fault(char32_t c, std::string_view end)
{
    const std::string where = "it " + std::string(end) + " with ";
    if (c < 0x80 && dropped_ends.find(static_cast<char>(c)) != std::string_view::npos)
        return where + "a '" + std::string(1, static_cast<char>(c)) + "'";
    if (is_in(c, other_white_space))
        return where + "the blank " + code_point_text(c);
    return {};
}

// Windows takes a name's part before its first dot, without the blanks that end it, for the device
// of that name: "con", "Con.out" and "CON ..out" all name CON.
std::string device_fault(std::string_view name)
{
    std::string base = ascii_upper_case(name.substr(0, name.find('.')));
    base.erase(base.find_last_not_of(' ') + 1);
    if (std::find(device_names.begin(), device_names.end(), base) == device_names.end())
        return {};
    return "it names the Windows device " + base;
}

// Chromium saves a name made only of '-' and '_' as "download".
std::string dashes_fault(std::string_view name)
{
    if (name.find_first_not_of("-_") != std::string_view::npos)
        return {};
    return "it holds only '-' and '_'";
}

} // namespace

std::string download_name_fault(std::string_view name)
{
    if (name.empty())
        return {};
    const std::optional<std::u32string> points = utf8_code_points(name);
    if (!points)
        return "it is not valid UTF-8";
    for (const char32_t c : *points) {
        std::string fault = character_fault(c);
        if (!fault.empty())
            return fault;
    }
    std::string fault = end_fault(points->front(), "starts");
    if (fault.empty())
        fault = end_fault(points->back(), "ends");
    if (fault.empty())
        fault = extension_fault(name);
    if (fault.empty())
        fault = dashes_fault(name);
    return fault.empty() ? device_fault(name) : fault;
}

std::string shown_name_fault(std::string_view name)
{
    const std::optional<std::size_t> at = first_shown_otherwise(name);
    if (!at)
        return {};
    const utf8_character c = decode_utf8(name.substr(*at));
    if (c.length == 0)
        return "it is not valid UTF-8";
    return "it holds " + code_point_text(c.code) + ", which the page does not show as typed";
}
