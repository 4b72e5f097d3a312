#include <algorithm>

#include "binconv.h"

namespace {
constexpr unsigned char leading_byte = 0x01;
constexpr unsigned char carriage_return = 0x0D;
constexpr std::size_t name_field_offset = 1;
constexpr std::size_t length_offset = 18;
constexpr std::size_t carried_offset = 20;
} // namespace

void fill_out_header(working_image& image, std::string_view data_name, std::size_t in_count)
{
    const std::size_t payload_length = in_count - source_header_size;
    const auto* source_header = image.begin() + in_file_offset;

    image[0] = leading_byte;

    // Only the first bytes of a longer data name fit; a shorter one is padded with 0 bytes.
    auto* name_field = image.begin() + name_field_offset;
    std::fill_n(name_field, name_field_size, 0);
    std::copy_n(data_name.begin(), std::min(data_name.size(), name_field_size), name_field);

    image[15] = carriage_return;
    image[16] = 0;
    image[17] = carriage_return;

    image[length_offset] = static_cast<unsigned char>(payload_length & 0xFFU);
    image[length_offset + 1] = static_cast<unsigned char>((payload_length >> 8U) & 0xFFU);

    // Single bytes, carried in their own order: no value is formed from them.
    image[carried_offset] = source_header[1];
    image[carried_offset + 1] = source_header[2];
    image[carried_offset + 2] = source_header[5];
    image[carried_offset + 3] = source_header[6];
}
