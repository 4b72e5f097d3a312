/*
 * Drives the tool inside tmux for the screen tests. SetUp writes start.sh, and start opens a
 * detached session on the test's own socket that runs a bare interactive bash, then types "sh
 * start.sh" into it. Every later query is one tmux command run through output_of, and TearDown
 * kills the server.
 */
#include "tmux_screen_test_support.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <sstream>

#include "pty_session_test_support.h"

namespace {

const fs::path tmux_path = "/usr/bin/tmux";
const fs::path bash_path = "/bin/bash";

// Runs a command and returns what it printed on standard output once it ended. The output is
// not read to its end: a server that the command started keeps the pipe open.
std::string output_of(const std::vector<std::string>& words)
{
    // pipe2 makes both ends nonblocking, so the read loop below stops at -1 once the buffered
    // output has been taken.
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_NONBLOCK) != 0)
        return {};
    std::vector<char*> command;
    command.reserve(words.size() + 1);
    for (const std::string& word : words)
        command.push_back(const_cast<char*>(word.c_str()));
    command.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // If /dev/null cannot be opened or any redirection fails, the child exits with 127 without
        // running the command.
        const int null = open("/dev/null", O_RDWR);
        if (dup2(ends[1], STDOUT_FILENO) >= 0 && dup2(null, STDIN_FILENO) >= 0 &&
            dup2(null, STDERR_FILENO) >= 0 && close(ends[1]) == 0 && close(ends[0]) == 0)
            execv(command[0], command.data());
        _exit(127);
    }
    close(ends[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::string printed;
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    while ((n = read(ends[0], buffer.data(), buffer.size())) > 0)
        printed.append(buffer.data(), static_cast<std::size_t>(n));
    close(ends[0]);
    return printed;
}

} // namespace

void OnAScreen::SetUp()
{
    Binconv::SetUp();
    if (!fs::exists(tmux_path) || !fs::exists(bash_path))
        GTEST_SKIP() << "needs tmux and bash (apt-get install tmux)";
    socket_ = root_ / "tmux";
    // exec is followed by each word of the tool's command in single quotes, so the tool replaces
    // the script's shell.
    std::string start = "cd '" + work_.string() + R"('; printf '\033[H\033[2JABOVE\n'; exec)";
    for (const std::string& word : tool_command(BINCONV_PATH))
        start += " '" + word + "'";
    write_file(root_ / "start.sh", start + "\n");
}

void OnAScreen::TearDown()
{
    if (!socket_.empty())
        static_cast<void>(tmux({"kill-server"}));
    Binconv::TearDown();
}

std::string OnAScreen::tmux(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> words = {tmux_path, "-S", socket_, "-f", "/dev/null"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return output_of(words);
}

bool OnAScreen::start(int width)
{
    // PS1 is set to a plain prompt and bash skips its startup files, so what the window shows does
    // not depend on the user's setup.
    static_cast<void>(
        tmux({"new-session", "-d", "-x", std::to_string(width), "-y", std::to_string(window_rows),
              "-c", root_, "env", "PS1=$ ", bash_path, "--norc", "--noprofile", "-i"}));
    // -l sends the text literally, so Enter goes in a call of its own to be read as the key.
    static_cast<void>(tmux({"send-keys", "-l", "sh start.sh"}));
    static_cast<void>(tmux({"send-keys", "Enter"}));
    // Row 0 holds ABOVE, so the first prompt is looked for in row 1.
    const bool started =
        wait_until([this] { return rows(false)[1].starts_with("Input In-File Name:"); });
    static_cast<void>(tmux({"clear-history"}));
    return started;
}

std::vector<std::string> OnAScreen::rows(bool scrollback) const
{
    std::vector<std::string> shown(window_rows);
    // -S - starts the capture at the top of the scrollback, and 0 starts it at the first shown
    // row; rows past the end of the capture stay empty.
    std::istringstream captured(tmux({"capture-pane", "-p", "-S", scrollback ? "-" : "0"}));
    for (std::string& row : shown)
        std::getline(captured, row);
    return shown;
}

std::string OnAScreen::cursor() const
{
    return tmux({"display", "-p", "#{cursor_x},#{cursor_y}"});
}

bool OnAScreen::resize(const std::string& width) const
{
    static_cast<void>(tmux({"resize-window", "-x", width, "-y", std::to_string(window_rows)}));
    // tmux may give the terminal its width after it has passed on keys sent after the resize,
    // and the tool learns of a resize from the terminal alone: the wait is for the terminal.
    return wait_until([&] {
        std::string tty = tmux({"display", "-p", "#{pane_tty}"});
        // Drops tmux's line end; an output made only of line ends becomes empty, and the open then
        // fails.
        tty.erase(tty.find_last_not_of('\n') + 1);
        const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        winsize size{};
        const bool known = fd >= 0 && ioctl(fd, TIOCGWINSZ, &size) == 0;
        if (fd >= 0)
            close(fd);
        return known && std::to_string(size.ws_col) == width;
    });
}

pid_t OnAScreen::tool() const
{
    // std::stol stops at the line end that tmux prints after the shell's process ID.
    return tool_pid(static_cast<pid_t>(std::stol(tmux({"display", "-p", "#{pane_pid}"}))), true);
}
