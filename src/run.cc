#include "run.h"

#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "line_editor.h"
#include "platform.h"
#include "report.h"

namespace {

// The image has room for one in-file byte past the limit, which tells a longer in-file without a
// second buffer.
static_assert(image_size - in_file_offset > in_file_limit);

// Whether answers come from lines edited at a terminal.
bool edited = false;

std::string ask_answer(std::string_view prompt, std::string_view what, bool file_name)
{
    std::optional<std::string> answer =
        edited ? ask_word_edited(stdout, prompt, file_name) : ask_word(stdin, stdout, prompt);
    if (!answer)
        die("no " + std::string(what), "", "standard input ended");
    return *answer;
}

} // namespace

void check_file_name(const std::string& name, std::string_view what)
{
    if (name.size() >= answer_capacity)
        die("cannot use " + std::string(what), name,
            "longer than " + std::to_string(answer_capacity - 1) + " bytes");
    if (name.find('\0') != std::string::npos)
        die("cannot use " + std::string(what), name, "it holds a 0 byte");
}

std::size_t read_in_file(const std::string& name, working_image& image)
{
    unsigned char* start = image.data() + in_file_offset;
    const std::size_t count = read_file_start(name, start, in_file_limit + 1);
    if (count < source_header_size)
        die("cannot convert in-file", name,
            "shorter than the " + std::to_string(source_header_size) + "-byte source header");
    if (count <= in_file_limit)
        return count;
    const std::string limit = std::to_string(in_file_limit);
    report("warning: using only the first " + limit + " bytes of in-file", name,
           "it is longer than " + limit + " bytes");
    return in_file_limit;
}

int run_binconv()
{
    prepare_process();
    edited = start_line_editor();
    // Static, so that it starts zero-filled at no cost and lies off the stack.
    static working_image image{};
    const std::string in_file_name = ask_answer("Input In-File Name:", "in-file name", true);
    check_file_name(in_file_name, "in-file name");
    const std::size_t in_count = read_in_file(in_file_name, image);
    const std::string data_name = ask_answer("Input Data Name   :", "data name", false);
    const std::string out_file_name = ask_answer("Input Out FileName:", "out-file name", true);
    check_file_name(out_file_name, "out-file name");
    fill_out_header(image, data_name, in_count);
    write_out_file(out_file_name, image.data(), in_file_offset + in_count);
    return EXIT_SUCCESS;
}
