// The web page's side of binconv: the page's JavaScript only moves bytes in and out and shows
// the texts that come back. Every rule and every message is here or in the conversion code that
// the command-line tool shares.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "conversion.h"
#include "download_name.h"
#include "out_file_check.h"
#include "out_header.h"
#include "shown_name.h"
#include "utf8.h"

namespace {

// A name as the page hands it over: only its first answer_capacity bytes, which is all that any
// rule needs, and whether there was more. A name of any length costs no more than that.
struct typed_name {
    std::array<char, answer_capacity> bytes{};
    std::size_t length = 0;
    bool cut = false;
};

// The names' places: the in-file's (or the checked file's), the data name, the out-file name.
enum name_slot : int { in_file_slot, data_name_slot, out_file_slot, name_slots };
// The field that a failure is about, for the page to mark.
enum fault_field : int { no_field, in_file_field, data_name_field, out_file_field };

constexpr std::string_view zip_name = "binconv-out.zip";
constexpr std::size_t header_line = 16;

working_image image{};
std::array<typed_name, name_slots> names{};
std::string failure;
fault_field failure_at = no_field;
std::string warning;
std::string header;
std::string fields;
std::string saved;
std::string out_name;
std::string check_lines;
// A name that the page asked for: a suggestion, or one shown as messages show names.
std::string asked_name;
// The out-file names given in this batch, in lower case: two that differ only in case would be
// one file where the zip is unpacked.
std::vector<std::string> batch_names;

std::string_view name_of(name_slot slot)
{
    const typed_name& name = names[static_cast<std::size_t>(slot)];
    return {name.bytes.data(), name.length};
}

// The name as messages tell it (told_start).
std::string told_name(name_slot slot)
{
    return told_start(name_of(slot), names[static_cast<std::size_t>(slot)].cut);
}

void clear_texts()
{
    failure.clear();
    failure_at = no_field;
    warning.clear();
    header.clear();
    fields.clear();
    saved.clear();
    out_name.clear();
}

void fail(fault_field field, std::string_view what, std::string_view name, std::string_view reason)
{
    failure = message_text(what, name, reason);
    failure_at = field;
}

// Why the tool could not take a name as a file name: longer than it takes, or holding a 0 byte.
// A name cut short was longer than the page copies, so longer than the tool takes.
std::string file_fault(std::string_view name, bool cut)
{
    static const std::string too_long(answer_capacity, 'n');
    return file_name_fault(cut ? too_long : name);
}

// Why an out-file name cannot be saved as typed: it would not be one answer, it names a folder,
// the tool could not take it, or a browser would save it under another name.
std::string out_name_fault(std::string_view name, bool cut)
{
    const std::size_t separator = name.find_first_of("/\\");
    if (separator != std::string_view::npos)
        return "it holds a '" + std::string(1, name[separator]) + "'";
    std::string fault = file_fault(name, cut);
    if (!fault.empty())
        return fault;
    fault = download_name_fault(name);
    return fault.empty() ? fault : fault + ", which browsers do not save as typed";
}

// Why the out-file cannot be downloaded under this name and told as saved under it: browsers save
// no longer name, and the status shows the name as messages show names.
std::string download_fault(std::string_view name, bool cut)
{
    if (cut || name.size() > longest_download_name)
        return "longer than " + std::to_string(longest_download_name) +
               " bytes, the most that browsers save";
    const std::string fault = out_name_fault(name, cut);
    return fault.empty() ? shown_name_fault(name) : fault;
}

// Whether a typed name can be used: one word, and an out-file name one that is saved and shown as
// typed.
bool name_usable(name_slot slot, fault_field field, std::string_view what)
{
    const std::string_view name = name_of(slot);
    if (name.empty()) {
        fail(field, "no " + std::string(what), "", "it is empty");
        return false;
    }
    const std::string cannot = "cannot use " + std::string(what);
    if (name.find_first_of(blanks) != std::string_view::npos) {
        fail(field, cannot, told_name(slot), "it holds a blank");
        return false;
    }
    const bool cut = names[static_cast<std::size_t>(slot)].cut;
    const std::string fault = slot == out_file_slot ? download_fault(name, cut) : "";
    if (!fault.empty()) {
        fail(field, cannot, told_name(slot), fault);
        return false;
    }
    return true;
}

// Whether the in-file can be converted at all: its name is one the tool takes, and it holds a
// source header. Warns when only its first bytes are used.
bool in_file_usable(std::size_t read)
{
    const std::string name_fault = file_fault(name_of(in_file_slot), names[in_file_slot].cut);
    if (!name_fault.empty()) {
        fail(in_file_field, "cannot use in-file name", told_name(in_file_slot), name_fault);
        return false;
    }
    const in_file_verdict verdict = judge_in_file(read);
    if (verdict.in_count == 0) {
        const message_parts parts = short_in_file();
        fail(in_file_field, parts.what, told_name(in_file_slot), parts.reason);
        return false;
    }
    if (verdict.cut) {
        const message_parts parts = cut_in_file();
        warning = message_text(parts.what, told_name(in_file_slot), parts.reason);
    }
    return true;
}

// The out-header's fields as the page lists them, one a line: the data name as stored, without the
// 0 bytes that pad it (shown as names are in messages), the payload length, the four bytes
// carried from the source header.
std::string fields_of(std::size_t out_length)
{
    return shown_name(stored_data_name(std::span(image).first<out_header_size>())) + "\n" +
           std::to_string(out_length - out_header_size) + "\n" +
           hex_bytes(std::span(image).subspan(carried_offset, carried_from.size()));
}

std::string header_of()
{
    std::string text;
    for (std::size_t line = 0; line < out_header_size; line += header_line)
        text += (line == 0 ? "" : "\n") + hex_bytes(std::span(image).subspan(line, header_line));
    return text;
}

// What binconv-batch makes of the in-file: its out-file and data name, or why it cannot convert
// it. A name on the page has no folder part.
batch_target target_of_in_file()
{
    return batch_target_of(name_of(in_file_slot), "");
}

// Whether the out-file name that binconv-batch gives an in-file can be used in this batch.
bool batch_name_usable(const std::string& out)
{
    const std::string fault = out_name_fault(out, false);
    if (!fault.empty()) {
        fail(in_file_field, "cannot use out-file name", out, fault);
        return false;
    }
    if (std::find(batch_names.begin(), batch_names.end(), ascii_lower_case(out)) !=
        batch_names.end()) {
        fail(in_file_field, "cannot use out-file name", out, "another in-file is saved under it");
        return false;
    }
    return true;
}

} // namespace

extern "C" {

// Where the page puts a name's first bytes (at most name_capacity() of them, whole characters),
// then says how many it put there and whether the name had more.
char* name_buffer(int slot)
{
    return names[static_cast<std::size_t>(slot)].bytes.data();
}

std::size_t name_capacity()
{
    return answer_capacity;
}

void name_written(int slot, std::size_t length, int cut)
{
    typed_name& name = names[static_cast<std::size_t>(slot)];
    name.length = std::min(length, name.bytes.size());
    name.cut = cut != 0;
}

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

// How many bytes of the data name go into the out-header, and how many could.
std::size_t stored_name_bytes()
{
    return std::min(name_of(data_name_slot).size(), name_field_size);
}

std::size_t name_field_bytes()
{
    return name_field_size;
}

// The data name and out-file name that an in-file suggests, as binconv-batch names them: its stem,
// and the stem with ".out"; none for a name that binconv-batch refuses.
const char* suggested_data_name()
{
    asked_name = target_of_in_file().data_name;
    return asked_name.c_str();
}

const char* suggested_out_name()
{
    asked_name = target_of_in_file().out_file;
    return asked_name.c_str();
}

// Converts the `read` bytes that the page put in place with the typed names (chosen says whether
// an in-file was chosen at all). Returns the out-file's length, its bytes at out_file(); or 0, with
// failure_text() saying why and failure_field() which field is at fault. warning_text() holds the
// warning for a long in-file, header_text() and fields_text() what the page shows of the
// out-header, saved_text() what the page tells once the out-file is saved.
std::size_t convert(std::size_t read, int chosen)
{
    clear_texts();
    if (chosen == 0) {
        fail(in_file_field, "no in-file", "", "none was chosen");
        return 0;
    }
    if (!in_file_usable(read) || !name_usable(data_name_slot, data_name_field, "data name") ||
        !name_usable(out_file_slot, out_file_field, "out-file name")) {
        warning.clear();
        return 0;
    }
    const std::size_t length = convert_in_file(image, read, name_of(data_name_slot));
    header = header_of();
    fields = fields_of(length);
    out_name = name_of(out_file_slot);
    saved = "Saved " + shown_name(out_name) + " (" + std::to_string(length) + " bytes).";
    return length;
}

// The failure for an in-file (or, checked, an out-file) that the browser could not read when it was
// chosen. Browsers give different errors, and some a text of their own, for the same cause: the
// page tells them all alike.
void read_failure(int out_file)
{
    clear_texts();
    const std::string what = out_file != 0 ? "cannot read out-file" : "cannot read in-file";
    fail(in_file_field, what, told_name(in_file_slot),
         "the browser cannot read it (moved, deleted, or not readable): choose it again");
}

void folder_failure(int out_file)
{
    clear_texts();
    const std::string what = out_file != 0 ? "cannot open out-file" : "cannot open in-file";
    fail(in_file_field, what, told_name(in_file_slot),
         "it is a folder: choose or drop the files in it");
}

// Several in-files, each converted as binconv-batch converts it (batch_target_of): the data name
// is its stem, the out-file name the stem with ".out"; a name holding a blank is skipped.
// start_batch() begins one; convert_in_batch() converts the in-file whose name and bytes are in
// place, giving the out-file's length (its name in out_name_text()) or 0 with failure_text().
void start_batch()
{
    batch_names.clear();
}

std::size_t convert_in_batch(std::size_t read)
{
    clear_texts();
    if (name_of(in_file_slot).find_first_of(blanks) != std::string_view::npos) {
        fail(in_file_field, "skipped", told_name(in_file_slot),
             "a name with blanks cannot be an answer");
        return 0;
    }
    // Read first, as binconv-batch reads first: a file too short is told so whatever its name.
    if (!in_file_usable(read)) {
        warning.clear();
        return 0;
    }
    const batch_target target = target_of_in_file();
    if (!target.fault.empty()) {
        fail(in_file_field, "cannot convert", told_name(in_file_slot), target.fault);
        warning.clear();
        return 0;
    }
    if (!batch_name_usable(target.out_file)) {
        warning.clear();
        return 0;
    }
    batch_names.push_back(ascii_lower_case(target.out_file));
    out_name = target.out_file;
    return convert_in_file(image, read, target.data_name);
}

const char* zip_file_name()
{
    return zip_name.data();
}

// What the page tells of a batch: the zip saved, and how many in-files could not be converted.
void batch_summary(std::size_t converted, std::size_t total, std::size_t zip_size)
{
    clear_texts();
    const std::string in_files = std::to_string(total) + " in-files";
    if (converted == 0) {
        fail(in_file_field, "no out-file", "", "none of the " + in_files + " could be converted");
        return;
    }
    saved = "Saved " + std::string(zip_name) + " (" + std::to_string(zip_size) +
            " bytes): " + std::to_string(converted) + " of " + in_files + " converted.";
    if (converted < total)
        fail(in_file_field,
             "cannot convert " + std::to_string(total - converted) + " of " + in_files, "",
             "the table says why");
}

// The failure for several files dropped onto the checker at once, which checks one.
void several_checked(std::size_t count)
{
    clear_texts();
    fail(in_file_field, "cannot check " + std::to_string(count) + " files at once", "",
         "choose or drop one out-file");
}

// Where the page puts the first bytes of a file to check, at most out_header_size of them.
unsigned char* prepare_check()
{
    image.fill(0);
    return image.data();
}

// Checks the file whose name and first `read` bytes are in place, `size` bytes long in all. Its
// fields are in check_text(), one a line as field, found and what it should be, separated by tabs;
// its last line says whether it is an out-file. Returns whether it is a well-formed one.
int check(std::size_t read, double size)
{
    const out_file_check result = check_out_file(
        std::span(image).first(std::min(read, out_header_size)), static_cast<std::uint64_t>(size));
    check_lines.clear();
    for (const field_check& field : result.fields)
        check_lines += field.field + "\t" + field.found + "\t" + field.should_be + "\n";
    check_lines += "'" + shown_name(told_name(in_file_slot)) + "' is " + result.summary + ".";
    return result.well_formed ? 1 : 0;
}

const unsigned char* out_file()
{
    return image.data();
}

const char* shown_in_file_name()
{
    asked_name = shown_name(told_name(in_file_slot));
    return asked_name.c_str();
}

const char* failure_text()
{
    return failure.c_str();
}

int failure_field()
{
    return failure_at;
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

const char* saved_text()
{
    return saved.c_str();
}

const char* out_name_text()
{
    return out_name.c_str();
}

const char* check_text()
{
    return check_lines.c_str();
}

} // extern "C"
