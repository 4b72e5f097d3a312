// The program's arguments on Windows, each whole as the system splits its command line: cmd
// never parses them again, so that a name with blanks, "&", "%", ",", ";" or "=" stays one name.
// Apart from the rest of the platform layer, so that only the program that takes arguments
// imports the shell's library.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "platform.h"
#include "report.h"

std::vector<std::string> program_arguments(int /*argc*/, char** /*argv*/)
{
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr)
        die("cannot read the command line", "", "error " + std::to_string(GetLastError()));
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        const std::wstring_view word = words[i];
        const auto size = static_cast<int>(word.size());
        const int n =
            WideCharToMultiByte(CP_UTF8, 0, word.data(), size, nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<std::size_t>(std::max(n, 0)), '\0');
        WideCharToMultiByte(CP_UTF8, 0, word.data(), size, bytes.data(), n, nullptr, nullptr);
        arguments.push_back(bytes);
    }
    LocalFree(static_cast<HLOCAL>(words));
    return arguments;
}
