// The program's arguments on Windows, each whole as the system splits its command line: cmd
// never parses them again, so that a name with blanks, "&", "%", ",", ";" or "=" stays one name.
// Apart from the rest of the platform layer, so that only the program that takes arguments
// imports the shell's library.
#include <windows.h>

#include <shellapi.h>

#include "platform.h"
#include "text_win32.h"

outcome<std::vector<std::string>> program_arguments(int /*argc*/, char** /*argv*/)
{
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    // Only memory can be lacking here, before the run has opened anything.
    if (words == nullptr)
        return failure{"cannot read the command line", "",
                       "error " + std::to_string(GetLastError())};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8_of(words[i]));
    LocalFree(static_cast<HLOCAL>(words));
    return arguments;
}
