/*
 * check_out_file takes a file's first bytes and real size, refuses anything shorter than the
 * out-header, then runs one checker per field over a fixed-size view of the header. Each checker
 * returns a field_check whose should_be is empty when the field is right, and hex_bytes spells the
 * bytes in both texts. The summary is built afterwards from the fields whose should_be is set, so
 * the checkers share no state and their order only sets the order of fields and of names in the
 * summary.
 */
#include "out_file_check.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "conversion.h"
#include "out_header.h"
#include "shown_name.h"
#include "utf8.h"

namespace {

// 65536 minus the 7-byte source header gives 65529, since the payload counts only the in-file's
// bytes after its source header.
constexpr std::size_t largest_payload = in_file_limit - source_header_size;

using header_bytes = std::span<const unsigned char, out_header_size>;

field_check check_leading_byte(header_bytes header)
{
    const std::array<unsigned char, 1> expected{leading_byte};
    const std::string found = hex_bytes(header.first(1));
    // The found byte is always shown, and the expected one only when it differs.
    return {"Leading byte (0)", found, header[0] == leading_byte ? "" : hex_bytes(expected)};
}

// The tool stores a data name of one word, so at least one byte and no blank, then pads the
// field with 0 bytes: the name is the field without its trailing 0 bytes.
field_check check_data_name(header_bytes header)
{
    const std::string name = stored_data_name(header);
    // An all-0 field fails, and so does a name holding any byte of blanks; a 0 byte inside the
    // name stays in it, since only trailing 0 bytes are dropped.
    const bool one_word = !name.empty() && name.find_first_of(blanks) == std::string::npos;
    const std::string found = name.empty() ? "none: all 0 bytes" : shown_name(name);
    return {"Data name (1 to 14)", found,
            one_word ? "" : "1 to 14 bytes with no blank, then 0 bytes"};
}

field_check check_separators(header_bytes header)
{
    const auto found = header.subspan(separators_offset, separators.size());
    const bool as_written = std::equal(found.begin(), found.end(), separators.begin());
    return {"Separators (15 to 17)", hex_bytes(found), as_written ? "" : hex_bytes(separators)};
}

// The length field holds what follows the out-header in the file itself.
field_check check_payload_length(header_bytes header, std::uint64_t size)
{
    // Low byte first: bytes E1 03 read as 0x3E1, that is 993.
    const unsigned length = static_cast<unsigned>(header[length_offset]) |
                            (static_cast<unsigned>(header[length_offset + 1]) << 8U);
    // check_out_file has already refused a size below out_header_size, so this cannot wrap: a size
    // of 500 gives 372.
    const std::uint64_t payload = size - out_header_size;
    std::string should_be;
    // Checked first: a payload too large for any out-file is reported as such, not compared with
    // the stored length.
    if (payload > largest_payload)
        should_be = "the file holds " + std::to_string(payload) +
                    " bytes after the out-header, more than an out-file's " +
                    std::to_string(largest_payload);
    else if (length != payload)
        should_be = std::to_string(payload) + ", the bytes after the out-header";
    return {"Payload length (18 to 19)", std::to_string(length), should_be};
}

field_check check_carried_bytes(header_bytes header)
{
    const auto found = header.subspan(carried_offset, carried_from.size());
    std::array<unsigned char, carried_from.size()> expected{};
    // The expected bytes come from the source header at in_file_offset, header bytes 122, 123, 126
    // and 127, so changing byte 127 marks this field.
    for (std::size_t i = 0; i < carried_from.size(); ++i)
        expected[i] = header[in_file_offset + carried_from[i]];
    const bool as_written = std::equal(found.begin(), found.end(), expected.begin());
    return {"Carried bytes (20 to 23)", hex_bytes(found),
            as_written ? "" : hex_bytes(expected) + ", source-header bytes 1, 2, 5 and 6"};
}

field_check check_zero_area(header_bytes header)
{
    // Bytes 24 to 120, 97 of them, between the carried bytes and the source header.
    const auto area = header.subspan(zero_area_offset, in_file_offset - zero_area_offset);
    const auto first =
        std::find_if(area.begin(), area.end(), [](unsigned char c) { return c != 0; });
    const std::string field = "Zero area (24 to " + std::to_string(in_file_offset - 1) + ")";
    if (first == area.end())
        return {field, "all 0", ""};
    const auto others =
        std::count_if(area.begin(), area.end(), [](unsigned char c) { return c != 0; });
    // The first nonzero byte's place is given as a header offset: nonzero bytes at 30 and 120 give
    // "2 bytes not 0, the first at 30".
    const auto at = zero_area_offset + static_cast<std::size_t>(first - area.begin());
    return {field, std::to_string(others) + " bytes not 0, the first at " + std::to_string(at),
            "all 0"};
}

field_check show_source_header(header_bytes header)
{
    // Only shown, never marked: a change in it surfaces through the carried bytes.
    return {"Source header (121 to 127)", hex_bytes(header.subspan(in_file_offset)), ""};
}

} // namespace

out_file_check check_out_file(std::span<const unsigned char> start, std::uint64_t size)
{
    // Both must reach the out-header: start may be short when the file is, and fields then stay
    // empty.
    if (start.size() < out_header_size || size < out_header_size)
        return {{},
                false,
                "not an out-file: shorter than the " + std::to_string(out_header_size) +
                    "-byte out-header"};
    // The size check above makes this fixed-extent view valid for every checker.
    const header_bytes header = start.first<out_header_size>();
    out_file_check check;
    check.fields = {check_leading_byte(header),  check_data_name(header),
                    check_separators(header),    check_payload_length(header, size),
                    check_carried_bytes(header), check_zero_area(header),
                    show_source_header(header)};
    // The fields at fault, named in the summary as "wrong leading byte, payload length".
    std::string wrong;
    for (const field_check& field : check.fields) {
        if (field.should_be.empty())
            continue;
        // The label without its byte range, first letter lowered: "Payload length (18 to 19)"
        // becomes "payload length".
        std::string name = field.field.substr(0, field.field.find(" ("));
        name[0] = ascii_lower(name[0]);
        // The first name gets "wrong ", the others ", ", as in "wrong leading byte, zero area".
        wrong += (wrong.empty() ? "wrong " : ", ") + name;
    }
    // Well-formed exactly when no field has an expected value set.
    check.well_formed = wrong.empty();
    check.summary =
        check.well_formed ? "a well-formed out-file" : "not a well-formed out-file: " + wrong;
    return check;
}

std::string hex_bytes(std::span<const unsigned char> bytes)
{
    std::string text;
    for (const unsigned char byte : bytes) {
        // A space goes before every byte but the first; an empty span gives an empty string.
        if (!text.empty())
            text += ' ';
        text += hex_byte(byte);
    }
    return text;
}
