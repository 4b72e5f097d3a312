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

namespace {

constexpr std::string_view binconv_name = "binconv";
constexpr std::string_view batch_name = "binconv-batch";

// The image has room for one in-file byte past the limit, which tells a longer in-file without a
// second buffer.
static_assert(image_size - in_file_offset > in_file_limit);

outcome<std::string> ask_answer(bool edited, std::string_view prompt, std::string_view what,
                                bool file_name)
{
    std::optional<std::string> answer =
        edited ? ask_word_edited(stdout, prompt, file_name) : ask_word(stdin, stdout, prompt);
    if (!answer)
        return failure{"no " + std::string(what), "", "standard input ended"};
    return *answer;
}

// Asks for a file name and checks it; returns the name that the answer stands for.
outcome<std::string> ask_file_name(bool edited, std::string_view prompt, std::string_view what)
{
    const outcome<std::string> answer = ask_answer(edited, prompt, what, true);
    if (!answer)
        return answer.fault();
    if (const outcome<void> checked = check_file_name(answer.value(), what); !checked)
        return checked.fault();
    return name_of_answer(answer.value(), what);
}

// Converts one file of a batch, as the dialogue would with its stem as the data name and
// <stem>.out as the out-file.
outcome<void> convert_named_file(const std::string& name, working_image& image)
{
    // An empty name would be looked up as the working folder, and reported without a name.
    if (name.empty())
        return failure{"cannot convert", "", "an empty argument names no file"};
    // Read first, so that a folder or a missing file is refused for what it is.
    const outcome<file_start> read = read_in_file(batch_name, name, image);
    if (!read)
        return read.fault();
    const batch_target target = batch_target_of(name, path_separators());
    if (!target.fault.empty())
        return failure{"cannot convert", name, target.fault};
    const outcome<void> written = write_out_file(
        target.out_file, image.data(), convert_in_file(image, read.value().count, target.data_name),
        read.value().permissions);
    if (!written)
        return written;
    return write_line(converted_line(name, target.out_file));
}

// The whole dialogue and conversion; the failure that stopped it, if one did.
outcome<void> converse(working_image& image)
{
    if (const outcome<void> prepared = prepare_process(); !prepared)
        return prepared;
    const bool edited = start_line_editor();
    const outcome<std::string> in_file_name =
        ask_file_name(edited, "Input In-File Name:", "in-file name");
    if (!in_file_name)
        return in_file_name.fault();
    const outcome<file_start> read = read_in_file(binconv_name, in_file_name.value(), image);
    if (!read)
        return read.fault();
    const outcome<std::string> data_name =
        ask_answer(edited, "Input Data Name   :", "data name", false);
    if (!data_name)
        return data_name.fault();
    const outcome<std::string> out_file_name =
        ask_file_name(edited, "Input Out FileName:", "out-file name");
    if (!out_file_name)
        return out_file_name.fault();
    if (edited)
        end_line_editor();
    const outcome<void> written = write_out_file(
        out_file_name.value(), image.data(),
        convert_in_file(image, read.value().count, data_name.value()), read.value().permissions);
    if (!written)
        return written;
    return tell_where_written(out_file_name.value());
}

} // namespace

outcome<void> check_file_name(const std::string& name, std::string_view what)
{
    const std::string fault = file_name_fault(name);
    if (fault.empty())
        return {};
    return failure{"cannot use " + std::string(what),
                   answer_text(std::string(
                       name.size() >= answer_capacity ? without_cut_character(name) : name)),
                   fault};
}

outcome<file_start> read_in_file(std::string_view program, const std::string& name,
                                 working_image& image)
{
    unsigned char* start = image.data() + in_file_offset;
    const outcome<file_start> read = read_file_start(name, start, in_file_limit + 1);
    if (!read)
        return read;
    const in_file_verdict verdict = judge_in_file(read.value().count);
    if (verdict.in_count == 0) {
        const message_parts fault = short_in_file();
        return failure{fault.what, name, fault.reason};
    }
    if (verdict.cut) {
        const message_parts warning = cut_in_file();
        report(program, failure{warning.what, name, warning.reason});
    }
    return read;
}

int run_binconv()
{
    std::set_new_handler([] { die_for_memory(); });
    // Static, so that it starts zero-filled at no cost and lies off the stack.
    static working_image image{};
    const outcome<void> done = converse(image);
    if (!done) {
        report(binconv_name, done.fault());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

int run_binconv_batch(const std::vector<std::string>& names)
{
    std::set_new_handler([] { die_for_memory(batch_name.data()); });
    if (const outcome<void> prepared = prepare_process(); !prepared) {
        report(batch_name, prepared.fault());
        return EXIT_FAILURE;
    }
    if (names.empty()) {
        report(batch_name,
               failure{"nothing to convert", "", "name the files: binconv-batch FILE..."});
        return EXIT_FAILURE;
    }
    static working_image image{};
    int status = EXIT_SUCCESS;
    for (const std::string& name : names) {
        if (const outcome<void> converted = convert_named_file(name, image); !converted) {
            report(batch_name, converted.fault());
            status = EXIT_FAILURE;
        }
    }
    return status;
}
