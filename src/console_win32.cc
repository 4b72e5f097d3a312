// The console on Windows: lines and messages written as Unicode, answers read as the console
// edits them, the wait for a key after a start from Explorer, and Ctrl-C.
#include "console_win32.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "line_editor.h"
#include "platform.h"
#include "text_win32.h"

namespace {

// The longest path that Windows takes, in UTF-16 code units.
constexpr std::size_t longest_path = 32767;
// UTF-16 code units read from the console at a time; a longer line takes several reads.
constexpr DWORD console_chunk = 256;

// A line on a console is written as Unicode, so that every character of a name shows as itself
// whatever the console's code page. Returns 0, or the system's error when it cannot be.
DWORD write_to_console(DWORD stream, std::string_view line)
{
    outcome<std::wstring> wide = wide_of(line, CP_UTF8, 0);
    if (!wide)
        return ERROR_NO_UNICODE_TRANSLATION;
    std::wstring& text = wide.value();
    if (text.ends_with(L'\n'))
        text.insert(text.size() - 1, 1, L'\r');
    DWORD written = 0;
    return WriteConsoleW(GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()),
                         &written, nullptr) != 0
               ? 0
               : GetLastError();
}

// Writes the text on standard output as bytes and flushes it at once, so that a prompt shows
// before the tool waits for its answer.
outcome<void> write_bytes(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return failure{"cannot write standard output", "", stream_error_text(errno)};
    return {};
}

// A key pressed on its own to reach another one (Alt for Alt-Tab, Shift) is not an answer.
bool is_modifier(WORD key)
{
    constexpr std::array<WORD, 8> modifiers = {VK_SHIFT,   VK_CONTROL, VK_MENU, VK_CAPITAL,
                                               VK_NUMLOCK, VK_SCROLL,  VK_LWIN, VK_RWIN};
    return std::find(modifiers.begin(), modifiers.end(), key) != modifiers.end();
}

// Run at the exit: nothing may exit again from here, so failures only end the wait. Keys typed
// before the question do not answer it. The console's mode is not restored: the console goes
// with the tool.
void wait_for_a_key()
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (std::fputs("Press any key to close this window.", stdout) < 0 || std::fflush(stdout) != 0 ||
        FlushConsoleInputBuffer(in) == 0 || SetConsoleMode(in, 0) == 0)
        return;
    INPUT_RECORD record{};
    DWORD read = 0;
    while (ReadConsoleInputW(in, &record, 1, &read) != 0) {
        if (record.EventType != KEY_EVENT)
            continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        if (key.bKeyDown != 0 && !is_modifier(key.wVirtualKeyCode))
            return;
    }
}

// Answers typed at a console: the console edits the line itself until Enter. Ctrl-Z ends the
// input, as in every console program; what was typed before it on its line still counts. Kept
// from one line to the next, as the console's own end of input is.
bool console_input_ended = false;

// The signal handler's record: the file that Ctrl-C removes, the temporary file while it holds
// nothing that would be lost, then the old out-file's backup. Plain static storage, since the
// console's control handler runs on a thread of its own at any moment.
std::array<wchar_t, longest_path + 1> doomed_path{};
volatile LONG doomed = 0;

// The doomed file is removed (it was opened to allow that, and goes once its handle is closed),
// then the tool ends as Windows ends a program on Ctrl-C.
BOOL WINAPI remove_doomed_and_end(DWORD /*event*/)
{
    if (InterlockedCompareExchange(&doomed, 0, 1) == 1)
        DeleteFileW(doomed_path.data());
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

} // namespace

bool is_console(DWORD stream)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

bool started_from_explorer()
{
    std::array<DWORD, 2> processes{};
    return is_console(STD_INPUT_HANDLE) && is_console(STD_OUTPUT_HANDLE) &&
           GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1;
}

void wait_for_a_key_at_exit()
{
    // Should it fail, the window closes at once, as any console program's does.
    static_cast<void>(std::atexit(wait_for_a_key));
}

void catch_ctrl_c()
{
    SetConsoleCtrlHandler(remove_doomed_and_end, TRUE);
}

void remove_on_ctrl_c(const std::wstring& path)
{
    InterlockedExchange(&doomed, 0);
    if (path.empty() || path.size() >= doomed_path.size())
        return;
    std::copy(path.begin(), path.end(), doomed_path.begin());
    doomed_path.at(path.size()) = L'\0';
    InterlockedExchange(&doomed, 1);
}

void write_message_line(std::string_view line)
{
    // Nothing is left to tell of a failure to write standard error.
    if (is_console(STD_ERROR_HANDLE))
        static_cast<void>(write_to_console(STD_ERROR_HANDLE, line));
    else
        static_cast<void>(std::fwrite(line.data(), 1, line.size(), stderr));
}

outcome<void> write_line(std::string_view line)
{
    const std::string text = std::string(line) + "\n";
    if (!is_console(STD_OUTPUT_HANDLE))
        return write_bytes(text);
    // What stdout holds goes first, so that the lines keep their order.
    const DWORD error =
        std::fflush(stdout) != 0 ? GetLastError() : write_to_console(STD_OUTPUT_HANDLE, text);
    if (error != 0)
        return failure{"cannot write standard output", "", system_text(error)};
    return {};
}

bool start_line_editor()
{
    return is_console(STD_INPUT_HANDLE);
}

// The console's own mode is never changed: nothing to give back.
void end_line_editor() {}

outcome<std::optional<std::string>> edit_line(std::string_view prompt, bool /*complete_names*/)
{
    if (const outcome<void> shown = write_bytes(prompt); !shown)
        return shown.fault();
    if (console_input_ended)
        return std::optional<std::string>();
    std::wstring line;
    std::array<wchar_t, console_chunk> buffer{};
    // A console left without line input by another program ends a line at the carriage return.
    const auto ended = [&line] { return line.ends_with(L'\n') || line.ends_with(L'\r'); };
    while (!ended()) {
        DWORD n = 0;
        if (ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), buffer.data(), console_chunk, &n,
                         nullptr) == 0)
            return failure{"cannot read standard input", "", system_text(GetLastError())};
        if (n == 0)
            break;
        line.append(buffer.data(), n);
    }
    const std::size_t end = line.find(L'\x1A');
    if (end != std::wstring::npos || !ended()) {
        console_input_ended = true;
        line.resize(std::min(end, line.size()));
    }
    if (line.empty())
        return std::optional<std::string>();
    return std::optional<std::string>(utf8_of(line));
}
