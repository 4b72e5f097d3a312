#include <algorithm>

#include "out_header.h"

void fill_out_header(working_image& image, std::string_view data_name, std::size_t in_count)
{
    const std::size_t payload_length = in_count - source_header_size;
    const auto* source_header = image.begin() + in_file_offset;

    image[0] = leading_byte;

    // Only the first bytes of a longer data name fit; a shorter one is padded with 0 bytes.
    auto* name_field = image.begin() + name_field_offset;
    std::fill_n(name_field, name_field_size, 0);
    std::copy_n(data_name.begin(), std::min(data_name.size(), name_field_size), name_field);

    std::copy(separators.begin(), separators.end(), image.begin() + separators_offset);

    image[length_offset] = static_cast<unsigned char>(payload_length & 0xFFU);
    image[length_offset + 1] = static_cast<unsigned char>((payload_length >> 8U) & 0xFFU);

    // Single bytes, carried in their own order: no value is formed from them.
    for (std::size_t i = 0; i < carried_from.size(); ++i)
        image[carried_offset + i] = source_header[carried_from[i]];
}

std::string stored_data_name(std::span<const unsigned char, out_header_size> header)
{
    const auto field = header.subspan<name_field_offset, name_field_size>();
    const auto last =
        std::find_if(field.rbegin(), field.rend(), [](unsigned char c) { return c != 0; });
    return {field.begin(), last.base()};
}
