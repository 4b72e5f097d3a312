// The files on Windows: wide-character Win32 calls on handles, each one checked. Names are typed
// as UTF-8 (at a console, in the console's code page) and given to the system as UTF-16, so that
// a name with any character opens the file of that name.
#include "platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "console.h"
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

// The name as the system takes it. Typed at a console, answers come in the console's code page.
// Piped answers are UTF-8 when they are valid UTF-8; otherwise they come, as from cmd's echo and
// most Windows programs, in the ANSI code page.
std::wstring wide_name(const std::string& name, std::string_view what)
{
    const UINT code_page = input_is_console()    ? GetConsoleCP()
                           : is_valid_utf8(name) ? CP_UTF8
                                                 : GetACP();
    const int size = static_cast<int>(name.size());
    const int n =
        MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
    if (n <= 0)
        die(what, name, system_text(GetLastError()));
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(), n);
    return wide;
}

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

// The temporary file while it exists, for the console's control handler to remove: plain static
// storage, since the handler runs on a thread of its own at any moment.
std::array<wchar_t, MAX_PATH + 32> temp_path{};
volatile LONG temp_exists = 0;

// Ctrl-C, Ctrl-Break, a closed console, a log-off or a shut-down while the temporary file exists:
// it is removed (it was opened to allow that, and goes once its handle is closed), then the tool
// ends as Windows ends a program on Ctrl-C.
BOOL WINAPI remove_temp_and_end(DWORD /*event*/)
{
    if (InterlockedCompareExchange(&temp_exists, 0, 1) == 1)
        DeleteFileW(temp_path.data());
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

// Creates the temporary file beside the out-file; returns its handle, or INVALID_HANDLE_VALUE with
// the error to be had from GetLastError.
HANDLE create_temp(const std::wstring& folder)
{
    for (int attempt = 0; attempt < temp_name_tries; ++attempt) {
        const std::string name = pick_temp_name();
        const std::wstring path = folder + std::wstring(name.begin(), name.end());
        if (path.size() >= temp_path.size()) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        std::copy(path.begin(), path.end(), temp_path.begin());
        temp_path.at(path.size()) = L'\0';
        HANDLE file = CreateFileW(temp_path.data(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            InterlockedExchange(&temp_exists, 1);
            return file;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return INVALID_HANDLE_VALUE;
}

// Moves the temporary file to the path, over whatever has that name.
bool move_temp(const std::wstring& path)
{
    return MoveFileExW(temp_path.data(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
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

// The attributes that a file's replacement takes over by hand, before ReplaceFileW does it again
// where it can: some implementations of it only rename.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_SYSTEM;

// Moves the temporary file over an existing out-file with ReplaceFileW, which keeps the
// out-file's attributes, security descriptor and creation time; where the file system cannot do
// that, with MoveFileExW. Returns false with the error to be had from GetLastError.
bool move_over(const std::wstring& path, DWORD attributes)
{
    const DWORD kept = attributes & kept_attributes;
    if (kept != 0 && SetFileAttributesW(temp_path.data(), kept) == 0)
        return false;
    // Some implementations take the folders from the names: both are given in full.
    const std::wstring replaced = full_path(path);
    const std::wstring replacement = full_path(temp_path.data());
    if (!replaced.empty() && !replacement.empty() &&
        ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr) != 0)
        return true;
    const DWORD error = GetLastError();
    if (error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION &&
        error != ERROR_INVALID_PARAMETER)
        return false;
    return move_temp(path);
}

// Writes the content into a temporary file beside the out-file, flushes it to disk and moves it
// over the out-file, so that an existing out-file, which may be the in-file, is never left
// half-written. existing holds the attributes of an existing out-file, or nothing.
void replace_file(const std::string& name, const std::wstring& path, const DWORD* existing,
                  const unsigned char* data, std::size_t length)
{
    SetConsoleCtrlHandler(remove_temp_and_end, TRUE);
    HANDLE file = create_temp(folder_of(path));
    if (file == INVALID_HANDLE_VALUE)
        die("cannot create out-file", name, system_text(GetLastError()));

    // Clears the temporary file away; the failure that led here is the one to report.
    const auto fail = [&](std::string_view what) {
        const DWORD error = GetLastError();
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (InterlockedCompareExchange(&temp_exists, 0, 1) == 1)
            DeleteFileW(temp_path.data());
        die(what, name, system_text(error));
    };

    if (!write_all(file, data, length) || FlushFileBuffers(file) == 0)
        fail("cannot write out-file");
    const BOOL closed = CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (closed == 0)
        fail("cannot write out-file");
    const bool moved = existing != nullptr ? move_over(path, *existing) : move_temp(path);
    if (!moved)
        fail("cannot replace out-file");
    InterlockedExchange(&temp_exists, 0);
}

} // namespace

std::string stream_error_text(int error)
{
    // The C runtime keeps the system's own error beside its errno, which is often only EINVAL.
    const unsigned long system_error = _doserrno;
    return system_error != 0 ? system_text(system_error) : errno_text(error);
}

void prepare_process()
{
    // Piped answers are taken byte for byte. At a console the text mode stays, so that Ctrl-Z
    // then Enter ends the input.
    if (input_is_console())
        return;
    if (_setmode(_fileno(stdin), _O_BINARY) == -1)
        die("cannot read standard input", "", errno_text(errno));
    // Answer files saved by Windows editors may start with a byte-order mark.
    expect_byte_order_mark();
}

file_start read_file_start(const std::string& name, unsigned char* buffer, std::size_t size)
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
