#include "line_model.h"

#include <algorithm>

#include "conversion.h"
#include "completion.h"
#include "unicode_text.h"

namespace {

bool is_blank_at(const std::string& text, std::size_t at)
{
    return blanks.find(text[at]) != std::string_view::npos;
}

// The cursor moved forward to the end of the character on screen that it lies in, where an
// insertion has joined text to what followed it (a mark after a base).
std::size_t at_character_end(const std::string& text, std::size_t at)
{
    std::size_t end = 0;
    while (end < at)
        end = next_cluster(text, end);
    return end;
}

std::size_t word_start_before(const std::string& text, std::size_t at)
{
    while (at > 0 && is_blank_at(text, previous_cluster(text, at)))
        at = previous_cluster(text, at);
    while (at > 0 && !is_blank_at(text, previous_cluster(text, at)))
        at = previous_cluster(text, at);
    return at;
}

std::size_t word_end_after(const std::string& text, std::size_t at)
{
    while (at < text.size() && is_blank_at(text, at))
        at = next_cluster(text, at);
    while (at < text.size() && !is_blank_at(text, at))
        at = next_cluster(text, at);
    return at;
}

// Words for the Alt keys, as bash takes them: runs of letters and digits. A character outside ASCII
// is taken as a letter, as names' non-ASCII characters mostly are.
bool is_alnum_at(const std::string& text, std::size_t at)
{
    const char32_t code = decode_char(text, at).code;
    constexpr char32_t first_non_ascii = 0x80;
    return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') ||
           (code >= 'A' && code <= 'Z') || code >= first_non_ascii;
}

std::size_t alnum_word_start_before(const std::string& text, std::size_t at)
{
    while (at > 0 && !is_alnum_at(text, previous_cluster(text, at)))
        at = previous_cluster(text, at);
    while (at > 0 && is_alnum_at(text, previous_cluster(text, at)))
        at = previous_cluster(text, at);
    return at;
}

std::size_t alnum_word_end_after(const std::string& text, std::size_t at)
{
    while (at < text.size() && !is_alnum_at(text, at))
        at = next_cluster(text, at);
    while (at < text.size() && is_alnum_at(text, at))
        at = next_cluster(text, at);
    return at;
}

void erase(line_state& line, std::size_t from, std::size_t to)
{
    line.text.erase(from, to - from);
    line.cursor = from;
}

void insert(line_state& line, const std::string& text)
{
    if (line.overwrite) {
        std::size_t end = line.cursor;
        for (std::size_t at = 0; at < text.size() && end < line.text.size();
             at = next_cluster(text, at))
            end = next_cluster(line.text, end);
        line.text.erase(line.cursor, end - line.cursor);
    }
    line.text.insert(line.cursor, text);
    line.cursor = at_character_end(line.text, line.cursor + text.size());
}

// Kills the text between the cursor and `to`, before or after it, into the killed text: after
// a kill, what is killed after the cursor is added at its end, what is killed before at its
// start, so that one Ctrl-Y puts back all of a run of kills.
key_outcome kill(line_state& line, std::size_t to)
{
    const std::size_t from = std::min(line.cursor, to);
    const std::size_t end = std::max(line.cursor, to);
    const std::string taken = line.text.substr(from, end - from);
    if (!line.last_key_killed)
        line.killed = taken;
    else if (to > line.cursor)
        line.killed += taken;
    else
        line.killed.insert(0, taken);
    erase(line, from, end);
    return key_outcome::edited;
}

bool is_kill(key_kind kind)
{
    return kind == key_kind::kill_before || kind == key_kind::kill_after ||
           kind == key_kind::kill_word_before || kind == key_kind::kill_word_after ||
           kind == key_kind::kill_alnum_word_before || kind == key_kind::kill_alnum_word_after;
}

// Ctrl-Y: the text last killed, inserted before the cursor even in overwrite mode.
key_outcome yank(line_state& line)
{
    if (line.killed.empty())
        return key_outcome::beep;
    const bool overwriting = line.overwrite;
    line.overwrite = false;
    insert(line, line.killed);
    line.overwrite = overwriting;
    return key_outcome::edited;
}

// Ctrl-T: the character before the cursor and the one under it change places, and the cursor
// goes past both; at the end of the line, the two before it change places.
key_outcome transpose(line_state& line)
{
    std::string& text = line.text;
    std::size_t at = line.cursor;
    if (at == text.size())
        at = previous_cluster(text, at);
    if (at == 0)
        return key_outcome::beep;
    const std::size_t start = previous_cluster(text, at);
    const std::size_t end = next_cluster(text, at);
    const std::string swapped = text.substr(at, end - at) + text.substr(start, at - start);
    text.replace(start, end - start, swapped);
    // Characters that change places may join otherwise (a mark moved after a base).
    line.cursor = at_character_end(text, end);
    return key_outcome::edited;
}

// Ctrl-_: the latest change taken back, the cursor where it was before it.
key_outcome undo(line_state& line)
{
    if (line.changes.empty())
        return key_outcome::beep;
    const line_change change = std::move(line.changes.back());
    line.changes.pop_back();
    line.text.replace(change.at, change.inserted.size(), change.removed);
    line.cursor = change.cursor;
    return key_outcome::edited;
}

// What a key changed, as a change that can be taken back: the bytes between the part that
// stayed at the start and the part that stayed at the end.
line_change change_between(const std::string& before, std::size_t cursor, const std::string& after)
{
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t same_start = 0;
    while (same_start < shorter && before[same_start] == after[same_start])
        ++same_start;
    std::size_t same_end = 0;
    while (same_end < shorter - same_start &&
           before[before.size() - 1 - same_end] == after[after.size() - 1 - same_end])
        ++same_end;
    return {same_start, before.substr(same_start, before.size() - same_end - same_start),
            after.substr(same_start, after.size() - same_end - same_start), cursor};
}

// Keeps what a key changed for Ctrl-_. Characters typed one after another are one change, up
// to a run of them, as bash takes them back.
void remember_change(line_state& line, const key& pressed, const std::string& before,
                     std::size_t cursor)
{
    constexpr std::size_t longest_typed_run = 20;
    const bool typing = pressed.kind == key_kind::text && !pressed.pasted;
    line_change change = change_between(before, cursor, line.text);
    if (typing && line.typed_run > 0 && line.typed_run < longest_typed_run &&
        !line.changes.empty() &&
        change.at == line.changes.back().at + line.changes.back().inserted.size()) {
        line.changes.back().removed += change.removed;
        line.changes.back().inserted += change.inserted;
        ++line.typed_run;
        return;
    }
    line.changes.push_back(std::move(change));
    line.typed_run = typing ? 1 : 0;
}

key_outcome changed_or_beep(bool changed)
{
    return changed ? key_outcome::edited : key_outcome::beep;
}

// Shows answer `index` (answers.size(): the line typed) with the cursor at its end.
key_outcome recall(line_state& line, const std::vector<std::string>& answers, std::size_t index)
{
    if (line.recalled == answers.size())
        line.typed = line.text;
    line.recalled = index;
    line.text = index == answers.size() ? line.typed : answers[index];
    line.cursor = line.text.size();
    return key_outcome::edited;
}

// Searches this run's answers for the query, from answer `from` back to the oldest.
void search_from(line_state& line, const std::vector<std::string>& answers, std::size_t from)
{
    for (std::size_t i = std::min(from, answers.size()); i-- > 0;) {
        const std::size_t at = answers[i].find(line.query);
        if (at != std::string::npos) {
            line.found = i;
            line.found_at = at_character_end(answers[i], at);
            line.search_failed = false;
            return;
        }
    }
    line.search_failed = true;
}

// The search ends: the answer last found becomes the line, the cursor where the query was found
// in it.
void end_search(line_state& line, const std::vector<std::string>& answers)
{
    line.searching = false;
    if (line.found < answers.size()) {
        line.text = answers[line.found];
        line.cursor = line.found_at;
        line.recalled = answers.size();
        // Another line: the changes to the one before cannot be taken back in it.
        line.changes.clear();
    }
}

key_result act_on_key(line_state& line, const key& pressed, const std::vector<std::string>& answers,
                      const name_source* names);

key_result search_key(line_state& line, const key& pressed, const std::vector<std::string>& answers)
{
    switch (pressed.kind) {
    case key_kind::text:
        line.query += pressed.text;
        search_from(line, answers, line.search_failed ? 0 : line.found + 1);
        return {changed_or_beep(!line.search_failed)};
    case key_kind::search:
        search_from(line, answers, line.found);
        return {changed_or_beep(!line.search_failed)};
    case key_kind::backspace:
        if (line.query.empty())
            return {key_outcome::beep};
        line.query.erase(previous_cluster(line.query, line.query.size()));
        line.found = answers.size();
        search_from(line, answers, answers.size());
        return {key_outcome::edited};
    case key_kind::cancel:
        // The line as it was before the search, which has not touched it.
        line.searching = false;
        return {key_outcome::edited};
    default:
        end_search(line, answers);
        return act_on_key(line, pressed, answers, nullptr);
    }
}

// Tab: the file name before the cursor, from the blank before it, is completed as far as its
// candidates agree; a unique one gets '/' after a folder and a blank after a file, which ends
// the answer. Where several remain, the next Tab lists them: after a Tab that completed as far
// as they agree, or after one that beeped because it had nothing to add. A name starting with
// '~' is not completed: the tool takes names as typed and never expands '~'.
key_result complete(line_state& line, const name_source& names)
{
    const std::string before = line.text.substr(0, line.cursor);
    const std::size_t blank = before.find_last_of(blanks);
    const std::string word = before.substr(blank == std::string::npos ? 0 : blank + 1);
    if (word.starts_with('~'))
        return {key_outcome::beep};
    const std::size_t slash = word.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : word.substr(0, slash + 1);
    const std::string typed = word.substr(folder.size());
    const std::vector<std::string> found = completion_candidates(typed, names.names_in(folder));
    if (found.empty())
        return {key_outcome::beep};
    const std::string common = common_start(found);
    const bool overwriting = line.overwrite;
    line.overwrite = false;
    if (found.size() == 1)
        insert(line, common.substr(typed.size()) + (names.is_folder(folder + common) ? "/" : " "));
    else if (common.size() > typed.size())
        insert(line, common.substr(typed.size()));
    line.overwrite = overwriting;
    if (found.size() == 1)
        return {key_outcome::edited};
    const bool again = line.text == line.text_at_last_tab && line.cursor == line.cursor_at_last_tab;
    line.text_at_last_tab = line.text;
    line.cursor_at_last_tab = line.cursor;
    if (common.size() > typed.size())
        return {key_outcome::edited};
    if (!again)
        return {key_outcome::beep};
    line.text_at_last_tab.clear();
    key_result listing{key_outcome::list};
    for (const std::string& name : found)
        listing.listed.push_back(names.is_folder(folder + name) ? name + '/' : name);
    return listing;
}

} // namespace

line_state new_line(const std::vector<std::string>& answers)
{
    line_state line;
    line.recalled = answers.size();
    return line;
}

namespace {

key_result act_on_key(line_state& line, const key& pressed, const std::vector<std::string>& answers,
                      const name_source* names)
{
    std::string& text = line.text;
    const std::size_t at = line.cursor;
    switch (pressed.kind) {
    case key_kind::text:
        insert(line, pressed.text);
        return {key_outcome::edited};
    case key_kind::enter:
        return {key_outcome::done};
    case key_kind::tab:
        return names == nullptr ? key_result{key_outcome::beep} : complete(line, *names);
    case key_kind::backspace:
        if (at == 0)
            return {key_outcome::beep};
        erase(line, previous_cluster(text, at), at);
        return {key_outcome::edited};
    case key_kind::delete_next:
        if (at == text.size())
            return {key_outcome::beep};
        erase(line, at, next_cluster(text, at));
        return {key_outcome::edited};
    case key_kind::end_or_delete:
        if (text.empty())
            return {key_outcome::end_of_input};
        erase(line, at, next_cluster(text, at));
        return {key_outcome::edited};
    case key_kind::left:
        line.cursor = previous_cluster(text, at);
        return {changed_or_beep(at > 0)};
    case key_kind::right:
        line.cursor = next_cluster(text, at);
        return {changed_or_beep(at < text.size())};
    case key_kind::word_left:
        line.cursor = word_start_before(text, at);
        return {key_outcome::edited};
    case key_kind::word_right:
        line.cursor = word_end_after(text, at);
        return {key_outcome::edited};
    case key_kind::home:
        line.cursor = 0;
        return {key_outcome::edited};
    case key_kind::end:
        line.cursor = text.size();
        return {key_outcome::edited};
    case key_kind::insert:
        line.overwrite = !line.overwrite;
        return {key_outcome::edited};
    case key_kind::up:
        return line.recalled == 0 ? key_result{key_outcome::beep}
                                  : key_result{recall(line, answers, line.recalled - 1)};
    case key_kind::down:
        return line.recalled >= answers.size()
                   ? key_result{key_outcome::beep}
                   : key_result{recall(line, answers, line.recalled + 1)};
    case key_kind::alnum_word_left:
        line.cursor = alnum_word_start_before(text, at);
        return {key_outcome::edited};
    case key_kind::alnum_word_right:
        line.cursor = alnum_word_end_after(text, at);
        return {key_outcome::edited};
    case key_kind::kill_before:
        return {kill(line, 0)};
    case key_kind::kill_after:
        return {kill(line, text.size())};
    case key_kind::kill_word_before:
        static_cast<void>(kill(line, word_start_before(text, at)));
        return {changed_or_beep(at > 0)};
    case key_kind::kill_word_after:
        return {kill(line, word_end_after(text, at))};
    case key_kind::kill_alnum_word_before:
        return {kill(line, alnum_word_start_before(text, at))};
    case key_kind::kill_alnum_word_after:
        return {kill(line, alnum_word_end_after(text, at))};
    case key_kind::yank:
        return {yank(line)};
    case key_kind::transpose:
        return {transpose(line)};
    case key_kind::undo:
        return {undo(line)};
    case key_kind::clear_screen:
        return {key_outcome::clear_screen};
    case key_kind::search:
        line.searching = true;
        line.query.clear();
        line.found = answers.size();
        line.search_failed = false;
        return {key_outcome::edited};
    case key_kind::escape:
    case key_kind::cancel:
    case key_kind::refused:
        return {key_outcome::beep};
    }
    return {key_outcome::beep};
}

} // namespace

key_result apply_key(line_state& line, const key& pressed, const std::vector<std::string>& answers,
                     const name_source* names)
{
    const std::string before = line.text;
    const std::size_t cursor = line.cursor;
    const std::size_t recalled = line.recalled;
    key_result result = line.searching ? search_key(line, pressed, answers)
                                       : act_on_key(line, pressed, answers, names);
    line.last_key_killed = is_kill(pressed.kind);
    if (line.recalled != recalled) {
        // An answer recalled is a line of its own: the changes to the one before are dropped.
        line.changes.clear();
        line.typed_run = 0;
    } else if (pressed.kind == key_kind::undo || line.text == before) {
        line.typed_run = 0;
    } else {
        remember_change(line, pressed, before, cursor);
    }
    return result;
}

shown_line line_shown(const line_state& line, const std::string& prompt,
                      const std::vector<std::string>& answers)
{
    if (!line.searching)
        return {prompt, line.text, line.cursor};
    const std::string searched =
        (line.search_failed ? "(failed reverse-i-search)`" : "(reverse-i-search)`") + line.query +
        "': ";
    if (line.found < answers.size()) {
        const std::string& found = answers[line.found];
        return {searched, found, line.found_at};
    }
    return {searched, line.text, line.cursor};
}

list_reply reply_to_question(const key& pressed)
{
    if (pressed.pasted)
        return list_reply::other;
    if (pressed.kind == key_kind::text &&
        (pressed.text == "y" || pressed.text == "Y" || pressed.text == " "))
        return list_reply::yes;
    if ((pressed.kind == key_kind::text && (pressed.text == "n" || pressed.text == "N" ||
                                            pressed.text == "q" || pressed.text == "Q")) ||
        pressed.kind == key_kind::backspace)
        return list_reply::no;
    return list_reply::other;
}

// --More-- takes the question's answers, and Enter for one line more.
list_reply reply_to_more(const key& pressed)
{
    if (pressed.kind == key_kind::enter && !pressed.pasted)
        return list_reply::line;
    return reply_to_question(pressed);
}
