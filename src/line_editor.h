// binconv: editing the answer line at a terminal. One source per kind of system implements it:
// line_editor_posix.cc on POSIX systems, with the tool's own editor; on Windows, whose console
// edits lines itself, console_win32.cc reads the edited line from the console.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "failure.h"

// Starts the line editor when answers are typed at a terminal that it can drive: standard input
// and standard output both terminals, and TERM set and not "dumb". Returns whether it started;
// if not, nothing has changed and answers are read as they come.
bool start_line_editor();

// Shows the prompt, lets the user edit one line and returns it with its line end; returns nothing
// at the end of input (Ctrl-D on an empty line). With complete_names, Tab completes the file
// name under the cursor. Fails when the terminal cannot be read.
outcome<std::optional<std::string>> edit_line(std::string_view prompt, bool complete_names);

// Gives the terminal back as it was found, once the last answer is in. (It is also given back
// at exit and on a signal that ends or stops the tool.)
void end_line_editor();
