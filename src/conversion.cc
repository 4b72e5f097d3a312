/*
 * Applies the conversion's rules to a count of bytes read and to typed names. judge_in_file turns
 * the count into the bytes used, which convert_in_file needs before it fills the out header, and
 * the other helpers give the messages and the checks on answers.
 */
#include "conversion.h"

in_file_verdict judge_in_file(std::size_t read)
{
    if (read < source_header_size)
        return {};
    // One byte past in_file_limit is what shows the in-file is longer: in_file_limit + 1 bytes
    // read gives in_file_limit used and cut.
    if (read > in_file_limit)
        return {in_file_limit, true};
    return {read, false};
}

message_parts short_in_file()
{
    return {"cannot convert in-file",
            "shorter than the " + std::to_string(source_header_size) + "-byte source header"};
}

message_parts cut_in_file()
{
    const std::string limit = std::to_string(in_file_limit);
    return {"warning: using only the first " + limit + " bytes of in-file",
            "it is longer than " + limit + " bytes"};
}

std::string file_name_fault(std::string_view name)
{
    // The length is checked before the 0 byte, so a name that is too long and holds a 0 byte
    // reports its length; 256 bytes give "longer than 255 bytes".
    if (name.size() >= answer_capacity)
        return "longer than " + std::to_string(answer_capacity - 1) + " bytes";
    if (name.find('\0') != std::string_view::npos)
        return "it holds a 0 byte";
    return {};
}

unquoted_answer unquote_answer(std::string_view answer)
{
    if (!answer.starts_with('"'))
        return {.name = std::string(answer)};
    // A lone quote (size 1) also lands here, since its one quote cannot both open and close.
    if (answer.size() < 2 || !answer.ends_with('"'))
        return {.fault = "names with blanks cannot be answers: convert such a file with "
                         "binconv-batch"};
    if (answer.size() == 2)
        return {.fault = "the quotes hold no name"};
    return {.name = std::string(answer.substr(1, answer.size() - 2))};
}

std::size_t convert_in_file(working_image& image, std::size_t read, std::string_view data_name)
{
    const in_file_verdict verdict = judge_in_file(read);
    if (verdict.in_count == 0)
        return 0;
    fill_out_header(image, data_name, verdict.in_count);
    // The out-file's length is the in-file bytes used plus in_file_offset, where those bytes start
    // in the image.
    return in_file_offset + verdict.in_count;
}
