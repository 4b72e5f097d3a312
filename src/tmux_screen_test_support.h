// The tool on a screen, for the tests: a tmux window on a server of the test's own, where the tool
// is started from an interactive bash as a person starts it, and each row of the window and the
// cursor can be read as a person sees them. POSIX only; the cases skip where tmux is missing.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tool_test.h"

// The rows of the window.
constexpr int window_rows = 12;

// Under a window of window_rows rows, the shell wrote the line "ABOVE" before the tool started.
class OnAScreen : public Binconv {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a tmux command on the test's own server and returns what it printed.
    [[nodiscard]] std::string tmux(const std::vector<std::string>& arguments) const;

    // Starts the tool in a window of the width and waits for its first prompt. What the shell
    // showed before is cleared, scrollback included, so that the window holds only the line
    // "ABOVE" and the tool's.
    bool start(int width);

    // Each row of the window, its trailing blanks left out: from the first row of its scrollback
    // on, or only those shown.
    [[nodiscard]] std::vector<std::string> rows(bool scrollback = true) const;

    // Where the cursor is: "column,row" and a line end.
    [[nodiscard]] std::string cursor() const;

    // Resizes the window, and waits until the terminal has the new width.
    [[nodiscard]] bool resize(const std::string& width) const;

    // The tool, started by the window's shell.
    [[nodiscard]] pid_t tool() const;

    fs::path socket_; // the server's; empty once the test has killed the server itself
};
