#include "pty_session_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>

namespace {

// Reads from the terminal until the text shows on the screen after its first `from` bytes (or,
// for an empty text, until the tool closes the terminal), or fails at the deadline.
bool read_until(int fd, std::string& screen, const std::string& text, std::size_t from = 0)
{
    const auto deadline = deadline_from_now();
    while (text.empty() || screen.find(text, from) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        std::array<char, 256> buffer{};
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            return text.empty();
        screen.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return true;
}

// Waits until the line editor has the terminal (it echoes by itself), so that keys typed now
// are the editor's, as a person's would be.
bool wait_for_editor(int fd)
{
    return wait_until([fd] {
        termios mode{};
        return tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ECHO) == 0;
    });
}

// Sets a variable, or unsets it where the value is null.
bool set_variable(const char* name, const char* value)
{
    return (value == nullptr ? unsetenv(name) : setenv(name, value, 1)) == 0;
}

// Each step in turn: waits for its text on the screen, then types its keys and does what follows
// them. False when a step's text never shows or its keys cannot be typed.
bool type_steps(int terminal, pid_t pid, const std::vector<Step>& steps,
                const TerminalSetUp& set_up, std::string& screen)
{
    std::size_t typed_at = 0;
    for (const Step& step : steps) {
        const bool typed =
            read_until(terminal, screen, step.shown, typed_at) &&
            (!set_up.editor || wait_for_editor(terminal)) &&
            write(terminal, step.keys.data(), step.keys.size()) ==
                static_cast<ssize_t>(step.keys.size()) &&
            (step.signal == 0 || kill(tool_pid(pid, !set_up.then.empty()), step.signal) == 0);
        if (!typed)
            return false;
        if (step.then_do)
            step.then_do();
        typed_at = screen.size();
    }
    return true;
}

} // namespace

pid_t tool_pid(pid_t started, bool under_shell)
{
    if (!under_shell)
        return started;
    const fs::path children =
        "/proc/" + std::to_string(started) + "/task/" + std::to_string(started) + "/children";
    std::string listed;
    if (!wait_until([&] { return !(listed = read_file(children)).empty(); }))
        return -1;
    return static_cast<pid_t>(std::stol(listed));
}

TerminalRun run_at_terminal(const fs::path& work, const std::vector<Step>& steps,
                            const TerminalSetUp& set_up)
{
    std::vector<std::string> words = set_up.launcher;
    for (const std::string& word : tool_command(BINCONV_PATH))
        words.push_back(word);
    std::vector<char*> command;
    std::string script = R"("$0" "$@"; )" + set_up.then;
    if (!set_up.then.empty()) {
        for (char* word : {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), script.data()})
            command.push_back(word);
    }
    for (std::string& word : words)
        command.push_back(word.data());
    command.push_back(nullptr);
    TerminalRun run;
    int terminal = -1;
    int tool_side = -1;
    // The mode before is read before the tool starts: once started, it may enter its editing
    // mode at any moment.
    EXPECT_EQ(openpty(&terminal, &tool_side, nullptr, nullptr, nullptr), 0);
    if (set_up.caller_mode) {
        termios mode{};
        EXPECT_EQ(tcgetattr(tool_side, &mode), 0);
        set_up.caller_mode(mode);
        EXPECT_EQ(tcsetattr(tool_side, TCSANOW, &mode), 0);
    }
    EXPECT_EQ(tcgetattr(tool_side, &run.before), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        if (close(terminal) != 0 || login_tty(tool_side) != 0)
            _exit(127);
        const bool environment =
            setenv("TERM", set_up.term.c_str(), 1) == 0 && set_variable("LC_ALL", set_up.lc_all) &&
            set_variable("LC_CTYPE", set_up.lc_ctype) && set_variable("LANG", set_up.lang);
        const int err = set_up.stderr_path.empty()
                            ? STDERR_FILENO
                            : open(set_up.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Every signal as an interactive shell leaves it to its child, whatever the tests were
        // started under (a script's background job ignores SIGINT and SIGQUIT): the tool's own
        // handling of Ctrl-C and its kin is what is tested.
        bool signals = true;
        for (const int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP})
            signals = signals && std::signal(signal_number, SIG_DFL) != SIG_ERR;
        if (chdir(work.c_str()) == 0 && environment && signals &&
            dup2(err, STDERR_FILENO) == STDERR_FILENO)
            execv(command[0], command.data());
        _exit(127);
    }
    EXPECT_GE(pid, 0);
    EXPECT_EQ(close(tool_side), 0);
    run.finished = type_steps(terminal, pid, steps, set_up, run.screen);
    std::string rest;
    run.finished = run.finished && read_until(terminal, rest, "");
    run.screen += rest;
    if (!run.finished)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    EXPECT_EQ(tcgetattr(terminal, &run.after), 0);
    close(terminal);
    return run;
}
