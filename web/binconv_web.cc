// The web page's side of binconv: the page's JavaScript only moves bytes in and out and shows
// the texts that come back. Every rule and every message is here or in the conversion code that
// the command-line tool shares.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "binconv.h"
#include "conversion.h"
#include "report.h"

namespace {

working_image image{};
std::string failure;
std::string warning;
std::string header;
std::string fields;

constexpr std::size_t hex_per_line = 16;

std::string hex_of(const unsigned char* bytes, std::size_t count, std::size_t per_line)
{
    constexpr std::array<char, 17> digits{"0123456789ABCDEF"};
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += i % per_line == 0 ? '\n' : ' ';
        text += digits[bytes[i] >> 4U];
        text += digits[bytes[i] & 0x0FU];
    }
    return text;
}

// Why a name typed into the page cannot be an answer: empty, or holding a blank, as at the
// prompt; an out-file name is the name of a download, so it cannot hold a folder either.
std::string answer_fault(std::string_view what, std::string_view name, bool file_name)
{
    if (name.empty())
        return message_text("no " + std::string(what), "", "it is empty");
    const std::string cannot = "cannot use " + std::string(what);
    if (name.find_first_of(blanks) != std::string_view::npos)
        return message_text(cannot, name, "it holds a blank");
    if (!file_name)
        return {};
    const std::size_t slash = name.find_first_of("/\\");
    if (slash != std::string_view::npos)
        return message_text(cannot, name, "it holds a '" + std::string(1, name[slash]) + "'");
    const std::string fault = file_name_fault(name);
    return fault.empty() ? fault : message_text(cannot, name, fault);
}

// The out-header's fields as the page lists them, one a line: the data name as stored (shown as
// names are in messages), the payload length, the four bytes carried from the source header.
std::string fields_of(std::size_t out_length)
{
    constexpr std::size_t name_offset = 1;
    constexpr std::size_t carried_offset = 20;
    constexpr std::size_t carried_count = 4;
    const auto* name = reinterpret_cast<const char*>(image.data() + name_offset);
    const std::string_view field(name, name_field_size);
    const std::string_view stored = field.substr(0, field.find('\0'));
    return shown_name(stored) + "\n" + std::to_string(out_length - out_header_size) + "\n" +
           hex_of(image.data() + carried_offset, carried_count, carried_count);
}

} // namespace

extern "C" {

// Where the page puts the start of the chosen in-file, and how many bytes of it: one more than
// is used, so that a longer in-file shows. The image is cleared first, so that a conversion owes
// nothing to the one before.
unsigned char* prepare_in_file()
{
    image.fill(0);
    return image.data() + in_file_offset;
}

std::size_t in_file_bytes_wanted()
{
    return in_file_limit + 1;
}

// How many bytes of a data name go into the out-header, and how many could.
std::size_t stored_name_bytes(const char* data_name)
{
    return std::min(std::string_view(data_name).size(), name_field_size);
}

std::size_t name_field_bytes()
{
    return name_field_size;
}

// Converts the `read` bytes that the page put in place (chosen says whether a file was chosen at
// all). Returns the out-file's length, its bytes at out_file(); or 0, with failure_text() saying
// why. warning_text() holds the warning for a long in-file, header_text() and fields_text() what
// the page shows of the out-header.
std::size_t convert(std::size_t read, int chosen, const char* in_file_name, const char* data_name,
                    const char* out_file_name)
{
    failure.clear();
    warning.clear();
    header.clear();
    fields.clear();
    if (chosen == 0) {
        failure = message_text("no in-file", "", "none was chosen");
        return 0;
    }
    const in_file_verdict verdict = judge_in_file(read);
    if (verdict.in_count == 0) {
        const message_parts parts = short_in_file();
        failure = message_text(parts.what, in_file_name, parts.reason);
        return 0;
    }
    failure = answer_fault("data name", data_name, false);
    if (failure.empty())
        failure = answer_fault("out-file name", out_file_name, true);
    if (!failure.empty())
        return 0;
    if (verdict.cut) {
        const message_parts parts = cut_in_file();
        warning = message_text(parts.what, in_file_name, parts.reason);
    }
    const std::size_t length = convert_in_file(image, read, data_name);
    header = hex_of(image.data(), out_header_size, hex_per_line);
    fields = fields_of(length);
    return length;
}

const unsigned char* out_file()
{
    return image.data();
}

const char* failure_text()
{
    return failure.c_str();
}

const char* warning_text()
{
    return warning.c_str();
}

const char* header_text()
{
    return header.c_str();
}

const char* fields_text()
{
    return fields.c_str();
}

} // extern "C"
