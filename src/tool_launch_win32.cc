// Runs the tool by CreateProcessW, its standard streams redirected to files.
#include <windows.h>

#include <string>

#include "tool_test.h"

namespace {

std::wstring wide(const std::string& utf8)
{
    const auto size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), n);
    return text;
}

// One argument as the C runtime splits a command line: quoted, with the backslashes before a
// quote doubled.
std::wstring quoted(const std::wstring& argument)
{
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    return text + L'"';
}

// The tools are built beside the tests.
fs::path tool_path(bool batch)
{
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return fs::path(self).parent_path() / (batch ? "binconv-batch.exe" : "binconv.exe");
}

HANDLE inheritable(const fs::path& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

std::string system_message(unsigned long error)
{
    std::string text(512, '\0');
    text.resize(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               error, 0, text.data(), static_cast<DWORD>(text.size()), nullptr));
    // The tool gives it as one line without the closing period.
    while (!text.empty() &&
           (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

int launch_tool(const Launch& launch, const Streams& streams, const fs::path& work,
                std::string& /*piped_out*/)
{
    const fs::path tool = tool_path(launch.batch);
    std::wstring command = quoted(tool.wstring());
    for (const std::string& argument : launch.args)
        command += L" " + quoted(wide(argument));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(streams.in, GENERIC_READ, OPEN_EXISTING);
    if (launch.output == Output::closed_pipe) {
        // A pipe whose reading end is closed before the tool starts.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE reading = nullptr;
        EXPECT_NE(CreatePipe(&reading, &startup.hStdOutput, &inherit, 0), 0);
        CloseHandle(reading);
    } else {
        startup.hStdOutput = inheritable(streams.out, GENERIC_WRITE, CREATE_ALWAYS);
    }
    startup.hStdError = inheritable(streams.err, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    // Under wine, starting a process now and then fails with "Internal error" when nothing is
    // wrong. The tool never ran then, so it is started again.
    BOOL started = FALSE;
    DWORD start_error = ERROR_INTERNAL_ERROR;
    for (int tries = 0; tries < 3 && started == 0 && start_error == ERROR_INTERNAL_ERROR; ++tries) {
        std::wstring line = command;
        started = CreateProcessW(tool.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 work.c_str(), &startup, &process);
        start_error = started != 0 ? ERROR_SUCCESS : GetLastError();
    }
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);

    int exit_status = -1;
    EXPECT_NE(started, 0) << "cannot start " << tool << ": " << system_message(start_error);
    if (started != 0) {
        DWORD status = 0;
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        exit_status = static_cast<int>(status);
    }
    return exit_status;
}

std::string fault_text(Fault fault)
{
    switch (fault) {
    case Fault::missing_file:
        return system_message(ERROR_FILE_NOT_FOUND);
    case Fault::missing_folder:
        return system_message(ERROR_PATH_NOT_FOUND);
    case Fault::folder:
        return "it is a folder";
    case Fault::not_writable:
        return system_message(ERROR_ACCESS_DENIED);
    }
    return {};
}

std::string line_end()
{
    return "\r\n";
}
