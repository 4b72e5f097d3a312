#include "run.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "batch.h"
#include "console.h"
#include "conversion.h"
#include "line_editor.h"
#include "platform.h"
#include "report.h"
#include "utf8.h"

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

// Asks for a file name and checks it; returns the name that the answer stands for.
std::string ask_file_name(std::string_view prompt, std::string_view what)
{
    const std::string answer = ask_answer(prompt, what, true);
    check_file_name(answer, what);
    return name_of_answer(answer, what);
}

// Converts one file of a batch, as the dialogue would with its stem as the data name and
// <stem>.out as the out-file; a failure is reported and thrown as file_failed.
void convert_named_file(const std::string& name, working_image& image)
{
    // An empty name would be looked up as the working folder, and reported without a name.
    if (name.empty())
        die("cannot convert", "", "an empty argument names no file");
    // Read first, so that a folder or a missing file is refused for what it is.
    const file_start read = read_in_file(name, image);
    const batch_target target = batch_target_of(name, path_separators());
    if (!target.fault.empty())
        die("cannot convert", name, target.fault);
    write_out_file(target.out_file, image.data(),
                   convert_in_file(image, read.count, target.data_name), read.permissions);
    write_line(converted_line(name, target.out_file));
}

} // namespace

void check_file_name(const std::string& name, std::string_view what)
{
    const std::string fault = file_name_fault(name);
    if (!fault.empty())
        die("cannot use " + std::string(what),
            answer_text(
                std::string(name.size() >= answer_capacity ? without_cut_character(name) : name)),
            fault);
}

file_start read_in_file(const std::string& name, working_image& image)
{
    unsigned char* start = image.data() + in_file_offset;
    const file_start read = read_file_start(name, start, in_file_limit + 1);
    const in_file_verdict verdict = judge_in_file(read.count);
    if (verdict.in_count == 0) {
        const message_parts failure = short_in_file();
        die(failure.what, name, failure.reason);
    }
    if (verdict.cut) {
        const message_parts warning = cut_in_file();
        report(warning.what, name, warning.reason);
    }
    return read;
}

int run_binconv()
{
    std::set_new_handler(die_for_memory);
    prepare_process();
    edited = start_line_editor();
    // Static, so that it starts zero-filled at no cost and lies off the stack.
    static working_image image{};
    const std::string in_file_name = ask_file_name("Input In-File Name:", "in-file name");
    const file_start read = read_in_file(in_file_name, image);
    const std::string data_name = ask_answer("Input Data Name   :", "data name", false);
    const std::string out_file_name = ask_file_name("Input Out FileName:", "out-file name");
    if (edited)
        end_line_editor();
    write_out_file(out_file_name, image.data(), convert_in_file(image, read.count, data_name),
                   read.permissions);
    tell_where_written(out_file_name);
    return EXIT_SUCCESS;
}

int run_binconv_batch(const std::vector<std::string>& names)
{
    std::set_new_handler(die_for_memory);
    name_messages_after("binconv-batch");
    prepare_process();
    if (names.empty())
        die("nothing to convert", "", "name the files: binconv-batch FILE...");
    static working_image image{};
    remember_open_files();
    go_on_after_failures(true);
    int status = EXIT_SUCCESS;
    for (const std::string& name : names) {
        try {
            convert_named_file(name, image);
        } catch (const file_failed&) {
            close_files_opened_since();
            status = EXIT_FAILURE;
        }
    }
    go_on_after_failures(false);
    return status;
}
