#include "run.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>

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

// The dialogue's answers: from lines edited at a terminal, or as they come.
struct dialogue {
    answer_reader reader;
    bool edited;
};

outcome<std::string> ask_answer(dialogue& talk, std::string_view prompt, std::string_view what,
                                bool file_name)
{
    outcome<std::optional<std::string>> answer =
        talk.edited ? talk.reader.ask_word_edited(prompt, file_name) : talk.reader.ask_word(prompt);
    if (!answer)
        return answer.fault();
    if (!answer.value())
        return failure{"no " + std::string(what), "", "standard input ended"};
    return std::move(*answer.value());
}

// Asks for a file name and checks it; returns the name that the answer stands for.
outcome<std::string> ask_file_name(dialogue& talk, std::string_view prompt, std::string_view what)
{
    outcome<std::string> answer = ask_answer(talk, prompt, what, true);
    if (!answer)
        return answer;
    if (outcome<void> checked = check_file_name(answer.value(), what); !checked)
        return checked.fault();
    return name_of_answer(answer.value(), what);
}

// The warning for an in-file cut at the limit, which the run goes on after.
void warn_if_cut(std::string_view program, const std::string& name, const in_file_read& read)
{
    if (!read.cut)
        return;
    const message_parts warning = cut_in_file();
    report(program, {warning.what, name, warning.reason});
}

// A warning of the out-file's writing, which the run goes on after.
void warn_if_any(std::string_view program, const std::optional<failure>& warning)
{
    if (warning)
        report(program, *warning);
}

// Converts one file of a batch, as the dialogue would with its stem as the data name and
// <stem>.out as the out-file.
outcome<void> convert_named_file(const std::string& name, working_image& image)
{
    // An empty name would be looked up as the working folder, and reported without a name.
    if (name.empty())
        return failure{"cannot convert", "", "an empty argument names no file"};
    // Read first, so that a folder or a missing file is refused for what it is.
    const outcome<in_file_read> read = read_in_file(name, image);
    if (!read)
        return read.fault();
    warn_if_cut(batch_program, name, read.value());
    const batch_target target = batch_target_of(name, path_separators());
    if (!target.fault.empty())
        return failure{"cannot convert", name, target.fault};
    const std::size_t length = convert_in_file(image, read.value().start.count, target.data_name);
    const outcome<out_file_written> written =
        write_out_file(target.out_file, image.data(), length, read.value().start.permissions);
    if (!written)
        return written.fault();
    warn_if_any(batch_program, written.value().warning);
    return write_line(converted_line(name, target.out_file));
}

// The dialogue from its first question to the out-file written.
outcome<void> converse(working_image& image)
{
    if (outcome<void> prepared = prepare_process(); !prepared)
        return prepared;
    dialogue talk{answer_reader(stdin, stdout), start_line_editor()};
    if (answers_may_start_with_a_mark())
        talk.reader.expect_byte_order_mark();
    const outcome<std::string> in_file_name =
        ask_file_name(talk, "Input In-File Name:", "in-file name");
    if (!in_file_name)
        return in_file_name.fault();
    const outcome<in_file_read> read = read_in_file(in_file_name.value(), image);
    if (!read)
        return read.fault();
    warn_if_cut(binconv_program, in_file_name.value(), read.value());
    const outcome<std::string> data_name =
        ask_answer(talk, "Input Data Name   :", "data name", false);
    if (!data_name)
        return data_name.fault();
    const outcome<std::string> out_file_name =
        ask_file_name(talk, "Input Out FileName:", "out-file name");
    if (!out_file_name)
        return out_file_name.fault();
    if (talk.edited)
        end_line_editor();
    const std::size_t length = convert_in_file(image, read.value().start.count, data_name.value());
    const outcome<out_file_written> written =
        write_out_file(out_file_name.value(), image.data(), length, read.value().start.permissions);
    if (!written)
        return written.fault();
    warn_if_any(binconv_program, written.value().warning);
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

outcome<in_file_read> read_in_file(const std::string& name, working_image& image)
{
    unsigned char* start = image.data() + in_file_offset;
    const outcome<file_start> read = read_file_start(name, start, in_file_limit + 1);
    if (!read)
        return read.fault();
    const in_file_verdict verdict = judge_in_file(read.value().count);
    if (verdict.in_count == 0) {
        const message_parts refusal = short_in_file();
        return failure{refusal.what, name, refusal.reason};
    }
    return in_file_read{read.value(), verdict.cut};
}

int run_binconv()
{
    std::set_new_handler([] { exit_for_memory(binconv_program); });
    // Static, so that it starts zero-filled at no cost and lies off the stack.
    static working_image image{};
    const outcome<void> converted = converse(image);
    if (converted)
        return EXIT_SUCCESS;
    report(binconv_program, converted.fault());
    return EXIT_FAILURE;
}

int run_binconv_batch(const outcome<std::vector<std::string>>& arguments)
{
    std::set_new_handler([] { exit_for_memory(batch_program); });
    if (!arguments) {
        report(batch_program, arguments.fault());
        return EXIT_FAILURE;
    }
    const std::vector<std::string>& names = arguments.value();
    if (outcome<void> prepared = prepare_process(); !prepared) {
        report(batch_program, prepared.fault());
        return EXIT_FAILURE;
    }
    if (names.empty()) {
        report(batch_program, {"nothing to convert", "", "name the files: binconv-batch FILE..."});
        return EXIT_FAILURE;
    }
    static working_image image{};
    int status = EXIT_SUCCESS;
    for (const std::string& name : names) {
        if (outcome<void> converted = convert_named_file(name, image); !converted) {
            report(batch_program, converted.fault());
            status = EXIT_FAILURE;
        }
    }
    return status;
}
