// The answer line edited at a POSIX terminal: the terminal's mode, signals, the window's size,
// bracketed paste and the writes. What the keys do and what the screen shows are decided by the
// plain functions of key_decoder.h, line_model.h and line_render.h.
//
// The terminal is put in the editor's mode once, when the first prompt is drawn, and kept so
// until the last answer is in: keys typed between prompts wait for the next prompt and are
// shown once, there. The caller's exact mode is put back on every end: the last answer, a
// failure (at exit), Ctrl-D, and a signal that ends or stops the tool.
#include "line_editor.h"

#include <dirent.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "completion.h"
#include "key_decoder.h"
#include "line_model.h"
#include "line_render.h"
#include "report.h"
#include "utf8.h"

namespace {

constexpr std::size_t answers_kept = 100;
constexpr std::size_t default_width = 80;
constexpr std::size_t default_height = 24;
constexpr std::size_t read_size = 4096;
// How long an Esc waits for a key after it before it is taken alone.
constexpr long escape_wait_ns = 500'000'000;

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

// The editor works in UTF-8 only: where the user set no locale, or C or POSIX, or one whose name
// says UTF-8, or one that loads as UTF-8. A locale of another character set leaves the
// terminal's own line editing: answers are then read as the terminal sends them.
bool user_locale_is_utf8()
{
    const std::string_view name = user_locale_name();
    if (name.empty() || name == "C" || name == "POSIX" || names_utf8(name))
        return true;
    const bool utf8 = std::setlocale(LC_CTYPE, "") != nullptr && is_utf8_locale();
    static_cast<void>(std::setlocale(LC_CTYPE, "C"));
    return utf8;
}

// --- The terminal ---

// The caller's mode and the paste markers, which a signal handler and the exit handler put back:
// records of a handler's, which may reach nothing else. (The editor's other state at file scope,
// below, is what one edit_line keeps for the next.)
termios found_mode{};
termios editing_mode{};
bool mode_set = false;
volatile std::sig_atomic_t paste_marked = 0;

// Pasted text comes framed by markers while a line is edited, as in shells.
constexpr std::string_view paste_on = "\033[?2004h";
constexpr std::string_view paste_off = "\033[?2004l";
constexpr std::string_view beep_sound = "\a";
// The editor's mode writes a line end as CR LF.
constexpr std::string_view line_end = "\n";

// Writes to the terminal, also from a signal handler, where stdio cannot be used. A terminal
// that cannot show the line loses only the sight of it: the answer is still checked on its way,
// so a failure here is not worth ending the tool in the editor's mode.
void write_terminal(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void mark_paste(bool on)
{
    if ((paste_marked != 0) == on)
        return;
    write_terminal(on ? paste_on : paste_off);
    paste_marked = on ? 1 : 0;
}

// The caller's mode back, and bracketed paste off. Safe in a signal handler.
void leave_terminal()
{
    if (paste_marked != 0)
        write_terminal(paste_off);
    paste_marked = 0;
    static_cast<void>(tcsetattr(STDIN_FILENO, TCSADRAIN, &found_mode));
}

bool in_foreground()
{
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Keys one at a time, unechoed and untranslated; the signal keys still signal, and a line end
// written is still CR LF, whatever the caller had set.
termios mode_for_editing(termios mode)
{
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    mode.c_lflag |= ISIG;
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP);
    mode.c_oflag |= OPOST | ONLCR;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

void enter_editing_mode()
{
    static_cast<void>(tcsetattr(STDIN_FILENO, TCSADRAIN, &editing_mode));
}

struct window_size {
    std::size_t width = default_width;
    std::size_t height = default_height;
};

window_size window()
{
    winsize size{};
    window_size found;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        if (size.ws_col > 0)
            found.width = size.ws_col;
        if (size.ws_row > 0)
            found.height = size.ws_row;
    }
    return found;
}

// --- Signals ---

constexpr std::array<int, 7> edit_signals = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,
                                             SIGTSTP, SIGCONT, SIGWINCH};
// The caller's actions and mask for them, put back on every end: handler records too.
std::array<struct sigaction, edit_signals.size()> outside_actions{};
sigset_t outside_mask{};

// While a key is awaited, a signal is left to the editor: it moves the cursor past the end of
// the line first, so that what the shell prints next does not land on the answer. Elsewhere a
// signal that ends or stops the tool acts at once.
volatile std::sig_atomic_t waiting_for_key = 0;
volatile std::sig_atomic_t editing_line = 0;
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
// stop, once the tool is continued, with the editor's mode set again if the tool is in the
// foreground (in the background nothing is touched until it is brought back).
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
    if (editing_line == 0 && in_foreground())
        enter_editing_mode();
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
    resumed = 1;
    if (editing_line == 0 && in_foreground())
        enter_editing_mode();
}

extern "C" void on_resize(int /*signal_number*/)
{
    resized = 1;
}

void install_handlers()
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

void remove_handlers()
{
    for (std::size_t i = 0; i < edit_signals.size(); ++i)
        static_cast<void>(sigaction(edit_signals.at(i), &outside_actions.at(i), nullptr));
}

void block_edit_signals()
{
    sigset_t edit_set;
    sigemptyset(&edit_set);
    for (const int signal_number : edit_signals)
        sigaddset(&edit_set, signal_number);
    static_cast<void>(sigprocmask(SIG_BLOCK, &edit_set, &outside_mask));
}

void unblock_edit_signals()
{
    static_cast<void>(sigprocmask(SIG_SETMASK, &outside_mask, nullptr));
}

// The end of editing: the caller's mode back, once.
extern "C" void leave_editing()
{
    if (!mode_set)
        return;
    mode_set = false;
    leave_terminal();
    remove_handlers();
}

// --- What is being edited, and what the screen shows of it ---

// Kept from one edit_line to the next, since line_editor.h is a set of functions that each
// platform implements: keys typed ahead of the next prompt, and the answers that Up recalls.
key_decoder decoder;
std::vector<std::string> answers;

struct edit {
    std::string prompt;
    line_state line;
    drawn_line drawn;
    // The question or --More-- shown below the line while candidates are listed, if any.
    std::string asking;
    // errno of a read of the terminal that failed: the edit ends, and the failure is returned.
    int read_error = 0;
};

drawn_line layout_of(const edit& session, bool cursor_at_end = false)
{
    const shown_line shown = line_shown(session.line, session.prompt, answers);
    const window_size size = window();
    const std::size_t cursor = cursor_at_end ? shown.text.size() : shown.cursor;
    return lay_out(shown.prompt, shown.text, cursor, size.width, size.height,
                   session.drawn.first_row);
}

void draw(edit& session)
{
    const drawn_line now = layout_of(session);
    write_terminal(redraw(session.drawn, now));
    session.drawn = now;
}

// The cursor to the end of the line, where what comes after it starts.
void move_past_line(edit& session)
{
    const drawn_line now = layout_of(session, true);
    write_terminal(redraw(session.drawn, now));
    session.drawn = now;
}

void draw_anew(edit& session)
{
    if (!session.asking.empty()) {
        write_terminal("\r\033[K" + session.asking);
        return;
    }
    session.drawn = {};
    draw(session);
}

// A terminal reflows a wrapped line to its new width and keeps the cursor at its place in the
// text: the line is cleared from where it now starts and drawn again whole.
void draw_after_resize(edit& session)
{
    const window_size size = window();
    if (!session.asking.empty()) {
        // The question, too, was reflowed, with the cursor after it.
        write_terminal(
            clear_after_resize("", session.asking, session.asking.size(), size.width, size.height));
    } else {
        const shown_line shown = line_shown(session.line, session.prompt, answers);
        write_terminal(
            clear_after_resize(shown.prompt, shown.text, shown.cursor, size.width, size.height));
    }
    draw_anew(session);
}

// A pending signal acts: the cursor first goes past the end of the line, and before the signals
// that shells report where the cursor is ("Quit", "Terminated") the line is ended, so that the
// report comes below it; after Ctrl-C and Ctrl-Z shells start a line of their own. After a stop
// the line is drawn once, when the tool is back in the foreground.
void act_on_signal(edit& session)
{
    const int signal_number = pending_signal;
    pending_signal = 0;
    if (session.asking.empty())
        move_past_line(session);
    if (signal_number != SIGINT && signal_number != SIGTSTP)
        write_terminal(line_end);
    end_or_stop(signal_number);
    resumed = 1;
}

enum class wait_result : unsigned char { input, timeout, signal, ended, failed };

// Waits for bytes from the terminal, or a signal, or the end of the wait (none: no end), and
// reads what came. The edit signals are let in only while waiting: none is then lost between
// the checks before and the wait.
wait_result wait_for_bytes(const timespec* wait)
{
    pollfd typed{STDIN_FILENO, POLLIN, 0};
    waiting_for_key = 1;
    const int ready = ppoll(&typed, 1, wait, &outside_mask);
    waiting_for_key = 0;
    if (ready < 0)
        return errno == EINTR ? wait_result::signal : wait_result::failed;
    if (ready == 0)
        return wait_result::timeout;
    std::array<char, read_size> bytes{};
    const ssize_t n = read(STDIN_FILENO, bytes.data(), bytes.size());
    if (n < 0)
        return errno == EINTR || errno == EAGAIN ? wait_result::signal : wait_result::failed;
    if (n == 0)
        return wait_result::ended;
    decoder.pending.append(bytes.data(), static_cast<std::size_t>(n));
    return wait_result::input;
}

// In the background nothing is drawn, and the tool does not ask for the terminal either (that
// would stop it, and the shell would say so among its own lines): a shell brings a running job
// back without a signal, so the tool looks again now and then. A terminal that has hung up has
// no foreground to wait for: the read that follows fails and ends the run. A signal that ends
// the tool is acted on at once.
void wait_for_foreground()
{
    constexpr long look_again_ns = 100'000'000;
    for (;;) {
        const pid_t foreground = tcgetpgrp(STDIN_FILENO);
        if (foreground == -1 || foreground == getpgrp() || pending_signal != 0)
            return;
        const timespec wait{0, look_again_ns};
        static_cast<void>(ppoll(nullptr, 0, &wait, &outside_mask));
    }
}

// A continue signal that came while the edit signals were held back (after a stop) has been
// seen already: taken now, it does not draw the line a second time.
void drop_held_continue()
{
    sigset_t held;
    sigemptyset(&held);
    if (sigpending(&held) != 0 || sigismember(&held, SIGCONT) != 1)
        return;
    sigset_t just_continue;
    sigemptyset(&just_continue);
    sigaddset(&just_continue, SIGCONT);
    const timespec no_wait{};
    static_cast<void>(sigtimedwait(&just_continue, nullptr, &no_wait));
}

// What a signal asked for, done: a redraw after a resize or a stop, or the signal's own act.
void handle_signals(edit& session)
{
    for (;;) {
        if (pending_signal != 0) {
            act_on_signal(session);
        } else if (resumed != 0) {
            wait_for_foreground();
            drop_held_continue();
            resumed = 0;
            resized = 0;
            enter_editing_mode();
            mark_paste(true);
            draw_anew(session);
        } else if (resized != 0) {
            resized = 0;
            draw_after_resize(session);
        } else {
            return;
        }
    }
}

// The next key; nothing at the end of input, or when the terminal cannot be read (its errno in
// the session). The line is drawn before each wait, so that keys that came together are drawn
// once.
std::optional<key> next_key_typed(edit& session)
{
    while (session.read_error == 0) {
        handle_signals(session);
        if (std::optional<key> got = next_key(decoder))
            return got;
        if (session.asking.empty())
            draw(session);
        const timespec escape_wait{0, escape_wait_ns};
        const wait_result result = wait_for_bytes(awaits_escape(decoder) ? &escape_wait : nullptr);
        if (result == wait_result::timeout && awaits_escape(decoder))
            return take_lone_escape(decoder);
        if (result == wait_result::ended)
            return std::nullopt;
        if (result == wait_result::failed)
            session.read_error = errno;
    }
    return std::nullopt;
}

// A paste that ended the line is read to its end marker, which the terminal sends right after
// it: the next prompts take the rest, and what no prompt takes ends with the tool instead of
// reaching whatever reads the terminal next. Returns errno of a read that failed, or 0.
int read_rest_of_paste()
{
    constexpr std::string_view paste_end = "\033[201~";
    while (decoder.pasting && decoder.pending.find(paste_end) == std::string::npos) {
        const wait_result result = wait_for_bytes(nullptr);
        if (result == wait_result::ended)
            return 0;
        if (result == wait_result::failed)
            return errno;
    }
    return 0;
}

// --- Tab's list ---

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

// Asks, below the line, until a key answers yes, no or (for --More--) one line more.
list_reply ask(edit& session, const std::string& question, list_reply (*reply_to)(const key&))
{
    session.asking = question;
    write_terminal(question);
    for (;;) {
        const std::optional<key> got = next_key_typed(session);
        const list_reply reply = got ? reply_to(*got) : list_reply::no;
        if (reply != list_reply::other) {
            session.asking.clear();
            return reply;
        }
        write_terminal(beep_sound);
    }
}

// The candidates in columns below the line, as shells list them: more than fit the window only
// after asking, and a page at a time with --More--. The line is drawn again below them.
void list_candidates(edit& session, const std::vector<std::string>& listed)
{
    move_past_line(session);
    write_terminal(line_end);
    if (asks_before_listing(candidate_rows(listed, window().width).size(), window().height)) {
        const std::string question =
            "Display all " + std::to_string(listed.size()) + " possibilities? (y or n)";
        const bool listing = ask(session, question, reply_to_question) == list_reply::yes;
        write_terminal(listing ? "\r\033[K" : line_end);
        if (!listing) {
            session.drawn = {};
            return;
        }
    }
    // Laid out in the window as it is now, which a resize during the question may have changed.
    const std::vector<std::string> rows = candidate_rows(listed, window().width);
    std::size_t shown_until = rows_on_a_page(window().height);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == shown_until) {
            const list_reply reply = ask(session, "--More--", reply_to_more);
            write_terminal("\r\033[K");
            if (reply == list_reply::no)
                break;
            shown_until = rows_shown_after_more(i, reply == list_reply::line, window().height);
        }
        write_terminal(rows[i]);
    }
    session.drawn = {};
}

// --- The terminal that the editor can drive ---

bool is_editable_terminal()
{
    const char* term = std::getenv("TERM");
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && term != nullptr &&
           *term != '\0' && std::string_view(term) != "dumb";
}

// The editor's mode and handlers, from the first prompt on.
void start_editing()
{
    if (mode_set)
        return;
    editing_mode = mode_for_editing(found_mode);
    install_handlers();
    enter_editing_mode();
    mode_set = true;
    static_cast<void>(std::atexit(leave_editing));
}

void remember(const std::string& answer)
{
    if (answer.empty())
        return;
    answers.push_back(answer);
    if (answers.size() > answers_kept)
        answers.erase(answers.begin());
}

} // namespace

bool start_line_editor()
{
    return is_editable_terminal() && tcgetattr(STDIN_FILENO, &found_mode) == 0 &&
           user_locale_is_utf8();
}

void end_line_editor()
{
    leave_editing();
}

outcome<std::optional<std::string>> edit_line(std::string_view prompt, bool complete_names)
{
    block_edit_signals();
    start_editing();
    editing_line = 1;
    resized = 0;
    resumed = 0;
    mark_paste(true);
    edit session{std::string(prompt), new_line(answers), {}, {}, 0};
    const name_source names{names_in, is_folder};
    std::optional<std::string> answer;
    for (;;) {
        const std::optional<key> got = next_key_typed(session);
        if (!got)
            break;
        const key_result result =
            apply_key(session.line, *got, answers, complete_names ? &names : nullptr);
        if (result.outcome == key_outcome::beep)
            write_terminal(beep_sound);
        if (result.outcome == key_outcome::list)
            list_candidates(session, result.listed);
        if (result.outcome == key_outcome::clear_screen) {
            session.drawn = layout_of(session);
            write_terminal(redraw_at_top(session.drawn));
        }
        if (result.outcome == key_outcome::done) {
            move_past_line(session);
            write_terminal(line_end);
            answer = session.line.text + "\n";
            remember(session.line.text);
            if (got->pasted)
                session.read_error = read_rest_of_paste();
            break;
        }
        if (result.outcome == key_outcome::end_of_input)
            break;
    }
    mark_paste(false);
    editing_line = 0;
    unblock_edit_signals();
    if (session.read_error != 0)
        return failure{"cannot read standard input", "", errno_text(session.read_error)};
    return answer;
}
