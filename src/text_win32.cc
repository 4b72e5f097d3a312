/*
 * Converts between the tool's UTF-8 and the UTF-16 and code pages that Windows calls use, and
 * turns a system error number into one line of text. wide_name picks the code page and calls
 * wide_of, and wide_of takes its failure reason from system_text.
 */
#include "text_win32.h"

#include <algorithm>

#include "report.h"
#include "utf8.h"

std::string utf8_of(std::wstring_view text)
{
    // wchar_t is a UTF-16 unit on Windows.
    return utf8_of_utf16(std::u16string(text.begin(), text.end()));
}

outcome<std::wstring> wide_of(std::string_view text, UINT code_page, DWORD flags)
{
    // An empty text returns here because the size query would give 0 for it, and 0 reads as
    // failure.
    if (text.empty())
        return std::wstring();
    const int size = static_cast<int>(text.size());
    // The first call, with no buffer, returns the number of UTF-16 units needed; the second call
    // fills a string of exactly that size.
    const int n = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
    if (n == 0)
        return failure{"", "", system_text(GetLastError())};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), n);
    return wide;
}

std::string system_text(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", n);
    LocalFree(buffer);
    // For example, a message that ends in a period and a line break loses both: the break first
    // becomes a space, and then the trailing spaces and period are dropped.
    std::replace_if(
        text.begin(), text.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
    while (!text.empty() && (text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(error) : utf8_of(text);
}

UINT piped_code_page()
{
    const UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetACP();
}

outcome<std::wstring> wide_name(const std::string& name, std::string_view what)
{
    const UINT code_page = is_valid_utf8(name) ? CP_UTF8 : piped_code_page();
    outcome<std::wstring> wide = wide_of(name, code_page, MB_ERR_INVALID_CHARS);
    if (!wide)
        return failure{std::string(what), name, wide.fault().reason};
    return wide;
}
