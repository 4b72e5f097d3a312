// The files and the console on Windows: wide-character Win32 calls on handles, each one checked.
// Answers are taken as UTF-8 (typed at a console they are read as Unicode; piped ones that are
// not UTF-8 in the code page that wrote them) and names are given to the system as UTF-16, so that
// a name with any character opens the file of that name.
#include "platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "console.h"
#include "conversion.h"
#include "line_editor.h"
#include "long_path.h"
#include "replace_step.h"
#include "report.h"
#include "shown_name.h"
#include "utf8.h"

namespace {

constexpr int temp_name_tries = 100;
// The longest path that Windows takes, in UTF-16 code units.
constexpr std::size_t longest_path = 32767;
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// UTF-16 code units read from the console at a time; a longer line takes several reads.
constexpr DWORD console_chunk = 256;

bool is_console(DWORD stream)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

std::string utf8_of(std::wstring_view text)
{
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(n, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// The text in the code page as UTF-16. With MB_ERR_INVALID_CHARS, bytes that are not text in
// that code page give nothing, with the error to be had from GetLastError.
std::wstring wide_of(std::string_view text, UINT code_page, DWORD flags)
{
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), n);
    return wide;
}

// The system's own text for an error, on one line, without its closing period.
std::string system_text(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", n);
    LocalFree(buffer);
    std::replace_if(
        text.begin(), text.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
    while (!text.empty() && (text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(error) : utf8_of(text);
}

// Why a name cannot be opened as a file. Windows answers a folder with "Access denied", which
// would send the user looking at permissions: a folder is said to be one.
std::string open_failure_text(const std::wstring& path, DWORD error)
{
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return "it is a folder";
    }
    return system_text(error);
}

// Piped answers that are not UTF-8 come as cmd's echo and most Windows programs write them: in
// the console's output code page when the tool has a console (0 when it has none), in the ANSI
// code page otherwise.
UINT piped_code_page()
{
    const UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetACP();
}

// The name as the system takes it. Answers typed at a console are UTF-8 already.
std::wstring wide_name(const std::string& name, std::string_view what)
{
    const UINT code_page = is_valid_utf8(name) ? CP_UTF8 : piped_code_page();
    std::wstring wide = wide_of(name, code_page, MB_ERR_INVALID_CHARS);
    if (wide.empty())
        die(what, name, system_text(GetLastError()));
    return wide;
}

// A line on a console is written as Unicode, so that every character of a name shows as itself
// whatever the console's code page. Returns false, with the error to be had from GetLastError,
// when it cannot be.
bool write_to_console(DWORD stream, std::string_view line)
{
    std::wstring text = wide_of(line, CP_UTF8, 0);
    if (text.ends_with(L'\n'))
        text.insert(text.size() - 1, 1, L'\r');
    DWORD written = 0;
    return WriteConsoleW(GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()),
                         &written, nullptr) != 0;
}

void write_message_to_console(std::string_view line)
{
    // Nothing is left to tell of a failure to write standard error.
    static_cast<void>(write_to_console(STD_ERROR_HANDLE, line));
}

// Started from Explorer, the tool is the only process on a console window of its own, which
// closes when it ends. From cmd, PowerShell or a script it shares its console with them, and with
// its answers or prompts redirected nobody is reading the window.
bool alone_on_console()
{
    std::array<DWORD, 2> processes{};
    return is_console(STD_INPUT_HANDLE) && is_console(STD_OUTPUT_HANDLE) &&
           GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1;
}

// Started from Explorer, the tool works in its own folder unless a name says otherwise, and the
// window closes once a key is pressed.
bool started_from_explorer = false;

// A key pressed on its own to reach another one (Alt for Alt-Tab, Shift) is not an answer.
bool is_modifier(WORD key)
{
    constexpr std::array<WORD, 8> modifiers = {VK_SHIFT,   VK_CONTROL, VK_MENU, VK_CAPITAL,
                                               VK_NUMLOCK, VK_SCROLL,  VK_LWIN, VK_RWIN};
    return std::find(modifiers.begin(), modifiers.end(), key) != modifiers.end();
}

// Keeps the window open, so that the last lines can be read, until a key is pressed. Run at the
// exit: nothing may exit again from here, so failures only end the wait. Keys typed before the
// question do not answer it. The console's mode is not restored: the console goes with the tool.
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
// input, as in every console program; what was typed before it on its line still counts.
bool console_input_ended = false;

// Where a drive's colon stands in a path, if it has one: "C:", "\\?\C:" or "\\.\C:".
std::size_t drive_colon(const std::wstring& path)
{
    const auto is_letter = [](wchar_t c) {
        return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
    };
    const bool prefixed = path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\");
    const std::size_t at = prefixed ? 5 : 1;
    return path.size() > at && path[at] == L':' && is_letter(path[at - 1]) ? at
                                                                           : std::wstring::npos;
}

// Any other colon names a stream of a file ("x.bin:stream"): the out-file would be written into
// another file, or, cut at that colon, its temporary file would.
bool names_a_stream(const std::wstring& path)
{
    const std::size_t drive = drive_colon(path);
    const std::size_t from = drive == std::wstring::npos ? 0 : drive + 1;
    return path.find(L':', from) != std::wstring::npos;
}

// The folder part of a path: up to its last '\' or '/', or past a drive's colon.
std::wstring folder_of(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::size_t drive = drive_colon(path);
    const std::size_t end = slash != std::wstring::npos ? slash : drive;
    return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

// Returns false, with the error to be had from GetLastError, when not every byte was written.
bool write_all(HANDLE file, const unsigned char* data, std::size_t length)
{
    while (length > 0) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(length, MAXDWORD));
        DWORD written = 0;
        if (WriteFile(file, data, chunk, &written, nullptr) == 0)
            return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

// Writes the content to what cannot be replaced: a device such as NUL or CON, a pipe.
void write_through(HANDLE file, const std::string& name, const unsigned char* data,
                   std::size_t length)
{
    if (!write_all(file, data, length)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        die("cannot write out-file", name, system_text(error));
    }
    if (CloseHandle(file) == 0)
        die("cannot write out-file", name, system_text(GetLastError()));
}

// The file that Ctrl-C removes: the temporary file while it holds nothing that would be lost,
// then the old out-file's backup. Plain static storage, since the console's control handler runs
// on a thread of its own at any moment.
std::array<wchar_t, longest_path + 1> doomed_path{};
volatile LONG doomed = 0;

// Ctrl-C, Ctrl-Break, a closed console, a log-off or a shut-down: the doomed file is removed (it
// was opened to allow that, and goes once its handle is closed), then the tool ends as Windows
// ends a program on Ctrl-C.
BOOL WINAPI remove_doomed_and_end(DWORD /*event*/)
{
    if (InterlockedCompareExchange(&doomed, 0, 1) == 1)
        DeleteFileW(doomed_path.data());
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

// Has Ctrl-C remove the file at the path from now on, or nothing for an empty path.
void doom(const std::wstring& path)
{
    InterlockedExchange(&doomed, 0);
    if (path.empty() || path.size() >= doomed_path.size())
        return;
    std::copy(path.begin(), path.end(), doomed_path.begin());
    doomed_path.at(path.size()) = L'\0';
    InterlockedExchange(&doomed, 1);
}

// The path in full, or nothing when it cannot be had.
std::wstring full_path(const std::wstring& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size)
        return {};
    full.resize(n);
    return full;
}

// The path in full, prefixed where it would pass MAX_PATH: the names that the tool makes beside
// an out-file are longer than the out-file's own, and must work wherever it does. Nothing when it
// cannot be had.
std::wstring full_long_path(const std::wstring& path)
{
    return beyond_max_path(full_path(path));
}

// The path as a name is opened: as typed, unless its full form would pass MAX_PATH.
std::wstring openable(const std::wstring& path)
{
    const std::wstring full = full_long_path(path);
    return full.size() < max_path || full.empty() ? path : full;
}

// A name beside the out-file for a file of the tool's own, ".binconv-" and six letters and
// digits, that no file has yet; in full. Nothing when none can be had.
std::wstring unused_name(const std::wstring& folder)
{
    for (int attempt = 0; attempt < temp_name_tries; ++attempt) {
        const std::string name = pick_temp_name();
        const std::wstring path = full_long_path(folder + std::wstring(name.begin(), name.end()));
        if (path.empty())
            return path;
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
            GetLastError() == ERROR_FILE_NOT_FOUND)
            return path;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return {};
}

// A file of the tool's own as a message names it: the out-file's folder as typed, then its name.
std::string shown_beside(const std::wstring& folder, const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return shown_name(utf8_of(folder + path.substr(slash + 1)));
}

// Removes a file of the tool's own, trying again while another program holds it for a moment.
// Returns 0, or the error that kept it.
DWORD remove_own_file(const std::wstring& path)
{
    for (unsigned tried = 0;; ++tried) {
        if (DeleteFileW(path.c_str()) != 0)
            return 0;
        const DWORD error = GetLastError();
        if (!worth_another_try(error, tried))
            return error;
        Sleep(replace_pause_ms);
    }
}

// The attributes that an out-file takes over from the one it replaces; a new one gets what
// Windows gives a new file.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_SYSTEM;

DWORD out_file_attributes(const DWORD* existing)
{
    const DWORD kept = existing != nullptr ? *existing & kept_attributes : FILE_ATTRIBUTE_ARCHIVE;
    return kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
}

// One replacement: the out-file, the temporary file and the name for the old content until the
// new is in place, all in full (some implementations of ReplaceFileW take the folders from the
// names), and the out-file's folder as typed, for messages.
struct replacement {
    std::string name{};
    std::wstring out_file{};
    std::wstring temp{};
    std::wstring backup{};
    std::wstring folder{};
    DWORD attributes = 0;
};

// One try at putting the temporary file in the out-file's place: over an existing out-file with
// ReplaceFileW, which keeps its attributes, security descriptor and creation time and leaves the
// old content under the backup name; otherwise with MoveFileExW. The temporary file shows the
// out-file's attributes only now, so that one left by a killed process stays hidden; ReplaceFileW
// would set them too, but some implementations of it only rename.
bool try_to_place(const replacement& r, bool replacing)
{
    if (SetFileAttributesW(r.temp.c_str(), r.attributes) == 0)
        return false;
    if (replacing)
        return ReplaceFileW(r.out_file.c_str(), r.temp.c_str(), r.backup.c_str(), 0, nullptr,
                            nullptr) != 0;
    return MoveFileExW(r.temp.c_str(), r.out_file.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Reports a failure after the temporary file was written: it is removed, or named when it cannot
// be. The failure that led here is the one to report.
[[noreturn]] void fail_and_remove_temp(const replacement& r, std::string_view what, DWORD error)
{
    std::string reason = system_text(error);
    doom({});
    const DWORD left = remove_own_file(r.temp);
    if (left != 0)
        reason += " (the temporary file '" + shown_beside(r.folder, r.temp) +
                  "' is left: " + system_text(left) + ")";
    die(what, r.name, reason);
}

// Removes the old content's backup once the new content is in place. Should it be held for
// longer, the out-file is replaced all the same, and the message says where the old content is.
void remove_backup(const replacement& r)
{
    doom(r.backup);
    const DWORD error = remove_own_file(r.backup);
    doom({});
    if (error != 0)
        report("cannot remove the old content of out-file", r.name,
               system_text(error) + " (it is left in '" + shown_beside(r.folder, r.backup) + "')");
}

// Puts the written temporary file in the out-file's place, each failure leading to the step that
// step_after_replace_failed gives, so that neither the old content nor the new is ever lost.
void put_in_place(const replacement& r, bool exists)
{
    bool replacing = exists;
    bool only_copy = false; // the temporary file may hold the only content left: never removed
    for (unsigned tried = 0;; ++tried) {
        // While it is being moved, and once it may be all there is, Ctrl-C leaves it be.
        doom({});
        if (try_to_place(r, replacing))
            break;
        const DWORD error = GetLastError();
        const replace_step step = replacing ? step_after_replace_failed(error, tried)
                                  : worth_another_try(error, tried) ? replace_step::retry
                                                                    : replace_step::give_up;
        switch (step) {
        case replace_step::retry:
            // Hidden again while it waits; should that fail, it only shows for a moment.
            static_cast<void>(
                SetFileAttributesW(r.temp.c_str(), r.attributes | FILE_ATTRIBUTE_HIDDEN));
            if (!only_copy)
                doom(r.temp);
            Sleep(replace_pause_ms);
            break;
        case replace_step::move_instead:
            replacing = false;
            break;
        case replace_step::move_into_place:
            replacing = false;
            only_copy = true;
            break;
        case replace_step::keep_both:
            die("cannot replace out-file", r.name,
                system_text(error) + " (its old content is in '" +
                    shown_beside(r.folder, r.backup) + "', the new in '" +
                    shown_beside(r.folder, r.temp) + "')");
        case replace_step::give_up:
            if (only_copy)
                die("cannot replace out-file", r.name,
                    system_text(error) + " (its new content is in '" +
                        shown_beside(r.folder, r.temp) + "')");
            fail_and_remove_temp(r, "cannot replace out-file", error);
        }
    }
    if (replacing)
        remove_backup(r);
}

// Creates the temporary file beside the out-file, hidden; returns its handle, or
// INVALID_HANDLE_VALUE with the error to be had from GetLastError.
HANDLE create_temp(const std::wstring& folder, std::wstring& temp)
{
    for (int attempt = 0; attempt < temp_name_tries; ++attempt) {
        const std::string name = pick_temp_name();
        temp = full_long_path(folder + std::wstring(name.begin(), name.end()));
        if (temp.empty())
            return INVALID_HANDLE_VALUE;
        HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            doom(temp);
            return file;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return INVALID_HANDLE_VALUE;
}

// Opening the out-file for writing asks whether it may be changed at all, and what it is: a device
// is written through this handle, a file is replaced. Another program that holds it for a moment
// is waited for. Returns INVALID_HANDLE_VALUE with the error to be had from GetLastError.
HANDLE open_out_file(const std::wstring& path)
{
    for (unsigned tried = 0;; ++tried) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || !open_worth_another_try(GetLastError(), tried))
            return file;
        Sleep(replace_pause_ms);
    }
}

// Writes the content into a temporary file beside the out-file, flushes it to disk and puts it in
// the out-file's place, so that an existing out-file, which may be the in-file, is never left
// half-written. existing holds the attributes of an existing out-file, or nothing.
void replace_file(const std::string& name, const std::wstring& path, const DWORD* existing,
                  const unsigned char* data, std::size_t length)
{
    SetConsoleCtrlHandler(remove_doomed_and_end, TRUE);
    replacement r{
        .name = name, .folder = folder_of(path), .attributes = out_file_attributes(existing)};
    HANDLE file = create_temp(r.folder, r.temp);
    if (file == INVALID_HANDLE_VALUE)
        die("cannot create out-file", name, system_text(GetLastError()));
    if (!write_all(file, data, length) || FlushFileBuffers(file) == 0) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        fail_and_remove_temp(r, "cannot write out-file", error);
    }
    if (CloseHandle(file) == 0)
        fail_and_remove_temp(r, "cannot write out-file", GetLastError());
    r.out_file = full_long_path(path);
    if (existing != nullptr)
        r.backup = unused_name(r.folder);
    if (r.out_file.empty() || (existing != nullptr && r.backup.empty()))
        fail_and_remove_temp(r, "cannot replace out-file", GetLastError());
    put_in_place(r, existing != nullptr);
}

} // namespace

void tell_where_written(const std::string& out_file_name)
{
    if (!started_from_explorer)
        return;
    const std::wstring full = full_path(wide_name(out_file_name, "cannot open out-file"));
    write_line("The out-file was written as '" + shown_name(utf8_of(full)) + "'.");
}

// Bytes that are no text in the code page either are kept: opening them reports why.
std::string answer_text(const std::string& answer)
{
    if (is_valid_utf8(answer))
        return answer;
    const std::wstring wide = wide_of(answer, piped_code_page(), MB_ERR_INVALID_CHARS);
    return wide.empty() ? answer : utf8_of(wide);
}

std::string name_of_answer(const std::string& answer, std::string_view what)
{
    const unquoted_answer unquoted = unquote_answer(answer);
    if (!unquoted.fault.empty())
        die("cannot use " + std::string(what), answer_text(answer), unquoted.fault);
    return answer_text(unquoted.name);
}

std::string_view path_separators()
{
    return "\\/:";
}

void write_line(std::string_view line)
{
    const std::string text = std::string(line) + "\n";
    if (!is_console(STD_OUTPUT_HANDLE)) {
        write_console(stdout, text);
        return;
    }
    // What stdout holds goes first, so that the lines keep their order.
    if (std::fflush(stdout) != 0 || !write_to_console(STD_OUTPUT_HANDLE, text))
        die("cannot write standard output", "", system_text(GetLastError()));
}

// Every handle that a conversion opens is closed before its failure is reported: nothing is left
// open to close.
void remember_open_files() {}
void close_files_opened_since() {}

std::string stream_error_text(int error)
{
    // The C runtime keeps the system's own error beside its errno, which is often only EINVAL.
    const unsigned long system_error = _doserrno;
    return system_error != 0 ? system_text(system_error) : errno_text(error);
}

void prepare_process()
{
    if (is_console(STD_ERROR_HANDLE))
        write_messages_with(write_message_to_console);
    // Should it fail, the window closes at once, as any console program's does.
    started_from_explorer = alone_on_console();
    if (started_from_explorer)
        static_cast<void>(std::atexit(wait_for_a_key));
    // Typed answers are read from the console itself (edit_line). Piped ones are taken byte for
    // byte, and may start with a byte-order mark, as Windows editors write them.
    if (is_console(STD_INPUT_HANDLE))
        return;
    if (_setmode(_fileno(stdin), _O_BINARY) == -1)
        die("cannot read standard input", "", errno_text(errno));
    expect_byte_order_mark();
}

bool start_line_editor()
{
    return is_console(STD_INPUT_HANDLE);
}

// The console's own mode is never changed: nothing to give back.
void end_line_editor() {}

std::optional<std::string> edit_line(std::string_view prompt, bool /*complete_names*/)
{
    write_console(stdout, prompt);
    if (console_input_ended)
        return std::nullopt;
    std::wstring line;
    std::array<wchar_t, console_chunk> buffer{};
    // A console left without line input by another program ends a line at the carriage return.
    const auto ended = [&line] { return line.ends_with(L'\n') || line.ends_with(L'\r'); };
    while (!ended()) {
        DWORD n = 0;
        if (ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), buffer.data(), console_chunk, &n,
                         nullptr) == 0)
            die("cannot read standard input", "", system_text(GetLastError()));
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
        return std::nullopt;
    return utf8_of(line);
}

file_start read_file_start(const std::string& name, unsigned char* buffer, std::size_t size)
{
    const std::wstring path = openable(wide_name(name, "cannot open in-file"));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        die("cannot open in-file", name, open_failure_text(path, GetLastError()));
    std::size_t count = 0;
    while (count < size) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - count, MAXDWORD));
        DWORD n = 0;
        if (ReadFile(file, buffer + count, chunk, &n, nullptr) == 0) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            die("cannot read in-file", name, system_text(error));
        }
        if (n == 0)
            break;
        count += n;
    }
    if (CloseHandle(file) == 0)
        die("cannot read in-file", name, system_text(GetLastError()));
    return {count, 0666};
}

// A new file gets what its folder gives it: Windows has no permission bits to take from the
// in-file.
void write_out_file(const std::string& name, const unsigned char* data, std::size_t length,
                    unsigned /*permissions*/)
{
    const std::wstring path = wide_name(name, "cannot open out-file");
    if (names_a_stream(path))
        die("cannot open out-file", name, "it names a stream of a file");
    HANDLE file = open_out_file(openable(path));
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_PATH_NOT_FOUND)
            die("cannot create out-file", name, system_text(error));
        if (error != ERROR_FILE_NOT_FOUND)
            die("cannot open out-file", name, open_failure_text(openable(path), error));
        replace_file(name, path, nullptr, data, length);
        return;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        write_through(file, name, data, length);
        return;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool looked = GetFileInformationByHandle(file, &info) != 0;
    const DWORD error = GetLastError();
    if (CloseHandle(file) == 0 || !looked)
        die("cannot open out-file", name, system_text(looked ? GetLastError() : error));
    // Windows refuses to open a read-only file for writing, but some layers that emulate it let
    // the file be replaced all the same: the attribute decides.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        die("cannot open out-file", name, system_text(ERROR_ACCESS_DENIED));
    replace_file(name, path, &info.dwFileAttributes, data, length);
}
