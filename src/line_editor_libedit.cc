// The answer line edited with libedit: the editing keys of a shell, Tab to complete file names,
// Up and Down to recall this run's answers. No configuration file is read and no history is
// kept between runs, so that the tool behaves the same for every user and every run.
//
// libedit is driven so that nothing is lost or shown that should not be: it runs only in a UTF-8
// locale, where every UTF-8 character typed reaches the answer as typed; keys are read here,
// whole, so that only the keys of the README's table act and a byte that is not UTF-8 beeps
// instead of vanishing; the candidate list is the tool's own, with names escaped as in messages;
// and signals are handled here, so that one that ends the tool restores the terminal and ends
// the tool alone.
#include "line_editor.h"

#include <dirent.h>
#include <histedit.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termcap.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "binconv.h"
#include "completion.h"
#include "report.h"

namespace {

EditLine* editor = nullptr;
History* answers = nullptr;
constexpr std::size_t list_without_asking = 100;
constexpr std::size_t default_width = 80;
constexpr int answers_kept = 100;

// --- The locale ---

bool is_utf8_locale()
{
    return std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}

// The name of the user's locale for characters, found as the C library finds it: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty.
std::string_view user_locale_name()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "";
}

// Whether a locale's name says UTF-8: its character set, after the '.' and before any '@', spelt
// in any of the ways the C library accepts ("UTF-8", "utf8").
bool names_utf8(std::string_view name)
{
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view character_set = name.substr(dot + 1, name.find('@', dot) - dot - 1);
    std::string letters;
    for (const char c : character_set)
        if (c != '-' && c != '_')
            letters += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return letters == "utf8";
}

// The editor works in UTF-8 only (see the top of this file). It is used in the user's locale when
// that is UTF-8, and in C.UTF-8 where the user set none, or C or POSIX, or named a UTF-8 locale
// that this system cannot load. A locale of another character set, loaded or not, leaves the
// terminal's own line editing, and so does a system where no UTF-8 locale can be loaded (a static
// build where the locale files are missing or of another C library): answers are then read as
// the terminal sends them.
bool use_utf8_locale()
{
    const std::string_view name = user_locale_name();
    const bool none_set = name.empty() || name == "C" || name == "POSIX";
    if (!none_set && std::setlocale(LC_CTYPE, "") != nullptr) {
        if (is_utf8_locale())
            return true;
    } else if (none_set || names_utf8(name)) {
        for (const char* stand_in : {"C.UTF-8", "C.utf8"})
            if (std::setlocale(LC_CTYPE, stand_in) != nullptr && is_utf8_locale())
                return true;
    }
    static_cast<void>(std::setlocale(LC_CTYPE, "C"));
    return false;
}

// --- The terminal while a line is edited ---

// The terminal as the tool found it, and as libedit set it for editing.
termios found_mode{};
termios editing_mode{};

// Pasted text comes framed by these markers while a line is edited, as in shells; the markers
// are dropped and the text between them is taken as if typed.
constexpr std::string_view paste_on = "\033[?2004h";
constexpr std::string_view paste_off = "\033[?2004l";
constexpr std::string_view paste_start = "\033[200~";
constexpr std::string_view paste_end = "\033[201~";

// Writes to the terminal from a signal handler, where stdio cannot be used. Whatever fails, the
// terminal's mode is still restored after it.
void write_terminal(std::string_view text)
{
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
}

void leave_terminal()
{
    write_terminal(paste_off);
    static_cast<void>(tcsetattr(STDIN_FILENO, TCSADRAIN, &found_mode));
}

// --- Signals while a line is edited ---

constexpr std::array<int, 7> edit_signals = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,
                                             SIGTSTP, SIGCONT, SIGWINCH};
std::array<struct sigaction, edit_signals.size()> outside_actions{};

// While the key reader waits, a signal is left to it: it moves the cursor past the end of the
// line first, so that what the shell prints next does not land on the answer. Elsewhere a signal
// that ends or stops the tool acts at once.
volatile std::sig_atomic_t waiting_for_key = 0;
volatile std::sig_atomic_t pending_signal = 0;
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t resized = 0;

void set_handler(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = handler;
    static_cast<void>(sigaction(signal_number, &action, nullptr));
}

extern "C" void on_end_or_stop(int signal_number);

// Ends or stops the tool as the signal would without a handler, the terminal given back first,
// so that the signal ends this process alone. Safe in a signal handler; returns only after a
// stop, once the tool is continued.
void end_or_stop(int signal_number)
{
    leave_terminal();
    set_handler(signal_number, SIG_DFL);
    sigset_t just_this;
    sigset_t before;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    static_cast<void>(sigprocmask(SIG_UNBLOCK, &just_this, &before));
    static_cast<void>(raise(signal_number));
    static_cast<void>(sigprocmask(SIG_SETMASK, &before, nullptr));
    set_handler(signal_number, on_end_or_stop);
}

extern "C" void on_end_or_stop(int signal_number)
{
    if (waiting_for_key != 0)
        pending_signal = signal_number;
    else
        end_or_stop(signal_number);
}

extern "C" void on_continue(int /*signal_number*/)
{
    static_cast<void>(tcsetattr(STDIN_FILENO, TCSADRAIN, &editing_mode));
    write_terminal(paste_on);
    resumed = 1;
}

extern "C" void on_resize(int /*signal_number*/)
{
    resized = 1;
}

void install_edit_handlers()
{
    for (std::size_t i = 0; i < edit_signals.size(); ++i) {
        const int signal_number = edit_signals.at(i);
        static_cast<void>(sigaction(signal_number, nullptr, &outside_actions.at(i)));
        // A signal that the caller had ignored stays ignored.
        if (outside_actions.at(i).sa_handler == SIG_IGN)
            continue;
        if (signal_number == SIGCONT)
            set_handler(signal_number, on_continue);
        else if (signal_number == SIGWINCH)
            set_handler(signal_number, on_resize);
        else
            set_handler(signal_number, on_end_or_stop);
    }
}

void remove_edit_handlers()
{
    for (std::size_t i = 0; i < edit_signals.size(); ++i)
        static_cast<void>(sigaction(edit_signals.at(i), &outside_actions.at(i), nullptr));
}

// --- Drawing the line again ---

std::string current_prompt;

std::size_t terminal_width()
{
    winsize size{};
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col
                                                                           : default_width;
}

// Shows text beside the edited line. A terminal that cannot show it loses only this help: the
// answer itself is still checked on its way, so a failure here is not worth ending the tool in
// the editor's mode.
void show(std::string_view text)
{
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stdout));
    static_cast<void>(std::fflush(stdout));
}

// How many columns libedit gives a character of the line: a control as ^X, another character
// that cannot be printed as \U+XXXX.
std::size_t shown_width(wchar_t c)
{
    constexpr wchar_t first_printable = 0x20;
    constexpr wchar_t delete_key = 0x7F;
    constexpr wchar_t past_four_digits = 0xFFFF;
    if (c < first_printable || c == delete_key)
        return 2;
    if (std::iswprint(static_cast<wint_t>(c)) != 0)
        return static_cast<std::size_t>(std::max(wcwidth(c), 0));
    return c > past_four_digits ? 8 : 7;
}

std::size_t columns_before_cursor(EditLine* line_editor)
{
    const LineInfoW* line = el_wline(line_editor);
    std::size_t columns = current_prompt.size();
    for (const wchar_t* c = line->buffer; c < line->cursor; ++c)
        columns += shown_width(*c);
    return columns;
}

// Where the cursor was before a signal moved it past the end of the line.
std::ptrdiff_t cursor_before_signal = -1;

// After a stop the shell has left the cursor on a line of its own: the line is drawn there whole,
// in the window's present width, with the cursor back where it was.
void draw_line_after_stop(EditLine* line_editor)
{
    resumed = 0;
    resized = 0;
    if (cursor_before_signal >= 0) {
        const LineInfoW* line = el_wline(line_editor);
        static_cast<void>(el_cursor(
            line_editor, static_cast<int>(cursor_before_signal - (line->cursor - line->buffer))));
        cursor_before_signal = -1;
    }
    el_resize(line_editor);
    el_set(line_editor, EL_REFRESH);
}

// A terminal reflows a wrapped line to its new width and keeps the cursor at its place in the
// text: the line starts as many rows above the cursor as the text before it fills in the new
// width. From there everything below is cleared and the line drawn whole. The clearing starts one
// column in, and the rest of the first row is cleared after: a clear from the window's top left
// corner is one of the whole window, which some terminals (tmux) first copy into their
// scrollback, where a copy of the line would be left at each resize.
void draw_line_after_resize(EditLine* line_editor)
{
    resized = 0;
    const std::size_t rows_up = columns_before_cursor(line_editor) / terminal_width();
    std::string to_start = "\r";
    if (rows_up > 0)
        to_start += "\033[" + std::to_string(rows_up) + "A";
    show(to_start + "\033[C\033[J\r\033[K");
    el_resize(line_editor);
    el_set(line_editor, EL_REFRESH);
}

// --- The keys ---

// Every key that acts, as terminals send it whatever their description says: the README's key
// table, and no other. The key reader lets no other key through, so none of libedit's own
// bindings (its command line, vi mode, macros) can be reached. Tab's function depends on the
// prompt.
struct key_binding {
    std::string_view keys;
    const char* function;
};

constexpr auto bound_keys = std::to_array<key_binding>({
    {"\t", "ed-unassigned"},
    {"\r", "ed-newline"},
    {"\n", "ed-newline"},
    {"\x7f", "ed-delete-prev-char"},
    {"\x08", "ed-delete-prev-char"},
    {"\033[3~", "ed-delete-next-char"},
    {"\033[D", "ed-prev-char"},
    {"\033OD", "ed-prev-char"},
    {"\033[C", "ed-next-char"},
    {"\033OC", "ed-next-char"},
    // Ctrl-Left and Alt-Left, Ctrl-Right and Alt-Right move by words.
    {"\033[1;5D", "ed-prev-word"},
    {"\033[5D", "ed-prev-word"},
    {"\033[1;3D", "ed-prev-word"},
    {"\033[1;5C", "em-next-word"},
    {"\033[5C", "em-next-word"},
    {"\033[1;3C", "em-next-word"},
    // Home, End and Insert in their VT220, rxvt, xterm and application-mode forms.
    {"\x01", "ed-move-to-beg"},
    {"\033[1~", "ed-move-to-beg"},
    {"\033[7~", "ed-move-to-beg"},
    {"\033[H", "ed-move-to-beg"},
    {"\033OH", "ed-move-to-beg"},
    {"\x05", "ed-move-to-end"},
    {"\033[4~", "ed-move-to-end"},
    {"\033[8~", "ed-move-to-end"},
    {"\033[F", "ed-move-to-end"},
    {"\033OF", "ed-move-to-end"},
    {"\033[2~", "em-toggle-overwrite"},
    // Up and Down recall this run's answers; Ctrl-R searches them.
    {"\033[A", "ed-prev-history"},
    {"\033OA", "ed-prev-history"},
    {"\033[B", "ed-next-history"},
    {"\033OB", "ed-next-history"},
    {"\x12", "em-inc-search-prev"},
    // As a shell has them: Ctrl-U deletes the line before the cursor, Ctrl-W the word before it.
    {"\x15", "vi-kill-line-prev"},
    {"\x0b", "ed-kill-line"},
    {"\x17", "ed-delete-prev-word"},
    {"\033[3;5~", "em-delete-next-word"},
    {"\x04", "binconv-end-or-delete"},
});

// libedit gets each key of the table as one character: a control key as itself, an escape
// sequence as a C1 control of its own, which no key can type (the key reader refuses them). So
// none of libedit's own sequence bindings is ever used, and no mode that reads keys by itself can
// split a sequence up (Ctrl-R's search ends at ESC and would take the rest as typed).
constexpr wchar_t first_code = 0x80;
constexpr std::ptrdiff_t codes = 0x20;
static_assert(std::count_if(bound_keys.begin(), bound_keys.end(), [](const key_binding& binding) {
                  return binding.keys.size() > 1;
              }) <= codes);

wchar_t handed_character(std::size_t at)
{
    const std::string_view keys = bound_keys.at(at).keys;
    if (keys.size() == 1)
        return static_cast<unsigned char>(keys[0]);
    const auto sequences_before =
        std::count_if(bound_keys.begin(), bound_keys.begin() + static_cast<std::ptrdiff_t>(at),
                      [](const key_binding& binding) { return binding.keys.size() > 1; });
    return first_code + static_cast<wchar_t>(sequences_before);
}

// The character handed to libedit for a key typed, or nothing when the key is not in the table.
std::optional<wchar_t> bound_character(std::string_view typed)
{
    for (std::size_t at = 0; at < bound_keys.size(); ++at)
        if (bound_keys.at(at).keys == typed)
            return handed_character(at);
    return std::nullopt;
}

// Binds the table for each line: libedit binds the terminal's own control characters again
// whenever it finds them changed. At the data-name prompt Tab only beeps: no key types a blank
// other than the space bar's.
void bind_keys(EditLine* line_editor, bool complete_names)
{
    for (std::size_t at = 0; at < bound_keys.size(); ++at) {
        std::array<char, MB_LEN_MAX + 1> key{};
        std::mbstate_t state{};
        // A key that the locale cannot encode cannot be typed either: nothing to bind.
        if (std::wcrtomb(key.data(), handed_character(at), &state) == static_cast<std::size_t>(-1))
            continue;
        el_set(line_editor, EL_BIND, key.data(), bound_keys.at(at).function, nullptr);
    }
    if (complete_names)
        el_set(line_editor, EL_BIND, "\t", "binconv-complete", nullptr);
}

// --- Reading keys ---

// libedit asks for keys one character at a time. The key reader reads each key whole (a UTF-8
// character, or an escape sequence to its last byte), lets through only the keys of the table
// above and the characters that can be typed into a name, and beeps at every other key, so that
// none of libedit's own bindings can be reached.
//
// Bytes read before they are needed wait here, from the first not yet taken: a byte read past a
// key, which starts the next one, and the rest of a paste.
std::string read_ahead;
std::size_t read_ahead_taken = 0;
sigset_t outside_mask{};

constexpr char escape = '\033';
constexpr wchar_t end_key = 0x05; // Ctrl-E

// The beep is heard when the key is pressed: libedit would leave it in its output buffer until
// the line is next drawn.
void beep(EditLine* line_editor)
{
    el_beep(line_editor);
    static_cast<void>(std::fflush(stdout));
}

// Waits for the next byte from the terminal, drawing the line again first where a signal asked
// for it. Returns 1 with the byte, 0 at the end of input, and -1 on an error or when a signal
// that ends or stops the tool is pending.
int read_terminal_byte(EditLine* line_editor, char& byte)
{
    for (;;) {
        if (resumed != 0)
            draw_line_after_stop(line_editor);
        else if (resized != 0)
            draw_line_after_resize(line_editor);
        if (pending_signal != 0) {
            errno = EINTR;
            return -1;
        }
        // The edit signals are let in only while waiting: then none is lost between the checks
        // above and the wait.
        pollfd typed{STDIN_FILENO, POLLIN, 0};
        waiting_for_key = 1;
        const int ready = ppoll(&typed, 1, nullptr, &outside_mask);
        waiting_for_key = 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        const ssize_t n = read(STDIN_FILENO, &byte, 1);
        return n < 0 ? -1 : static_cast<int>(n);
    }
}

// The next byte typed: the first read ahead, or the terminal's next.
int next_byte(EditLine* line_editor, char& byte)
{
    if (read_ahead_taken == read_ahead.size()) {
        read_ahead.clear();
        read_ahead_taken = 0;
        return read_terminal_byte(line_editor, byte);
    }
    byte = read_ahead[read_ahead_taken++];
    return 1;
}

// A byte just taken that starts the next key.
void unread(char byte)
{
    if (read_ahead_taken > 0)
        read_ahead[--read_ahead_taken] = byte;
    else
        read_ahead.insert(0, 1, byte);
}

// Whether the bytes begin a UTF-8 character that more bytes can still complete. The forms that
// UTF-8 forbids (overlong, a surrogate, past U+10FFFF) leave the second byte a range that reaches
// the lowest or the highest continuation byte, and any byte after it: so the bytes begin a
// character when one of the two, repeated, completes it.
bool may_be_completed(const std::string& bytes)
{
    constexpr std::size_t longest_character = 4;
    for (const char continuation : {'\x80', '\xBF'}) {
        std::string completed = bytes;
        while (completed.size() < longest_character) {
            completed += continuation;
            if (is_valid_utf8(completed))
                return true;
        }
    }
    return false;
}

// The rest of a UTF-8 character after its first byte. A byte that cannot begin a character beeps
// and is dropped alone; a byte that cannot go on with the character begun drops that beginning
// with a beep and starts the next key.
int read_rest_of_character(EditLine* line_editor, std::string& typed)
{
    while (!is_valid_utf8(typed)) {
        if (!may_be_completed(typed)) {
            if (typed.size() > 1)
                unread(typed.back());
            beep(line_editor);
            typed.clear();
            return 1;
        }
        char byte = 0;
        const int got = next_byte(line_editor, byte);
        if (got != 1)
            return got;
        typed += byte;
    }
    return 1;
}

// The rest of an escape sequence after ESC [ or ESC O, read by its grammar: parameter bytes
// (0x30 to 0x3F) and intermediate bytes (0x20 to 0x2F) up to one final byte (0x40 to 0x7E). A
// byte outside them breaks the sequence, which beeps and is dropped; that byte starts the next
// key.
int read_rest_of_sequence(EditLine* line_editor, std::string& typed)
{
    constexpr unsigned char first_inner = 0x20;
    constexpr unsigned char last_inner = 0x3F;
    constexpr unsigned char last_final = 0x7E;
    for (;;) {
        char byte = 0;
        const int got = next_byte(line_editor, byte);
        if (got != 1)
            return got;
        const auto b = static_cast<unsigned char>(byte);
        if (b < first_inner || b > last_final) {
            unread(byte);
            beep(line_editor);
            typed.clear();
            return 1;
        }
        typed += byte;
        // The Linux console sends F1 to F5 as ESC [ [ and a letter.
        if (b > last_inner && typed != "\033[[")
            return 1;
    }
}

// Reads one key whole. Returns 1 with its bytes, or with none after a beep when what came was
// not a key (a byte that is not UTF-8, a broken sequence); 0 at the end of input; -1 on an error
// or a pending signal.
int read_whole_key(EditLine* line_editor, std::string& typed)
{
    char byte = 0;
    int got = next_byte(line_editor, byte);
    if (got != 1)
        return got;
    typed.assign(1, byte);
    if (byte != escape)
        return read_rest_of_character(line_editor, typed);
    got = next_byte(line_editor, byte);
    if (got != 1)
        return got;
    if (byte == '[' || byte == 'O') {
        typed += byte;
        return read_rest_of_sequence(line_editor, typed);
    }
    // ESC before any other key is that key with Meta or Alt, or typed after Esc: it stays
    // together, so that it is refused as one. Esc pressed just before a paste beeps alone, and
    // the paste starts.
    unread(byte);
    std::string after;
    got = read_whole_key(line_editor, after);
    if (after == paste_start) {
        beep(line_editor);
        typed = after;
        return got;
    }
    typed += after;
    return got;
}

// A paste is read whole as soon as it starts, so that a line ended inside it leaves none of it
// in the terminal: the next prompts take the rest from the read-ahead, and what no prompt takes
// ends with the tool instead of reaching whatever reads the terminal next.
bool pasting = false;

bool paste_read_whole()
{
    return std::string_view(read_ahead).substr(read_ahead_taken).ends_with(paste_end);
}

// Reads the rest of the paste, to its end marker, which the terminal sends right after it.
int read_rest_of_paste(EditLine* line_editor)
{
    while (pasting) {
        char byte = 0;
        const int got = read_terminal_byte(line_editor, byte);
        if (got != 1)
            return got;
        read_ahead.push_back(byte);
        pasting = !paste_read_whole();
    }
    return 1;
}

// A character typed into the line as itself: anything but the C0 and C1 controls and DEL.
bool is_typed_as_itself(const std::u32string& key)
{
    constexpr char32_t first_printable = 0x20;
    constexpr char32_t delete_key = 0x7F;
    constexpr char32_t past_c1 = 0xA0;
    return key.size() == 1 && key[0] >= first_printable &&
           (key[0] < delete_key || key[0] >= past_c1);
}

// A pending signal first moves the cursor past the end of the line, with the End key, and then
// acts; a stop comes back here once the tool is continued. Before the signals that shells report
// where the cursor is ("Quit", "Terminated") the line is ended, so that the report comes below
// the answer; after Ctrl-C and Ctrl-Z shells start a line of their own, and another here would
// leave a blank line.
bool move_past_line_or_act(EditLine* line_editor, wchar_t* key)
{
    const LineInfoW* line = el_wline(line_editor);
    if (cursor_before_signal < 0 && line->cursor != line->lastchar) {
        cursor_before_signal = line->cursor - line->buffer;
        *key = end_key;
        return true;
    }
    const int signal_number = pending_signal;
    pending_signal = 0;
    if (signal_number != SIGINT && signal_number != SIGTSTP)
        write_terminal("\r\n");
    end_or_stop(signal_number);
    return false;
}

int take_key(EditLine* line_editor, wchar_t* key)
{
    for (;;) {
        std::string typed;
        const int got =
            pasting ? read_rest_of_paste(line_editor) : read_whole_key(line_editor, typed);
        if (got < 0 && pending_signal != 0) {
            if (move_past_line_or_act(line_editor, key))
                return 1;
            continue;
        }
        if (got != 1)
            return got;
        // A paste start read ahead with an earlier paste has its end read already.
        if (typed == paste_start)
            pasting = !paste_read_whole();
        if (typed.empty() || typed == paste_start || typed == paste_end)
            continue;
        const std::optional<wchar_t> bound = bound_character(typed);
        const std::u32string points = utf8_code_points(typed).value_or(U"");
        if (bound || is_typed_as_itself(points)) {
            *key = bound ? *bound : static_cast<wchar_t>(points[0]);
            return 1;
        }
        beep(line_editor);
    }
}

// The key reader that libedit calls. Returns 1 with a character, 0 at the end of input, -1 on an
// error.
extern "C" int read_key(EditLine* line_editor, wchar_t* key)
{
    sigset_t edit_set;
    sigemptyset(&edit_set);
    for (const int signal_number : edit_signals)
        sigaddset(&edit_set, signal_number);
    static_cast<void>(sigprocmask(SIG_BLOCK, &edit_set, &outside_mask));
    const int got = take_key(line_editor, key);
    static_cast<void>(sigprocmask(SIG_SETMASK, &outside_mask, nullptr));
    return got;
}

// --- Completing names ---

// The line, and the cursor in it, as the last Tab left them when it found more than one candidate:
// a Tab there lists them.
std::string line_at_last_tab;

std::string line_and_cursor(EditLine* line_editor)
{
    const LineInfo* line = el_line(line_editor);
    return std::string(line->buffer, line->lastchar) + '\n' +
           std::to_string(line->cursor - line->buffer);
}

bool is_folder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return names;
    while (const dirent* entry = readdir(listing))
        names.emplace_back(entry->d_name);
    // Only read: nothing is lost whatever closing says.
    static_cast<void>(closedir(listing));
    return names;
}

// Asks before a long list, as shells do; true to list.
bool may_list(EditLine* line_editor, std::size_t count)
{
    show("\r\nDisplay all " + std::to_string(count) + " possibilities? (y or n)");
    char answer = 0;
    return el_getc(line_editor, &answer) == 1 && (answer == 'y' || answer == 'Y');
}

// The candidates in a folder as they are listed: a folder with '/' after it, as shells list them.
unsigned char list_candidates(EditLine* line_editor, const std::string& folder,
                              const std::vector<std::string>& found)
{
    if (found.size() > list_without_asking && !may_list(line_editor, found.size())) {
        show("\r\n");
        return CC_REDISPLAY;
    }
    std::vector<std::string> listed;
    listed.reserve(found.size());
    for (const std::string& name : found)
        listed.push_back(is_folder(folder + name) ? name + '/' : name);
    show("\r\n" + candidate_columns(listed, terminal_width()));
    return CC_REDISPLAY;
}

// Tab: the file name before the cursor, up to the blank before it, is completed as far as its
// candidates agree; a unique one gets '/' after a folder and a blank after a file, which ends the
// answer. Where several remain, the next Tab lists them: after a Tab that completed as far as they
// agree, or after one that beeped because it had nothing to add. A name starting with '~' is not
// completed: the tool takes names as typed and never expands '~'.
extern "C" unsigned char complete_name(EditLine* line_editor, int /*key*/)
{
    const LineInfo* line = el_line(line_editor);
    const std::string before(line->buffer, line->cursor);
    const std::size_t blank = before.find_last_of(blanks);
    const std::string word = before.substr(blank == std::string::npos ? 0 : blank + 1);
    if (word.starts_with('~'))
        return CC_ERROR;
    const std::size_t slash = word.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : word.substr(0, slash + 1);
    const std::string typed = word.substr(folder.size());
    const std::vector<std::string> found = completion_candidates(typed, names_in(folder));
    if (found.empty())
        return CC_ERROR;
    const std::string common = common_start(found);
    if (found.size() == 1) {
        const std::string after = is_folder(folder + common) ? "/" : " ";
        return el_insertstr(line_editor, (common.substr(typed.size()) + after).c_str()) == 0
                   ? CC_REFRESH
                   : CC_ERROR;
    }
    if (common.size() > typed.size()) {
        if (el_insertstr(line_editor, common.substr(typed.size()).c_str()) != 0)
            return CC_ERROR;
        line_at_last_tab = line_and_cursor(line_editor);
        return CC_REFRESH;
    }
    if (line_and_cursor(line_editor) != line_at_last_tab) {
        line_at_last_tab = line_and_cursor(line_editor);
        return CC_ERROR;
    }
    line_at_last_tab.clear();
    return list_candidates(line_editor, folder, found);
}

// --- The rest of the keys ---

extern "C" char* show_prompt(EditLine* /*editor*/)
{
    return current_prompt.data();
}

// Ctrl-D ends the input on an empty line, leaving the screen as it was, and otherwise deletes the
// character under the cursor, as a shell does.
extern "C" unsigned char end_or_delete(EditLine* line_editor, int /*key*/)
{
    const LineInfo* line = el_line(line_editor);
    if (line->buffer == line->lastchar)
        return CC_EOF;
    if (line->cursor == line->lastchar)
        return CC_NORM;
    el_cursor(line_editor, 1);
    el_deletestr(line_editor, 1);
    return CC_REFRESH;
}

// A terminal that the system has no description of is used without the editor, quietly.
bool is_editable_terminal()
{
    const char* term = std::getenv("TERM");
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && term != nullptr &&
           *term != '\0' && std::string_view(term) != "dumb" && tgetent(nullptr, term) == 1;
}

} // namespace

bool start_line_editor()
{
    if (!is_editable_terminal() || tcgetattr(STDIN_FILENO, &found_mode) != 0 || !use_utf8_locale())
        return false;
    editor = el_init("binconv", stdin, stdout, stderr);
    answers = history_init();
    if (editor == nullptr || answers == nullptr)
        return false;
    HistEvent event{};
    history(answers, &event, H_SETSIZE, answers_kept);
    el_set(editor, EL_HIST, history, answers);
    el_set(editor, EL_EDITOR, "emacs");
    el_set(editor, EL_SIGNAL, 0);
    el_set(editor, EL_GETCFN, read_key);
    el_set(editor, EL_PROMPT, show_prompt);
    el_set(editor, EL_ADDFN, "binconv-complete", "Complete a file name", complete_name);
    el_set(editor, EL_ADDFN, "binconv-end-or-delete", "End the input or delete a character",
           end_or_delete);
    return true;
}

std::optional<std::string> edit_line(std::string_view prompt, bool complete_names)
{
    current_prompt = prompt;
    line_at_last_tab.clear();
    install_edit_handlers();
    // The terminal is set for editing before the prompt shows: keys typed as soon as it shows are
    // then echoed once, by the editor, not by the terminal too.
    el_set(editor, EL_PREP_TERM, 1);
    static_cast<void>(tcgetattr(STDIN_FILENO, &editing_mode));
    bind_keys(editor, complete_names);
    show(paste_on);
    int count = 0;
    errno = 0;
    const char* line = el_gets(editor, &count);
    const int error = errno;
    show(paste_off);
    remove_edit_handlers();
    if (count < 0)
        die("cannot read standard input", "", errno_text(error != 0 ? error : EIO));
    if (line == nullptr || count == 0)
        return std::nullopt;
    std::string answer(line, static_cast<std::size_t>(count));
    // Kept for Up and Down without its line end, and only for this run.
    HistEvent event{};
    const std::string recalled = answer.substr(0, answer.find_last_not_of("\r\n") + 1);
    if (!recalled.empty())
        history(answers, &event, H_ENTER, recalled.c_str());
    return answer;
}
