// binconv: the bytes a terminal sends, as whole keys: UTF-8 characters, control keys, escape
// sequences (ECMA-48's grammar, with the forms of xterm, VT220, rxvt and the Linux console, and
// mouse reports), and pasted text framed by bracketed-paste markers.
#pragma once

#include <optional>
#include <string>

enum class key_kind : unsigned char {
    text, // characters to insert: one typed character, or a run of pasted ones
    enter,
    tab,
    backspace,
    delete_next,
    left,
    right,
    word_left,
    word_right,
    home,
    end,
    insert,
    up,
    down,
    kill_before,      // Ctrl-U
    kill_after,       // Ctrl-K
    kill_word_before, // Ctrl-W
    kill_word_after,  // Ctrl-Delete
    search,           // Ctrl-R
    end_or_delete,    // Ctrl-D
    escape,           // Esc alone
    refused,          // anything else: a key outside the table, Alt with another key, a broken byte
    // Words of letters and digits, as bash's Alt keys take them.
    alnum_word_left,        // Alt-b
    alnum_word_right,       // Alt-f
    kill_alnum_word_before, // Alt-Backspace
    kill_alnum_word_after,  // Alt-d
    transpose,              // Ctrl-T
    yank,                   // Ctrl-Y
    undo,                   // Ctrl-_ and Ctrl-X Ctrl-U
    clear_screen,           // Ctrl-L
    cancel,                 // Ctrl-G
};

struct key {
    key_kind kind = key_kind::refused;
    std::string text{}; // for text keys, valid UTF-8 holding no control character
    bool pasted = false;
};

// The bytes received and not yet taken as keys, and whether they are inside a paste.
struct key_decoder {
    std::string pending;
    bool pasting = false;
    bool after_pasted_cr = false; // a pasted CR LF is one line end
};

// Takes the next whole key off the front of the pending bytes, or nothing when they hold only
// the beginning of one (or nothing at all). Paste markers are taken without a key of their own.
std::optional<key> next_key(key_decoder& decoder);

// Whether the pending bytes are a key begun with Esc that nothing has completed yet: Esc alone,
// or the start of a sequence (Alt-[ sends ESC [). When nothing follows within a short wait,
// take_lone_escape takes it: the first Esc of Escs alone as the key Esc, a begun sequence whole
// as a refused key.
bool awaits_escape(const key_decoder& decoder);
key take_lone_escape(key_decoder& decoder);
