// The process and the in-file on Windows: wide-character Win32 calls on handles, each one checked.
// Answers are taken as UTF-8 (typed at a console they are read as Unicode; piped ones that are
// not UTF-8 in the code page that wrote them) and names are given to the system as UTF-16, so that
// a name with any character opens the file of that name. The console is console_win32.cc's, the
// out-file replace_win32.cc's.
#include "platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "console.h"
#include "console_win32.h"
#include "conversion.h"
#include "platform_win32.h"
#include "report.h"
#include "text_win32.h"
#include "unique_handle_win32.h"
#include "windows_path.h"
#include "shown_name.h"
#include "utf8.h"

full_path full_path_of(const std::wstring& path, bool long_form)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return {.error = GetLastError()};
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (n == 0)
        return {.error = GetLastError()};
    if (n >= size)
        return {.error = ERROR_INSUFFICIENT_BUFFER};
    full.resize(n);
    return {.path = long_form ? beyond_max_path(full) : full};
}

std::wstring openable(const std::wstring& path)
{
    return opened_path(path, full_path_of(path, true).path);
}

std::string open_failure_text(const std::wstring& path, DWORD error)
{
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return "it is a folder";
    }
    return system_text(error);
}

outcome<void> tell_where_written(const std::string& out_file_name)
{
    if (!started_from_explorer())
        return {};
    const outcome<std::wstring> wide = wide_name(out_file_name, "cannot open out-file");
    if (!wide)
        return wide.fault();
    // Should the full path not be had, the message still says that the out-file was written.
    const std::wstring full = full_path_of(wide.value(), false).path;
    return write_line("The out-file was written as '" + shown_name(utf8_of(full)) + "'.");
}

// Bytes that are no text in the code page either are kept: opening them reports why.
std::string answer_text(const std::string& answer)
{
    if (is_valid_utf8(answer))
        return answer;
    const outcome<std::wstring> wide = wide_of(answer, piped_code_page(), MB_ERR_INVALID_CHARS);
    return wide ? utf8_of(wide.value()) : answer;
}

outcome<std::string> name_of_answer(const std::string& answer, std::string_view what)
{
    const unquoted_answer unquoted = unquote_answer(answer);
    if (!unquoted.fault.empty())
        return failure{"cannot use " + std::string(what), answer_text(answer), unquoted.fault};
    return answer_text(unquoted.name);
}

std::string_view path_separators()
{
    return "\\/:";
}

std::string stream_error_text(int error)
{
    // The C runtime keeps the system's own error beside its errno, which is often only EINVAL.
    const unsigned long system_error = _doserrno;
    return system_error != 0 ? system_text(system_error) : errno_text(error);
}

outcome<void> prepare_process()
{
    if (started_from_explorer())
        wait_for_a_key_at_exit();
    // Typed answers are read from the console itself (edit_line). Piped ones are taken byte for
    // byte.
    if (is_console(STD_INPUT_HANDLE))
        return {};
    if (_setmode(_fileno(stdin), _O_BINARY) == -1)
        return failure{"cannot read standard input", "", errno_text(errno)};
    return {};
}

bool answers_may_start_with_a_mark()
{
    return !is_console(STD_INPUT_HANDLE);
}

outcome<file_start> read_file_start(const std::string& name, unsigned char* buffer,
                                    std::size_t size)
{
    const outcome<std::wstring> wide = wide_name(name, "cannot open in-file");
    if (!wide)
        return wide.fault();
    const std::wstring path = openable(wide.value());
    unique_handle file(CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return failure{"cannot open in-file", name, open_failure_text(path, GetLastError())};
    std::size_t count = 0;
    while (count < size) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - count, MAXDWORD));
        DWORD n = 0;
        if (ReadFile(file.get(), buffer + count, chunk, &n, nullptr) == 0)
            return failure{"cannot read in-file", name, system_text(GetLastError())};
        if (n == 0)
            break;
        count += n;
    }
    if (const DWORD error = file.close(); error != 0)
        return failure{"cannot read in-file", name, system_text(error)};
    return file_start{count, 0666};
}
