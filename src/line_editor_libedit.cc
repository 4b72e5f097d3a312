// The answer line edited with libedit: the editing keys of a shell, and Tab to complete file
// names. No configuration file is read, so that the tool behaves the same for every user.
#include "line_editor.h"

#include <histedit.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cwchar>

#include "report.h"

namespace {

EditLine* editor = nullptr;
std::string current_prompt;

// File-name completion as libedit offers it, declared here since its header is not installed.
extern "C" char* fn_filename_completion_function(const char*, int);
extern "C" int fn_complete2(EditLine*, char* (*)(const char*, int),
                            char** (*)(const char*, int, int), const wchar_t*, const wchar_t*,
                            const char* (*)(const char*), std::size_t, int*, int*, int*, int*,
                            unsigned int);

// Only blanks end a name, and a completed name is not quoted: answers are words taken as typed.
constexpr const wchar_t* name_breaks = L" \t\n\v\f\r";
constexpr std::size_t list_without_asking = 100;

extern "C" char* show_prompt(EditLine* /*editor*/)
{
    return current_prompt.data();
}

// What follows a completed name: '/' after a folder, so that its names can follow, and a blank
// after a file, which ends the answer.
extern "C" const char* after_completed_name(const char* name)
{
    struct stat st {};
    return stat(name, &st) == 0 && S_ISDIR(st.st_mode) ? "/" : " ";
}

// The tool takes names as typed and never expands "~", so a name that starts with it is not
// completed: a completion would lead elsewhere than the tool opens.
extern "C" char* complete_typed_name(const char* text, int state)
{
    return text[0] == '~' ? nullptr : fn_filename_completion_function(text, state);
}

// Offers no matches of its own, so that libedit's file names are taken; giving it at all is what
// has libedit append after a unique match without quoting it.
extern "C" char** no_own_matches(const char* /*text*/, int /*start*/, int /*end*/)
{
    return nullptr;
}

// A unique match completes; a second Tab lists the candidates.
extern "C" unsigned char complete_name(EditLine* line_editor, int /*key*/)
{
    int own_matches_taken = 0;
    return static_cast<unsigned char>(fn_complete2(line_editor, complete_typed_name, no_own_matches,
                                                   name_breaks, nullptr, after_completed_name,
                                                   list_without_asking, nullptr, &own_matches_taken,
                                                   nullptr, nullptr, 0));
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

bool is_editable_terminal()
{
    const char* term = std::getenv("TERM");
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && term != nullptr &&
           *term != '\0' && std::string_view(term) != "dumb";
}

} // namespace

bool start_line_editor()
{
    if (!is_editable_terminal())
        return false;
    editor = el_init("binconv", stdin, stdout, stderr);
    if (editor == nullptr)
        return false;
    el_set(editor, EL_EDITOR, "emacs");
    // While a line is edited, a signal restores the terminal before it ends the tool; no handler
    // stays once the line is in.
    el_set(editor, EL_SIGNAL, 1);
    el_set(editor, EL_PROMPT, show_prompt);
    el_set(editor, EL_ADDFN, "binconv-complete", "Complete a file name", complete_name);
    el_set(editor, EL_ADDFN, "binconv-end-or-delete", "End the input or delete a character",
           end_or_delete);
    el_set(editor, EL_BIND, "^D", "binconv-end-or-delete", nullptr);
    // Keys as a shell has them: Ctrl-W deletes the word before the cursor, Ctrl-U the line
    // before it.
    el_set(editor, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
    el_set(editor, EL_BIND, "^U", "vi-kill-line-prev", nullptr);
    return true;
}

std::optional<std::string> edit_line(std::string_view prompt, bool complete_names)
{
    current_prompt = prompt;
    // Where nothing is completed, Tab is typed as itself, as it would be without an editor.
    el_set(editor, EL_BIND, "^I", complete_names ? "binconv-complete" : "ed-insert", nullptr);
    int count = 0;
    errno = 0;
    const char* line = el_gets(editor, &count);
    if (count < 0)
        die("cannot read standard input", "", errno_text(errno != 0 ? errno : EIO));
    if (line == nullptr || count == 0)
        return std::nullopt;
    return std::string(line, static_cast<std::size_t>(count));
}
