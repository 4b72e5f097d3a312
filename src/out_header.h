// binconv: the sizes of the source header and the out-header, and the filling of the out-header.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::size_t out_header_size = 128;
inline constexpr std::size_t source_header_size = 7;
inline constexpr std::size_t in_file_limit = 65536;
inline constexpr std::size_t name_field_size = 14;

// The out-header's fields, written by fill_out_header and read back by the page and its check:
// the leading byte, the data name padded with 0 bytes, three separator bytes, the payload length
// (low byte first), four bytes carried from the source header, then 0 bytes up to the source
// header itself, which ends the out-header.
inline constexpr unsigned char leading_byte = 0x01;
inline constexpr std::size_t name_field_offset = 1;
inline constexpr std::size_t separators_offset = name_field_offset + name_field_size;
inline constexpr std::array<unsigned char, 3> separators{0x0D, 0x00, 0x0D};
inline constexpr std::size_t length_offset = separators_offset + separators.size();
inline constexpr std::size_t carried_offset = length_offset + 2;
// The source-header bytes carried, in their order.
inline constexpr std::array<std::size_t, 4> carried_from{1, 2, 5, 6};
inline constexpr std::size_t zero_area_offset = carried_offset + carried_from.size();

// The in-file is placed so that its source header ends the out-header and its payload follows it.
inline constexpr std::size_t in_file_offset = out_header_size - source_header_size;
inline constexpr std::size_t image_size = out_header_size + in_file_limit;

// The out-file as it is assembled: the out-header, then the payload.
using working_image = std::array<unsigned char, image_size>;

// Sets the generated out-header bytes 0 to 23 of an image whose in-file bytes, in_count of them
// (source_header_size to in_file_limit), are already in place from in_file_offset on.
void fill_out_header(working_image& image, std::string_view data_name, std::size_t in_count);

// The data name as an out-header stores it: its field without the 0 bytes that pad it.
std::string stored_data_name(std::span<const unsigned char, out_header_size> header);
