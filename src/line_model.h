// binconv: the answer line being edited, as a plain value changed by keys: its text, the cursor
// between two characters on screen, insert or overwrite, this run's answers to recall and
// search, and Tab's completion of file names.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "key_decoder.h"

// One change to the line, as it can be taken back: at byte `at`, `inserted` took the place of
// `removed`, with the cursor at `cursor` before.
struct line_change {
    std::size_t at = 0;
    std::string removed;
    std::string inserted;
    std::size_t cursor = 0;
};

struct line_state {
    std::string text;       // UTF-8 throughout
    std::size_t cursor = 0; // a byte offset at the start or end of a character on screen
    bool overwrite = false;
    // Up and Down: which answer is shown (answers.size() for the line typed), and that line.
    std::size_t recalled = 0;
    std::string typed;
    // Ctrl-R: the characters searched for and the answer they were found in.
    bool searching = false;
    std::string query;
    std::size_t found = 0;
    std::size_t found_at = 0; // where in that answer
    bool search_failed = false;
    // The line and cursor when the last Tab left several candidates: a Tab there lists them.
    std::string text_at_last_tab;
    std::size_t cursor_at_last_tab = 0;
    // The text last killed, which Ctrl-Y puts back; kills in a row add to it.
    std::string killed;
    bool last_key_killed = false;
    // What Ctrl-_ takes back, the latest change last, and how many characters the typing that
    // made the latest one has put in (a run of them is taken back at once).
    std::vector<line_change> changes;
    std::size_t typed_run = 0;
};

// What Tab sees of the file system: the names in a folder ("" for the working folder) and
// whether a path is a folder.
struct name_source {
    std::function<std::vector<std::string>(const std::string& folder)> names_in;
    std::function<bool(const std::string& path)> is_folder;
};

enum class key_outcome : unsigned char {
    edited,       // the line may have changed: draw it
    beep,         // the key changed nothing, or could not act
    done,         // Enter: the line is the answer
    end_of_input, // Ctrl-D on an empty line
    list,         // Tab listed candidates: show them
    clear_screen, // Ctrl-L: clear the screen and draw the line at its top
};

struct key_result {
    key_outcome outcome = key_outcome::edited;
    std::vector<std::string> listed{}; // for list: the candidates, folders with '/' after them
};

// A new line: answers are this run's earlier ones, oldest first.
line_state new_line(const std::vector<std::string>& answers);

// Applies one key to the line. Without names, Tab only beeps.
key_result apply_key(line_state& line, const key& pressed, const std::vector<std::string>& answers,
                     const name_source* names);

// What is shown: the prompt (during a search, the search's own), the line and the cursor in it.
struct shown_line {
    std::string prompt;
    std::string text;
    std::size_t cursor = 0;
};
shown_line line_shown(const line_state& line, const std::string& prompt,
                      const std::vector<std::string>& answers);

// The answer given by a key to "Display all N possibilities? (y or n)", or to --More--.
enum class list_reply : unsigned char { yes, no, line, other };
list_reply reply_to_question(const key& pressed);
list_reply reply_to_more(const key& pressed);
