// Runs the tool by fork and exec, with pipes, limits, another user and ptrace as a case asks.
#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "tool_test.h"

namespace {

constexpr uid_t nobody = 65534;

// The tool runs from a copy in the case's own scratch folder, which every user may execute,
// wherever the build folder is.
fs::path tool_copy(const fs::path& scratch, bool batch)
{
    fs::path tool = scratch / (batch ? "binconv-batch" : "binconv");
    if (!fs::exists(tool)) {
        fs::copy_file(batch ? BINCONV_BATCH_PATH : BINCONV_PATH, tool);
        fs::permissions(tool, fs::perms(0755));
    }
    return tool;
}

std::string read_to_end(int fd)
{
    std::string bytes;
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0)
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    return bytes;
}

// Whether the system call is the one a rename is made with, whichever the C library uses.
bool is_rename_call(unsigned long long call)
{
#ifdef SYS_renameat
    if (call == SYS_renameat)
        return true;
#endif
    return call == SYS_renameat2;
}

// Traces a tool started with PTRACE_TRACEME until it enters a system call that `is_call` picks,
// and leaves it stopped there.
template <typename Call> bool stop_at_call(pid_t pid, Call is_call)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0)
        return false;
    int pass_on = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, pass_on) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFSTOPPED(status))
            return false;
        pass_on = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass_on = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0)
            return false;
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && is_call(info))
            return true;
    }
}

// Sends the tool the signal as it enters the system call that `is_call` picks, and lets it go on
// untraced.
template <typename Call> bool signal_at_call(pid_t pid, int signal_number, Call is_call)
{
    return stop_at_call(
               pid, [&](const __ptrace_syscall_info& info) { return is_call(info.entry.nr); }) &&
           // A tool killed outright is gone before it can be let go.
           kill(pid, signal_number) == 0 &&
           (ptrace(PTRACE_DETACH, pid, nullptr, 0) == 0 || errno == ESRCH);
}

// Whether the call opens the name, as the tool spelled it.
bool is_open_of(pid_t pid, const __ptrace_syscall_info& info, const std::string& name)
{
    if (info.entry.nr != SYS_openat)
        return false;
    const std::string wanted = name + '\0';
    std::string path(wanted.size(), '\0');
    iovec local{path.data(), path.size()};
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the address is the tool's, as the call gave it.
    iovec remote{reinterpret_cast<void*>(info.entry.args[1]), path.size()};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(path.size()) &&
           path == wanted;
}

// Does the swap when the tool is about to open the name, and lets it go on untraced.
bool swap_at_open(pid_t pid, const std::string& name, const std::function<void()>& swap)
{
    if (!stop_at_call(
            pid, [&](const __ptrace_syscall_info& info) { return is_open_of(pid, info, name); }))
        return false;
    swap();
    return ptrace(PTRACE_DETACH, pid, nullptr, 0) == 0;
}

// The forked child's part: standard streams, folder, signals, limits and user as the launch asks,
// then the tool itself.
[[noreturn]] void exec_tool(const Launch& launch, const std::array<int, 3>& streams,
                            const fs::path& work, const std::vector<char*>& argv)
{
    for (int fd = 0; fd < 3; ++fd)
        if (streams.at(static_cast<std::size_t>(fd)) < 0 ||
            dup2(streams.at(static_cast<std::size_t>(fd)), fd) < 0)
            _exit(126);
    if (launch.closed_stream >= 0 && close(launch.closed_stream) != 0)
        _exit(126);
    if (launch.descriptor_3 >= 0 &&
        (dup2(launch.descriptor_3, 3) != 3 || fcntl(3, F_SETFD, 0) != 0))
        _exit(126);
    if (chdir(work.c_str()) != 0)
        _exit(126);
    umask(static_cast<mode_t>(launch.umask));
    // Every signal as a shell would leave it: the tool's own handling is what is tested.
    for (const int signal_number : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP})
        if (std::signal(signal_number, SIG_DFL) == SIG_ERR)
            _exit(126);
    const rlim_t size = launch.file_size_limit == 0 ? RLIM_INFINITY : launch.file_size_limit;
    const rlimit limit{size, size};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        _exit(126);
    rlimit files{};
    if (launch.open_files_limit != 0 &&
        (getrlimit(RLIMIT_NOFILE, &files) != 0 ||
         (files.rlim_cur = launch.open_files_limit, setrlimit(RLIMIT_NOFILE, &files) != 0)))
        _exit(126);
    const gid_t group = launch.supplementary_group;
    if (launch.unprivileged && geteuid() == 0 &&
        (setgroups(group == 0 ? 0 : 1, &group) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
        _exit(126);
    if ((launch.signal_at_fsync != 0 || launch.signal_at_rename != 0 ||
         !launch.swap_at_open.empty()) &&
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
}

// The forked child's standard input: the launch's input with "{pid}" replaced by the child's
// own process ID, which the tool keeps across exec.
int input_naming_pid(const std::string& input)
{
    std::string text = input;
    const std::string pid = std::to_string(getpid());
    for (std::size_t at = text.find("{pid}"); at != std::string::npos; at = text.find("{pid}", at))
        text.replace(at, 5, pid);
    const int fd = memfd_create("input", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        lseek(fd, 0, SEEK_SET) != 0)
        _exit(126);
    return fd;
}

} // namespace

int launch_tool(const Launch& launch, const Streams& streams, const fs::path& work,
                std::string& piped_out)
{
    std::vector<std::string> words =
        tool_command(tool_copy(streams.err.parent_path(), launch.batch).string());
    words.insert(words.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const bool to_pipe = launch.stdout_path.empty() && launch.output != Output::file;
    std::array<int, 2> pipe_ends{-1, -1};
    if (launch.output == Output::socket) {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipe_ends.data()), 0);
    } else if (to_pipe) {
        EXPECT_EQ(pipe2(pipe_ends.data(), O_CLOEXEC), 0);
        if (launch.output == Output::closed_pipe)
            close(pipe_ends[0]);
    }

    const pid_t pid = fork();
    if (pid == 0) {
        const int opened = O_WRONLY | O_CREAT | (launch.append_stdout ? O_APPEND : O_TRUNC);
        const int out = to_pipe ? pipe_ends[1] : open(streams.out.c_str(), opened, 0600);
        exec_tool(launch,
                  {launch.input_names_pid ? input_naming_pid(launch.input)
                                          : open(streams.in.c_str(), O_RDONLY),
                   out, open(streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)},
                  work, argv);
    }
    if (to_pipe) {
        close(pipe_ends[1]);
        if (launch.output == Output::pipe || launch.output == Output::socket) {
            piped_out = read_to_end(pipe_ends[0]);
            close(pipe_ends[0]);
        }
    }
    // The temporary file is wholly written but not yet renamed at either call.
    if (launch.signal_at_fsync != 0) {
        EXPECT_TRUE(signal_at_call(pid, launch.signal_at_fsync,
                                   [](unsigned long long call) { return call == SYS_fsync; }));
    }
    if (launch.signal_at_rename != 0) {
        EXPECT_TRUE(signal_at_call(pid, launch.signal_at_rename, is_rename_call));
    }
    if (!launch.swap_at_open.empty()) {
        EXPECT_TRUE(swap_at_open(pid, launch.swap_at_open, launch.swap));
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string fault_text(Fault fault)
{
    switch (fault) {
    case Fault::missing_file:
    case Fault::missing_folder:
        return std::strerror(ENOENT);
    case Fault::folder:
        return std::strerror(EISDIR);
    case Fault::not_writable:
        return std::strerror(EACCES);
    }
    return {};
}

std::string line_end()
{
    return "\n";
}
