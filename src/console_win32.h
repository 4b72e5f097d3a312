// binconv: the Windows console, beyond the lines that platform.h writes and the line reading of
// line_editor.h, which console_win32.cc implements too: whether a stream is the console, the wait
// for a key after a start from Explorer, and what Ctrl-C does.
#pragma once

#include <windows.h>

#include <string>

// Whether the standard stream (STD_INPUT_HANDLE, ...) is a console.
bool is_console(DWORD stream);

// Started from Explorer, the tool is the only process on a console window of its own, which
// closes when it ends. From cmd, PowerShell or a script it shares its console with them, and with
// its answers or prompts redirected nobody is reading the window.
bool started_from_explorer();

// Keeps the window open at the exit, so that the last lines can be read, until a key is pressed.
void wait_for_a_key_at_exit();

// From now on, Ctrl-C, Ctrl-Break, a closed console, a log-off or a shut-down remove the file
// that remove_on_ctrl_c names, then end the tool as Windows ends a program on Ctrl-C.
void catch_ctrl_c();

// Has Ctrl-C remove the file at the full path from now on, or nothing for an empty path.
void remove_on_ctrl_c(const std::wstring& path);
