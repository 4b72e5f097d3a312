// The tool at a terminal, for the tests: run on a pseudo-terminal of the test's own, with keys
// typed as a person types them once what they answer shows on the screen. POSIX only.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include "tool_test.h"

struct Step {
    std::string shown; // shows on the screen, after the keys before, before these are typed
    std::string keys;
    int signal = 0;                  // then sent to the tool
    std::function<void()> then_do{}; // then done
};

// How the tool is started at the terminal.
struct TerminalSetUp {
    std::string term = "xterm";
    const char* lang = nullptr; // the locale's variables, each unset where it is null
    const char* lc_ctype = nullptr;
    const char* lc_all = nullptr;
    std::string then{};     // when set, the tool is started by "sh -c", which runs this after it
    fs::path stderr_path{}; // standard error goes here instead of the terminal
    bool editor = true;     // keys wait for the line editor to have the terminal
    std::vector<std::string> launcher{};         // the command that starts the tool, before it
    std::function<void(termios&)> caller_mode{}; // changes the terminal's mode before the start
};

struct TerminalRun {
    bool finished = false;
    std::string screen;
    int status = -1;
    termios before{};
    termios after{};
};

// Runs the tool on a pseudo-terminal, as a person at an xterm would: each step waits for its
// text on the screen, then types its keys; the run ends when the tool closes the terminal.
TerminalRun run_at_terminal(const fs::path& work, const std::vector<Step>& steps,
                            const TerminalSetUp& set_up = {});

// The tool itself: the shell's only child when a shell started it; -1 when none shows in time.
pid_t tool_pid(pid_t started, bool under_shell);
