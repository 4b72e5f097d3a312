// The answer line edited with libedit: the editing keys of a shell, Tab to complete file names,
// Up and Down to recall this run's answers. No configuration file is read and no history is
// kept between runs, so that the tool behaves the same for every user and every run.
//
// libedit is driven so that nothing is lost or shown that should not be: it runs only in a UTF-8
// locale, where every UTF-8 character typed reaches the answer as typed; keys are read here, so
// that a byte that is not UTF-8 beeps instead of vanishing; the candidate list is the tool's own,
// with names escaped as in messages; and signals are handled here, so that one that ends the tool
// restores the terminal and ends the tool alone.
#include "line_editor.h"

#include <dirent.h>
#include <histedit.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termcap.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "binconv.h"
#include "completion.h"
#include "report.h"

namespace {

EditLine* editor = nullptr;
History* answers = nullptr;
std::string current_prompt;

constexpr std::size_t list_without_asking = 100;
constexpr std::size_t default_width = 80;
constexpr int answers_kept = 100;

// --- The locale ---

bool is_utf8_locale()
{
    return std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}

// libedit decodes typed bytes in the C library's locale and drops what does not decode. It is
// used in the user's locale when that is UTF-8, in C.UTF-8 when no locale is set, and not at all
// otherwise, nor where no UTF-8 locale can be loaded (a static build on a system whose locale
// files are missing or of another C library): answers are then read as the terminal sends them.
bool use_utf8_locale()
{
    const char* set = std::setlocale(LC_CTYPE, "");
    if (set != nullptr && is_utf8_locale())
        return true;
    const bool none_set =
        set == nullptr || std::string_view(set) == "C" || std::string_view(set) == "POSIX";
    if (none_set)
        for (const char* name : {"C.UTF-8", "C.utf8"})
            if (std::setlocale(LC_CTYPE, name) != nullptr && is_utf8_locale())
                return true;
    static_cast<void>(std::setlocale(LC_CTYPE, "C"));
    return false;
}

// --- Signals while a line is edited ---

// The terminal as the tool found it, and as libedit set it for editing.
termios found_mode{};
termios editing_mode{};
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t resized = 0;

constexpr std::array<int, 7> edit_signals = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,
                                             SIGTSTP, SIGCONT, SIGWINCH};
std::array<struct sigaction, edit_signals.size()> outside_actions{};

extern "C" void restore_terminal_and_end(int signal_number)
{
    static_cast<void>(tcsetattr(STDIN_FILENO, TCSADRAIN, &found_mode));
    // Reset to the default on entry and blocked until the handler returns: then the signal ends
    // this process alone, as if no handler had been there.
    static_cast<void>(raise(signal_number));
}

extern "C" void stop_with_terminal_restored(int signal_number)
{
    static_cast<void>(tcsetattr(STDIN_FILENO, TCSADRAIN, &found_mode));
    static_cast<void>(signal(signal_number, SIG_DFL));
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    static_cast<void>(sigprocmask(SIG_UNBLOCK, &stop, nullptr));
    static_cast<void>(raise(signal_number));
    // Continued: SIGCONT's handler has set the terminal for editing again.
    static_cast<void>(signal(signal_number, stop_with_terminal_restored));
}

extern "C" void edit_again(int /*signal_number*/)
{
    static_cast<void>(tcsetattr(STDIN_FILENO, TCSADRAIN, &editing_mode));
    resumed = 1;
}

extern "C" void note_resize(int /*signal_number*/)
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
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        if (signal_number == SIGTSTP) {
            action.sa_handler = stop_with_terminal_restored;
        } else if (signal_number == SIGCONT) {
            action.sa_handler = edit_again;
        } else if (signal_number == SIGWINCH) {
            action.sa_handler = note_resize;
        } else {
            action.sa_handler = restore_terminal_and_end;
            action.sa_flags = static_cast<int>(SA_RESETHAND);
        }
        static_cast<void>(sigaction(signal_number, &action, nullptr));
    }
}

void remove_edit_handlers()
{
    for (std::size_t i = 0; i < edit_signals.size(); ++i)
        static_cast<void>(sigaction(edit_signals.at(i), &outside_actions.at(i), nullptr));
}

// --- Reading keys ---

// Reads one character typed at the terminal. A read cut short by a signal redraws the line after
// the tool was stopped and continued, or fits it to a resized window, and goes on. A byte that
// is not part of UTF-8 cannot be edited: it beeps, and the rest goes on. Returns 1 with the
// character, 0 at the end of input, -1 on an error.
extern "C" int read_key(EditLine* line_editor, wchar_t* key)
{
    static_cast<void>(tcgetattr(STDIN_FILENO, &editing_mode));
    std::mbstate_t state{};
    for (;;) {
        char byte = 0;
        const ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n < 0 && errno == EINTR) {
            if (resumed != 0) {
                resumed = 0;
                el_set(line_editor, EL_REFRESH);
            }
            if (resized != 0) {
                resized = 0;
                el_resize(line_editor);
            }
            continue;
        }
        if (n <= 0)
            return static_cast<int>(n);
        const std::size_t decoded = std::mbrtowc(key, &byte, 1, &state);
        if (decoded == static_cast<std::size_t>(-2))
            continue;
        if (decoded == static_cast<std::size_t>(-1)) {
            el_beep(line_editor);
            state = {};
            continue;
        }
        return 1;
    }
}

// --- Completing names ---

// What the screen held at the last Tab that found nothing to add: a second Tab there lists.
std::string line_at_last_tab;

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

// Asks before a long list, as shells do; true to list.
bool may_list(EditLine* line_editor, std::size_t count)
{
    show("\r\nDisplay all " + std::to_string(count) + " possibilities? (y or n)");
    char answer = 0;
    return el_getc(line_editor, &answer) == 1 && (answer == 'y' || answer == 'Y');
}

unsigned char list_candidates(EditLine* line_editor, const std::vector<std::string>& found)
{
    if (found.size() > list_without_asking && !may_list(line_editor, found.size())) {
        show("\r\n");
        return CC_REDISPLAY;
    }
    show("\r\n" + candidate_columns(found, terminal_width()));
    return CC_REDISPLAY;
}

// Tab: the file name before the cursor, up to the blank before it, is completed as far as its
// candidates agree; a unique one gets '/' after a folder and a blank after a file, which ends the
// answer. A Tab that adds nothing beeps, and a second one lists the candidates. A name starting
// with '~' is not completed: the tool takes names as typed and never expands '~'.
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
    if (common.size() > typed.size())
        return el_insertstr(line_editor, common.substr(typed.size()).c_str()) == 0 ? CC_REFRESH
                                                                                   : CC_ERROR;
    const std::string shown = std::string(line->buffer, line->lastchar) + '\n' +
                              std::to_string(line->cursor - line->buffer);
    if (shown != line_at_last_tab) {
        line_at_last_tab = shown;
        return CC_ERROR;
    }
    line_at_last_tab.clear();
    return list_candidates(line_editor, found);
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

// Keys as terminals send them, whatever the terminal's description says.
struct key_binding {
    const char* keys;
    const char* function;
};

constexpr auto explicit_keys = std::to_array<key_binding>({
    {"^D", "binconv-end-or-delete"},
    // As a shell has them: Ctrl-W deletes the word before the cursor, Ctrl-U the line before it.
    {"^W", "ed-delete-prev-word"},
    {"^U", "vi-kill-line-prev"},
    // Home, End, Delete and Insert in their VT220, xterm and application-mode forms.
    {"\\e[1~", "ed-move-to-beg"},
    {"\\e[7~", "ed-move-to-beg"},
    {"\\e[H", "ed-move-to-beg"},
    {"\\eOH", "ed-move-to-beg"},
    {"\\e[4~", "ed-move-to-end"},
    {"\\e[8~", "ed-move-to-end"},
    {"\\e[F", "ed-move-to-end"},
    {"\\eOF", "ed-move-to-end"},
    {"\\e[3~", "ed-delete-next-char"},
    {"\\e[2~", "em-toggle-overwrite"},
    // Ctrl-Left and Ctrl-Right move by words.
    {"\\e[1;5D", "ed-prev-word"},
    {"\\e[1;5C", "em-next-word"},
    {"\\e[5D", "ed-prev-word"},
    {"\\e[5C", "em-next-word"},
    // Up and Down recall this run's answers; Ctrl-R searches them.
    {"\\e[A", "ed-prev-history"},
    {"\\eOA", "ed-prev-history"},
    {"\\e[B", "ed-next-history"},
    {"\\eOB", "ed-next-history"},
    {"^R", "em-inc-search-prev"},
});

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
    for (const key_binding& binding : explicit_keys)
        el_set(editor, EL_BIND, binding.keys, binding.function, nullptr);
    return true;
}

std::optional<std::string> edit_line(std::string_view prompt, bool complete_names)
{
    current_prompt = prompt;
    line_at_last_tab.clear();
    // Where nothing is completed, Tab is typed as itself, as it would be without an editor.
    el_set(editor, EL_BIND, "^I", complete_names ? "binconv-complete" : "ed-insert", nullptr);
    install_edit_handlers();
    int count = 0;
    errno = 0;
    const char* line = el_gets(editor, &count);
    const int error = errno;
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
