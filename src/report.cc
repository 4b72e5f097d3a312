#include "report.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string shown_name(std::string_view name)
{
    constexpr std::array<char, 17> hex_digits{"0123456789ABCDEF"};
    std::string shown;
    shown.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += hex_digits[byte >> 4U];
            shown += hex_digits[byte & 0x0FU];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string errno_text(int error)
{
    return std::strerror(error);
}

void report(std::string_view what, std::string_view name, std::string_view reason)
{
    std::string line = "binconv: ";
    line += what;
    if (!name.empty()) {
        line += " '";
        line += shown_name(name);
        line += '\'';
    }
    line += ": ";
    line += reason;
    line += '\n';
    // Nothing is left to tell of a failure to write standard error.
    static_cast<void>(std::fwrite(line.data(), 1, line.size(), stderr));
}

void die(std::string_view what, std::string_view name, std::string_view reason)
{
    report(what, name, reason);
    std::exit(EXIT_FAILURE);
}
