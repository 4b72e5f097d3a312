// The files on Windows: wide-character Win32 calls on handles, each one checked. Names are typed
// as UTF-8 (at a console, in the console's code page) and given to the system as UTF-16, so that
// a name with any character opens the file of that name.
#include "platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "report.h"

namespace {

constexpr int temp_name_tries = 100;
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool input_is_console()
{
    return GetFileType(GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_CHAR;
}

std::string utf8_of(std::wstring_view text)
{
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(n, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), n, nullptr, nullptr);
    return bytes;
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

// The name as the system takes it. Piped answers are UTF-8; typed at a console, they come in the
// console's code page.
std::wstring wide_name(const std::string& name, std::string_view what)
{
    const UINT code_page = input_is_console() ? GetConsoleCP() : CP_UTF8;
    const int size = static_cast<int>(name.size());
    const int n =
        MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
    if (n <= 0)
        die(what, name, system_text(GetLastError()));
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(), n);
    return wide;
}

// The folder part of a path: up to its last '\' or '/', or past a drive letter's colon.
std::wstring folder_of(const std::wstring& path)
{
    const std::size_t end = path.find_last_of(L"\\/:");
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

// Writes the content into a temporary file beside the out-file, flushes it to disk and moves it
// over the out-file, so that an existing out-file, which may be the in-file, is never left
// half-written.
void replace_file(const std::string& name, const std::wstring& path, const unsigned char* data,
                  std::size_t length)
{
    const std::wstring folder = folder_of(path);
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < temp_name_tries && file == INVALID_HANDLE_VALUE; ++attempt) {
        const std::string temp_name = pick_temp_name();
        temp = folder + std::wstring(temp_name.begin(), temp_name.end());
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        die("cannot create out-file", name, system_text(GetLastError()));

    // Clears the temporary file away; the failure that led here is the one to report.
    const auto fail = [&](std::string_view what) {
        const DWORD error = GetLastError();
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        DeleteFileW(temp.c_str());
        die(what, name, system_text(error));
    };

    if (!write_all(file, data, length) || FlushFileBuffers(file) == 0)
        fail("cannot write out-file");
    const BOOL closed = CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (closed == 0)
        fail("cannot write out-file");
    if (MoveFileExW(temp.c_str(), path.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
        fail("cannot replace out-file");
}

} // namespace

void prepare_process()
{
    // Piped answers are taken byte for byte. At a console the text mode stays, so that Ctrl-Z
    // then Enter ends the input.
    if (!input_is_console() && _setmode(_fileno(stdin), _O_BINARY) == -1)
        die("cannot read standard input", "", errno_text(errno));
}

std::size_t read_file_start(const std::string& name, unsigned char* buffer, std::size_t size)
{
    const std::wstring path = wide_name(name, "cannot open in-file");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        die("cannot open in-file", name, system_text(GetLastError()));
    std::size_t count = 0;
    while (count < size) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - count, MAXDWORD));
        DWORD n = 0;
        if (ReadFile(file, buffer + count, chunk, &n, nullptr) == 0)
            die("cannot read in-file", name, system_text(GetLastError()));
        if (n == 0)
            break;
        count += n;
    }
    if (CloseHandle(file) == 0)
        die("cannot read in-file", name, system_text(GetLastError()));
    return count;
}

void write_out_file(const std::string& name, const unsigned char* data, std::size_t length)
{
    const std::wstring path = wide_name(name, "cannot open out-file");
    // Opening the out-file for writing asks whether it may be changed at all, and what it is: a
    // device is written through this handle, a file is replaced.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_PATH_NOT_FOUND)
            die("cannot create out-file", name, system_text(error));
        if (error != ERROR_FILE_NOT_FOUND)
            die("cannot open out-file", name, system_text(error));
        replace_file(name, path, data, length);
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
    replace_file(name, path, data, length);
}
