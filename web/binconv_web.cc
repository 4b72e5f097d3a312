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
#include <utility>
#include <vector>

#include <emscripten/emscripten.h>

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

// What the last call tells the page, which result() gives it in one text.
struct page_texts {
    std::string failure;
    fault_field failure_at = no_field;
    std::string warning;
    std::string header;
    std::string fields;
    std::string saved;
    std::string out_name;
    std::string check_lines;
};

// The page's module lives as long as the page and its script calls it one function at a time,
// so what one call leaves for the next (the image, the names typed, the texts to tell) is kept
// here, at file scope, as the module's own state.
working_image image{};
std::array<typed_name, name_slots> names{};
page_texts texts;
// A text that the page asked for: a suggested name, a name shown as messages show names, the
// constants or the last result. It lives until the next one is asked for.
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

// The check's lines outlast a conversion's texts: the checker is a part of the page of its own.
void clear_texts()
{
    std::string check_lines = std::move(texts.check_lines);
    texts = {};
    texts.check_lines = std::move(check_lines);
}

// The ids of the page's fields, by fault_field.
constexpr std::array<std::string_view, 4> field_ids{"", "in-file", "data-name", "out-file"};

// Text as a JSON string, for the texts that the page takes in one JSON object.
std::string json_string(std::string_view text)
{
    std::string json = "\"";
    constexpr unsigned char first_printable = 0x20;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            json += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < first_printable)
            json += "\\u00" + hex_byte(static_cast<unsigned char>(c));
        else
            json += c;
    }
    return json + "\"";
}

std::string json_number(std::size_t n)
{
    return std::to_string(n);
}

void fail(fault_field field, std::string_view what, std::string_view name, std::string_view reason)
{
    texts.failure = message_text(what, name, reason);
    texts.failure_at = field;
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
        texts.warning = message_text(parts.what, told_name(in_file_slot), parts.reason);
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

// Where the page puts a name's first bytes (at most nameCapacity of them, whole characters), then
// says how many it put there and whether the name had more.
EMSCRIPTEN_KEEPALIVE char* name_buffer(int slot)
{
    return names[static_cast<std::size_t>(slot)].bytes.data();
}

EMSCRIPTEN_KEEPALIVE void name_written(int slot, std::size_t length, int cut)
{
    typed_name& name = names[static_cast<std::size_t>(slot)];
    name.length = std::min(length, name.bytes.size());
    name.cut = cut != 0;
}

// Where the page puts the start of the chosen in-file, inFileBytesWanted of it at most: one more
// than is used, so that a longer in-file shows. The image is cleared first, so that a conversion
// owes nothing to the one before.
EMSCRIPTEN_KEEPALIVE unsigned char* prepare_in_file()
{
    image.fill(0);
    return image.data() + in_file_offset;
}

// How many bytes of the data name go into the out-header (of nameFieldBytes).
EMSCRIPTEN_KEEPALIVE std::size_t stored_name_bytes()
{
    return std::min(name_of(data_name_slot).size(), name_field_size);
}

// The data name and out-file name that an in-file suggests, as binconv-batch names them: its stem,
// and the stem with ".out"; none for a name that binconv-batch refuses.
EMSCRIPTEN_KEEPALIVE const char* suggested_data_name()
{
    asked_name = target_of_in_file().data_name;
    return asked_name.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* suggested_out_name()
{
    asked_name = target_of_in_file().out_file;
    return asked_name.c_str();
}

// Converts the `read` bytes that the page put in place with the typed names (chosen says whether
// an in-file was chosen at all). Returns the out-file's length, its bytes at out_file(); or 0, with
// result()'s failure saying why and failureField which field is at fault. Its warning is the one
// for a long in-file, its header and fields what the page shows of the out-header, saved what the
// page tells once the out-file is saved.
EMSCRIPTEN_KEEPALIVE std::size_t convert(std::size_t read, int chosen)
{
    clear_texts();
    if (chosen == 0) {
        fail(in_file_field, "no in-file", "", "none was chosen");
        return 0;
    }
    if (!in_file_usable(read) || !name_usable(data_name_slot, data_name_field, "data name") ||
        !name_usable(out_file_slot, out_file_field, "out-file name")) {
        texts.warning.clear();
        return 0;
    }
    const std::size_t length = convert_in_file(image, read, name_of(data_name_slot));
    texts.header = header_of();
    texts.fields = fields_of(length);
    texts.out_name = name_of(out_file_slot);
    texts.saved =
        "Saved " + shown_name(texts.out_name) + " (" + std::to_string(length) + " bytes).";
    return length;
}

// The failure for an in-file (or, checked, an out-file) that the browser could not read when it was
// chosen. Browsers give different errors, and some a text of their own, for the same cause: the
// page tells them all alike.
EMSCRIPTEN_KEEPALIVE void read_failure(int out_file)
{
    clear_texts();
    const std::string what = out_file != 0 ? "cannot read out-file" : "cannot read in-file";
    fail(in_file_field, what, told_name(in_file_slot),
         "the browser cannot read it (moved, deleted, or not readable): choose it again");
}

EMSCRIPTEN_KEEPALIVE void folder_failure(int out_file)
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
EMSCRIPTEN_KEEPALIVE void start_batch()
{
    batch_names.clear();
}

EMSCRIPTEN_KEEPALIVE std::size_t convert_in_batch(std::size_t read)
{
    clear_texts();
    if (name_of(in_file_slot).find_first_of(blanks) != std::string_view::npos) {
        fail(in_file_field, "skipped", told_name(in_file_slot),
             "a name with blanks cannot be an answer");
        return 0;
    }
    // Read first, as binconv-batch reads first: a file too short is told so whatever its name.
    if (!in_file_usable(read)) {
        texts.warning.clear();
        return 0;
    }
    const batch_target target = target_of_in_file();
    if (!target.fault.empty()) {
        fail(in_file_field, "cannot convert", told_name(in_file_slot), target.fault);
        texts.warning.clear();
        return 0;
    }
    if (!batch_name_usable(target.out_file)) {
        texts.warning.clear();
        return 0;
    }
    batch_names.push_back(ascii_lower_case(target.out_file));
    texts.out_name = target.out_file;
    return convert_in_file(image, read, target.data_name);
}

// What the page tells of a batch: the zip saved, and how many in-files could not be converted.
EMSCRIPTEN_KEEPALIVE void batch_summary(std::size_t converted, std::size_t total,
                                        std::size_t zip_size)
{
    clear_texts();
    const std::string in_files = std::to_string(total) + " in-files";
    if (converted == 0) {
        fail(in_file_field, "no out-file", "", "none of the " + in_files + " could be converted");
        return;
    }
    texts.saved = "Saved " + std::string(zip_name) + " (" + std::to_string(zip_size) +
                  " bytes): " + std::to_string(converted) + " of " + in_files + " converted.";
    if (converted < total)
        fail(in_file_field,
             "cannot convert " + std::to_string(total - converted) + " of " + in_files, "",
             "the table says why");
}

// The failure for several files dropped onto the checker at once, which checks one.
EMSCRIPTEN_KEEPALIVE void several_checked(std::size_t count)
{
    clear_texts();
    fail(in_file_field, "cannot check " + std::to_string(count) + " files at once", "",
         "choose or drop one out-file");
}

// Where the page puts the first bytes of a file to check, at most out_header_size of them.
EMSCRIPTEN_KEEPALIVE unsigned char* prepare_check()
{
    image.fill(0);
    return image.data();
}

// Checks the file whose name and first `read` bytes are in place, `size` bytes long in all. Its
// fields are in result()'s check, one a line as field, found and what it should be, separated by
// tabs; its last line says whether it is an out-file. Returns whether it is a well-formed one.
EMSCRIPTEN_KEEPALIVE int check(std::size_t read, double size)
{
    const out_file_check result = check_out_file(
        std::span(image).first(std::min(read, out_header_size)), static_cast<std::uint64_t>(size));
    texts.check_lines.clear();
    for (const field_check& field : result.fields)
        texts.check_lines += field.field + "\t" + field.found + "\t" + field.should_be + "\n";
    texts.check_lines += "'" + shown_name(told_name(in_file_slot)) + "' is " + result.summary + ".";
    return result.well_formed ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const unsigned char* out_file()
{
    return image.data();
}

EMSCRIPTEN_KEEPALIVE const char* shown_in_file_name()
{
    asked_name = shown_name(told_name(in_file_slot));
    return asked_name.c_str();
}

// The sizes and names the page works with, as a JSON object, so that the page's script spells
// none of them itself.
EMSCRIPTEN_KEEPALIVE const char* page_constants()
{
    asked_name = "{\"inFileSlot\":" + json_number(in_file_slot) +
                 ",\"dataNameSlot\":" + json_number(data_name_slot) +
                 ",\"outFileSlot\":" + json_number(out_file_slot) +
                 ",\"nameCapacity\":" + json_number(answer_capacity) +
                 ",\"nameFieldBytes\":" + json_number(name_field_size) +
                 ",\"inFileBytesWanted\":" + json_number(in_file_limit + 1) +
                 ",\"outHeaderBytes\":" + json_number(out_header_size) +
                 ",\"outExtension\":" + json_string(out_extension) +
                 ",\"zipName\":" + json_string(zip_name) + "}";
    return asked_name.c_str();
}

// What the last call tells, as a JSON object: failure, failureField (the id of the field at
// fault, or ""), warning, header, fields, saved, outName and check.
EMSCRIPTEN_KEEPALIVE const char* result()
{
    asked_name =
        "{\"failure\":" + json_string(texts.failure) +
        ",\"failureField\":" + json_string(field_ids[static_cast<std::size_t>(texts.failure_at)]) +
        ",\"warning\":" + json_string(texts.warning) + ",\"header\":" + json_string(texts.header) +
        ",\"fields\":" + json_string(texts.fields) + ",\"saved\":" + json_string(texts.saved) +
        ",\"outName\":" + json_string(texts.out_name) +
        ",\"check\":" + json_string(texts.check_lines) + "}";
    return asked_name.c_str();
}

} // extern "C"
