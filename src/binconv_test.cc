// The tool as its users meet it: the real binary, a fresh folder per case, answers on standard
// input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uid_t nobody = 65534;

bool running_as_root()
{
    return geteuid() == 0;
}
const std::string prompts = "Input In-File Name:\nInput Data Name   :\nInput Out FileName:\n";

fs::path make_temp_dir()
{
    std::string pattern = (fs::temp_directory_path() / "binconv-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw fs::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
    fs::permissions(pattern, fs::perms(0755));
    return pattern;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Bytes that differ from their neighbours, so that a shifted or reordered copy shows.
std::string sample_bytes(std::size_t size, unsigned seed = 1)
{
    std::string bytes(size, '\0');
    unsigned state = seed;
    for (char& b : bytes) {
        state = state * 1103515245U + 12345U;
        b = static_cast<char>(state >> 16U);
    }
    return bytes;
}

// The out-file written out by hand from its layout: 0x01, the name field, 0D 00 0D, the payload
// length, source-header bytes 1 2 5 6, zeros, the source header, the payload.
std::string expected_out_file(const std::string& in_file, const std::string& data_name)
{
    const std::string used = in_file.substr(0, 65536);
    const std::size_t payload = used.size() - 7;
    std::string out(1, '\x01');
    out += (data_name + std::string(14, '\0')).substr(0, 14);
    out += std::string("\x0D\x00\x0D", 3);
    out += static_cast<char>(payload % 256);
    out += static_cast<char>(payload / 256);
    out += {used[1], used[2], used[5], used[6]};
    out += std::string(97, '\0');
    out += used;
    return out;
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

// Traces a tool started with PTRACE_TRACEME until it enters fsync, when its temporary file is
// wholly written but not yet renamed; sends it the signal there and lets it go on untraced.
bool signal_at_fsync(pid_t pid, int signal_number)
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
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_fsync)
            return kill(pid, signal_number) == 0 && ptrace(PTRACE_DETACH, pid, nullptr, 0) == 0;
    }
}

// Every file below a folder with its content, or its kind when it is not a regular file.
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).string();
        if (entry.is_symlink())
            files[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[name] = read_file(entry.path());
        else
            files[name] = "not a regular file";
    }
    return files;
}

mode_t mode_of(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

enum class Output {
    file,        // a file that is read back
    pipe,        // a pipe that is read to its end
    closed_pipe, // a pipe whose reading end is already closed
};

struct Launch {
    std::string input{};
    std::vector<std::string> args{};
    // As root the tool drops to nobody; any other user is unprivileged already.
    bool unprivileged = false;
    rlim_t file_size_limit = RLIM_INFINITY;
    mode_t umask = 022;
    fs::path stdin_path{};  // standard input from this file instead of from input
    fs::path stdout_path{}; // standard output to this file instead of as output says
    Output output = Output::file;
    int signal_at_fsync = 0; // sent when the tool is about to sync the written temporary file
};

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// The forked child's part: standard streams, folder, signals, limits and user as the launch asks,
// then the tool itself.
[[noreturn]] void exec_tool(const Launch& launch, const std::array<int, 3>& streams,
                            const fs::path& work, const std::vector<char*>& argv)
{
    for (int fd = 0; fd < 3; ++fd)
        if (streams.at(static_cast<std::size_t>(fd)) < 0 ||
            dup2(streams.at(static_cast<std::size_t>(fd)), fd) < 0)
            _exit(126);
    if (chdir(work.c_str()) != 0)
        _exit(126);
    umask(launch.umask);
    // Every signal as a shell would leave it: the tool's own handling is what is tested.
    for (const int signal_number : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP})
        if (std::signal(signal_number, SIG_DFL) == SIG_ERR)
            _exit(126);
    const rlimit limit{launch.file_size_limit, launch.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        _exit(126);
    if (launch.unprivileged && running_as_root() &&
        (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
        _exit(126);
    if (launch.signal_at_fsync != 0 && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
}

class Binconv : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The tool runs from a copy that every user may execute, wherever the build folder is.
        tool_dir_ = new fs::path(make_temp_dir());
        fs::copy_file(BINCONV_PATH, *tool_dir_ / "binconv");
        fs::permissions(*tool_dir_ / "binconv", fs::perms(0755));
    }

    static void TearDownTestSuite()
    {
        fs::remove_all(*tool_dir_);
        delete tool_dir_;
    }

    void SetUp() override
    {
        root_ = make_temp_dir();
        work_ = root_ / "work";
        fs::create_directory(work_);
    }

    void TearDown() override { fs::remove_all(root_); }

    [[nodiscard]] fs::path file(const std::string& name) const { return work_ / name; }

    [[nodiscard]] Result run(const Launch& launch) const
    {
        const fs::path in_path = launch.stdin_path.empty() ? root_ / "stdin" : launch.stdin_path;
        const fs::path out_path =
            launch.stdout_path.empty() ? root_ / "stdout" : launch.stdout_path;
        const fs::path err_path = root_ / "stderr";
        if (launch.stdin_path.empty())
            write_file(in_path, launch.input);

        const std::string tool = (*tool_dir_ / "binconv").string();
        std::vector<std::string> words = {tool};
        words.insert(words.end(), launch.args.begin(), launch.args.end());
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        const bool to_pipe = launch.stdout_path.empty() && launch.output != Output::file;
        std::array<int, 2> pipe_ends{-1, -1};
        if (to_pipe) {
            EXPECT_EQ(pipe2(pipe_ends.data(), O_CLOEXEC), 0);
            if (launch.output == Output::closed_pipe)
                close(pipe_ends[0]);
        }

        const pid_t pid = fork();
        if (pid == 0) {
            const int out =
                to_pipe ? pipe_ends[1] : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            exec_tool(launch,
                      {open(in_path.c_str(), O_RDONLY), out,
                       open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)},
                      work_, argv);
        }
        Result result;
        if (to_pipe) {
            close(pipe_ends[1]);
            if (launch.output == Output::pipe) {
                result.out = read_to_end(pipe_ends[0]);
                close(pipe_ends[0]);
            }
        }
        if (launch.signal_at_fsync != 0) {
            EXPECT_TRUE(signal_at_fsync(pid, launch.signal_at_fsync));
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (launch.stdout_path.empty() && !to_pipe)
            result.out = read_file(out_path);
        result.err = read_file(err_path);
        return result;
    }

    [[nodiscard]] Result run(const std::string& input) const { return run(Launch{.input = input}); }

    // Lets an unprivileged user create and remove files in the case's folder.
    void open_work_to_all() const { fs::permissions(work_, fs::perms(0777)); }

    static fs::path* tool_dir_;
    fs::path root_;
    fs::path work_;
};

fs::path* Binconv::tool_dir_ = nullptr;

// --- Conversions that work ---

struct SizeCase {
    std::string label;
    std::size_t in_size;
    std::string data_name;
    std::size_t out_size;
    std::string warning;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.label;
}

class Converts : public Binconv, public testing::WithParamInterface<SizeCase> {};

TEST_P(Converts, WritesTheOutFileByteForByte)
{
    const SizeCase& c = GetParam();
    const std::string in_file = sample_bytes(c.in_size);
    write_file(file("in.bin"), in_file);

    const Result r = run("in.bin " + c.data_name + " out.bin\n");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, prompts);
    EXPECT_EQ(r.err, c.warning);
    const std::string out_file = read_file(file("out.bin"));
    EXPECT_EQ(out_file.size(), c.out_size);
    EXPECT_TRUE(out_file == expected_out_file(in_file, c.data_name));
    EXPECT_EQ(read_file(file("in.bin")), in_file);
    EXPECT_EQ(mode_of(file("out.bin")) & 07777, 0644U);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Converts,
    testing::Values(SizeCase{"SourceHeaderOnly", 7, "ABC", 128, ""},
                    SizeCase{"ThousandBytes", 1000, "FOURTEEN_CHARS", 1121, ""},
                    SizeCase{"AtTheLimit", 65536, "A_NAME_OF_TWENTY_XYZ", 65657, ""},
                    SizeCase{"OverTheLimit", 70000, "BIG", 65657,
                             "binconv: warning: using only the first 65536 bytes of in-file "
                             "'in.bin': it is longer than 65536 bytes\n"}),
    [](const testing::TestParamInfo<SizeCase>& param_info) { return param_info.param.label; });

TEST_F(Binconv, SmallFixtureMatchesItsLayout)
{
    write_file(file("in.bin"), std::string("\x10\x11\x12\x13\x14\x15\x16PAY", 10));

    ASSERT_EQ(run("in.bin\nABC\nout.bin\n").status, 0);

    std::string expected("\x01"
                         "ABC\0\0\0\0\0\0\0\0\0\0\0"
                         "\x0D\x00\x0D\x03\x00\x11\x12\x15\x16",
                         24);
    expected += std::string(97, '\0');
    expected += std::string("\x10\x11\x12\x13\x14\x15\x16PAY", 10);
    EXPECT_TRUE(read_file(file("out.bin")) == expected);
}

TEST_F(Binconv, SameInFileAndOutFileIsReplacedByItsConversion)
{
    const std::string in_file = sample_bytes(5000);
    write_file(file("data.bin"), in_file);

    const Result r = run("data.bin NAME data.bin\n");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_file(file("data.bin")) == expected_out_file(in_file, "NAME"));
    EXPECT_EQ(snapshot(work_).size(), 1U) << "no temporary file may be left";
}

TEST_F(Binconv, LongerExistingOutFileIsCutToTheNewContent)
{
    const std::string in_file = sample_bytes(100);
    write_file(file("in.bin"), in_file);
    write_file(file("out.bin"), std::string(10000, 'x'));

    ASSERT_EQ(run("in.bin N out.bin").status, 0);

    EXPECT_TRUE(read_file(file("out.bin")) == expected_out_file(in_file, "N"));
}

TEST_F(Binconv, ArgumentsAreIgnored)
{
    const std::string in_file = sample_bytes(50);
    write_file(file("in.bin"), in_file);

    const Result r =
        run(Launch{.input = "in.bin N out.bin\n", .args = {"--help", "-o", "other.bin", "x"}});

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, prompts);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_file(file("out.bin")) == expected_out_file(in_file, "N"));
    EXPECT_FALSE(fs::exists(file("other.bin")));
}

TEST_F(Binconv, DataNameWithAZeroByteIsCopiedAsItIs)
{
    const std::string in_file = sample_bytes(20);
    write_file(file("in.bin"), in_file);
    const std::string name("N\0M", 3);

    ASSERT_EQ(run("in.bin\n" + name + "\nout.bin\n").status, 0);

    EXPECT_TRUE(read_file(file("out.bin")) == expected_out_file(in_file, name));
}

// --- What happens to the out-file's kind, mode, owner and links ---

TEST_F(Binconv, NewOutFileFollowsTheUmask)
{
    write_file(file("in.bin"), sample_bytes(10));

    ASSERT_EQ(run(Launch{.input = "in.bin N out.bin", .umask = 027}).status, 0);

    EXPECT_EQ(mode_of(file("out.bin")) & 07777, 0640U);
}

TEST_F(Binconv, ExistingOutFileKeepsItsModeAndOwner)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can give the out-file to another owner";
    write_file(file("in.bin"), sample_bytes(10));
    write_file(file("out.bin"), "old");
    fs::permissions(file("out.bin"), fs::perms(0604));
    ASSERT_EQ(chown(file("out.bin").c_str(), nobody, nobody), 0);

    ASSERT_EQ(run("in.bin N out.bin").status, 0);

    struct stat st {};
    ASSERT_EQ(stat(file("out.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604U);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nobody);
    EXPECT_NE(read_file(file("out.bin")), "old");
}

TEST_F(Binconv, SymbolicLinkIsKeptAndItsTargetGetsTheContent)
{
    const std::string in_file = sample_bytes(30);
    write_file(file("in.bin"), in_file);
    fs::create_directory(file("real"));
    write_file(file("real/target.bin"), "old");
    fs::permissions(file("real/target.bin"), fs::perms(0640));
    fs::create_symlink("real/target.bin", file("link.bin"));
    fs::create_symlink("../real/absent.bin", file("real/dangling.bin"));

    ASSERT_EQ(run("in.bin N link.bin").status, 0);
    ASSERT_EQ(run("in.bin N real/dangling.bin").status, 0);

    EXPECT_TRUE(fs::is_symlink(file("link.bin")));
    EXPECT_TRUE(read_file(file("real/target.bin")) == expected_out_file(in_file, "N"));
    EXPECT_EQ(mode_of(file("real/target.bin")) & 07777, 0640U);
    EXPECT_TRUE(fs::is_symlink(file("real/dangling.bin")));
    EXPECT_TRUE(read_file(file("real/absent.bin")) == expected_out_file(in_file, "N"));
    EXPECT_EQ(snapshot(work_).size(), 6U) << "no temporary file may be left";
}

TEST_F(Binconv, DeviceOutFileIsWrittenAndNeverReplaced)
{
    write_file(file("in.bin"), sample_bytes(10));
    if (mknod(file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(file("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "this machine does not let the test make device nodes";

    const Result to_null = run("in.bin N null");
    const Result to_full = run("in.bin N full");

    EXPECT_EQ(to_null.status, 0);
    EXPECT_EQ(to_null.err, "");
    EXPECT_TRUE(S_ISCHR(mode_of(file("null"))));
    EXPECT_EQ(to_full.status, 1);
    EXPECT_EQ(to_full.err, "binconv: cannot write out-file 'full': No space left on device\n");
    EXPECT_TRUE(S_ISCHR(mode_of(file("full"))));
    EXPECT_EQ(snapshot(work_).size(), 3U) << "no temporary file may be left";
}

TEST_F(Binconv, FifoOutFileIsWrittenThrough)
{
    const std::string in_file = sample_bytes(300);
    write_file(file("in.bin"), in_file);
    ASSERT_EQ(mkfifo(file("pipe").c_str(), 0600), 0);
    // Held open for reading and writing, the FIFO takes the whole small out-file without a reader
    // waiting on it.
    const int fd = open(file("pipe").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);

    const Result r = run("in.bin N pipe");

    std::string received(4096, '\0');
    const ssize_t n = read(fd, received.data(), received.size());
    close(fd);
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(n, 0);
    received.resize(static_cast<std::size_t>(n));
    EXPECT_TRUE(received == expected_out_file(in_file, "N"));
    EXPECT_TRUE(S_ISFIFO(mode_of(file("pipe"))));
}

// --- Failures: one line on standard error, exit status 1, nothing on disk changed ---

struct FailureCase {
    std::string label;
    std::string input;
    std::string out;
    std::string err;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.label;
}

class Refuses : public Binconv, public testing::WithParamInterface<FailureCase> {};

TEST_P(Refuses, ReportsAndChangesNothing)
{
    const FailureCase& c = GetParam();
    write_file(file("in.bin"), sample_bytes(100));
    write_file(file("out.bin"), "existing out-file");
    write_file(file("empty.bin"), "");
    write_file(file("short.bin"), "123456");
    fs::create_directory(file("folder"));
    write_file(file("folder/inside.bin"), "inside");
    const auto before = snapshot(work_);

    const Result r = run(c.input);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(snapshot(work_), before);
}

const std::string first_prompt = "Input In-File Name:\n";
const std::string two_prompts = "Input In-File Name:\nInput Data Name   :\n";
const std::string name_300(300, 'n');

INSTANTIATE_TEST_SUITE_P(
    Cases, Refuses,
    testing::Values(
        FailureCase{"MissingInFile", "absent.bin N out.bin\n", first_prompt,
                    "binconv: cannot open in-file 'absent.bin': No such file or directory\n"},
        FailureCase{"InFileIsAFolder", "folder N out.bin\n", first_prompt,
                    "binconv: cannot read in-file 'folder': Is a directory\n"},
        FailureCase{"EmptyInFile", "empty.bin N out.bin\n", first_prompt,
                    "binconv: cannot convert in-file 'empty.bin': shorter than the 7-byte source "
                    "header\n"},
        FailureCase{"InFileShorterThanTheSourceHeader", "short.bin N out.bin\n", first_prompt,
                    "binconv: cannot convert in-file 'short.bin': shorter than the 7-byte source "
                    "header\n"},
        FailureCase{"EmptyInput", "", first_prompt,
                    "binconv: no in-file name: standard input ended\n"},
        FailureCase{"InputEndsAfterOneAnswer", "in.bin", two_prompts,
                    "binconv: no data name: standard input ended\n"},
        FailureCase{"InputEndsAfterTwoAnswers", "in.bin N\n", prompts,
                    "binconv: no out-file name: standard input ended\n"},
        FailureCase{"OutFileIsAFolder", "in.bin N folder\n", prompts,
                    "binconv: cannot open out-file 'folder': Is a directory\n"},
        FailureCase{"OutFileInAMissingFolder", "in.bin N nowhere/out.bin\n", prompts,
                    "binconv: cannot create out-file 'nowhere/out.bin': No such file or "
                    "directory\n"},
        FailureCase{"ControlBytesInAName", "no\033[2J\033[31msuch N out.bin\n", first_prompt,
                    "binconv: cannot open in-file 'no\\x1B[2J\\x1B[31msuch': No such file or "
                    "directory\n"},
        FailureCase{"InFileNameTooLong", name_300 + " N out.bin\n", first_prompt,
                    "binconv: cannot use in-file name '" + name_300.substr(0, 256) +
                        "': longer than 255 bytes\n"},
        FailureCase{"OutFileNameTooLong", "in.bin N " + name_300 + "\n", prompts,
                    "binconv: cannot use out-file name '" + name_300.substr(0, 256) +
                        "': longer than 255 bytes\n"},
        FailureCase{"OutFileNameWithAZeroByte", std::string("in.bin N out\0.bin\n", 18), prompts,
                    "binconv: cannot use out-file name 'out\\x00.bin': it holds a 0 byte\n"}),
    [](const testing::TestParamInfo<FailureCase>& param_info) { return param_info.param.label; });

TEST_F(Binconv, StandardInputThatCannotBeReadIsAnError)
{
    const Result r = run(Launch{.stdin_path = work_});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, first_prompt);
    EXPECT_EQ(r.err, "binconv: cannot read standard input: Is a directory\n");
}

TEST_F(Binconv, StandardOutputThatCannotBeWrittenIsAnError)
{
    write_file(file("in.bin"), sample_bytes(10));

    const Result r = run(Launch{.input = "in.bin N out.bin", .stdout_path = "/dev/full"});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "binconv: cannot write standard output: No space left on device\n");
    EXPECT_FALSE(fs::exists(file("out.bin")));
}

TEST_F(Binconv, WriteFailingPartWayLeavesTheInFileWhole)
{
    const std::string original = sample_bytes(10000);
    write_file(file("data.bin"), original);

    const Result r = run(Launch{.input = "data.bin N data.bin", .file_size_limit = 4096});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "binconv: cannot write out-file 'data.bin': File too large\n");
    EXPECT_TRUE(read_file(file("data.bin")) == original);
    EXPECT_EQ(snapshot(work_).size(), 1U) << "no temporary file may be left";
}

TEST_F(Binconv, ClosedStandardOutputIsAnError)
{
    write_file(file("in.bin"), sample_bytes(10));

    const Result r = run(Launch{.input = "in.bin N out.bin", .output = Output::closed_pipe});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "binconv: cannot write standard output: Broken pipe\n");
    EXPECT_FALSE(fs::exists(file("out.bin")));
}

TEST_F(Binconv, FileSizeLimitFailsPlainlyAndKeepsTheOldOutFile)
{
    write_file(file("in.bin"), sample_bytes(30000));
    write_file(file("out.bin"), "old");

    const Result r = run(Launch{.input = "in.bin N out.bin", .file_size_limit = 20480});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "binconv: cannot write out-file 'out.bin': File too large\n");
    EXPECT_EQ(read_file(file("out.bin")), "old");
    EXPECT_EQ(snapshot(work_).size(), 2U) << "no temporary file may be left";
}

// Names that the kernel opens as standard output, which is a pipe here: written directly.
TEST_F(Binconv, StandardOutputByNameIsWrittenDirectly)
{
    const std::string in_file = sample_bytes(300);
    write_file(file("in.bin"), in_file);

    for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        const Result r = run(Launch{.input = "in.bin N " + name, .output = Output::pipe});

        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_TRUE(r.out == prompts + expected_out_file(in_file, "N")) << name;
    }
    EXPECT_EQ(snapshot(work_).size(), 1U) << "nothing may be created";
}

TEST_F(Binconv, RunningProgramAsOutFileIsReplaced)
{
    const std::string in_file = sample_bytes(100);
    write_file(file("in.bin"), in_file);
    fs::copy_file("/bin/sleep", file("program"));
    const std::string program = file("program").string();
    const pid_t sleeper = fork();
    ASSERT_GE(sleeper, 0);
    if (sleeper == 0) {
        execl(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The program is running once its file is the process's executable.
    const fs::path exe = "/proc/" + std::to_string(sleeper) + "/exe";
    for (int i = 0; i < 500 && fs::read_symlink(exe) != file("program"); ++i)
        usleep(10000);

    const Result r = run("in.bin N program");

    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_file(file("program")) == expected_out_file(in_file, "N"));
}

class Interrupted : public Binconv, public testing::WithParamInterface<int> {};

TEST_P(Interrupted, SignalWhileWritingRemovesTheTemporaryFileAndEndsTheTool)
{
    write_file(file("in.bin"), sample_bytes(1000));
    write_file(file("out.bin"), "old");
    const auto before = snapshot(work_);

    const Result r = run(Launch{.input = "in.bin N out.bin", .signal_at_fsync = GetParam()});

    EXPECT_EQ(r.status, 128 + GetParam()) << "the tool must end by the signal itself";
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(snapshot(work_), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& param_info) {
                             return std::string(sigabbrev_np(param_info.param));
                         });

// --- Links in a shared folder (sticky and writable by all, like /tmp) ---

class SharedFolder : public Binconv {
protected:
    void SetUp() override
    {
        Binconv::SetUp();
        fs::create_directory(file("shared"));
        fs::permissions(file("shared"), fs::perms(01777));
        write_file(file("in.bin"), in_file_);
    }

    const std::string in_file_ = sample_bytes(50);
};

TEST_F(SharedFolder, OwnLinkIsFollowed)
{
    write_file(file("target.bin"), "old");
    fs::create_symlink("../target.bin", file("shared/mine"));

    const Result r = run("in.bin N shared/mine");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_symlink(file("shared/mine")));
    EXPECT_TRUE(read_file(file("target.bin")) == expected_out_file(in_file_, "N"));
}

class PlantedLink : public SharedFolder, public testing::WithParamInterface<std::string> {};

TEST_P(PlantedLink, IsNeverFollowed)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can plant a link owned by another user";
    write_file(file("victim.bin"), "precious");
    fs::create_symlink(GetParam(), file("shared/planted"));
    ASSERT_EQ(lchown(file("shared/planted").c_str(), nobody, nobody), 0);
    const auto before = snapshot(work_);

    const Result r = run("in.bin N shared/planted");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "binconv: cannot open out-file 'shared/planted': it is a link that another "
                     "user put in a shared folder\n");
    EXPECT_EQ(snapshot(work_), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, PlantedLink,
                         testing::Values("../victim.bin", "../created.bin", "/dev/null"),
                         [](const testing::TestParamInfo<std::string>& param_info) {
                             return std::to_string(param_info.index);
                         });

// --- An unprivileged user: permissions are the kernel's to refuse ---

TEST_F(Binconv, UnprivilegedUserConverts)
{
    open_work_to_all();
    const std::string in_file = sample_bytes(40);
    write_file(file("in.bin"), in_file);

    const Result r = run(Launch{.input = "in.bin N out.bin", .unprivileged = true});

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_file(file("out.bin")) == expected_out_file(in_file, "N"));
}

TEST_F(Binconv, UnreadableInFileIsRefused)
{
    open_work_to_all();
    write_file(file("secret.bin"), sample_bytes(40));
    // No one but root may read it, its owner included.
    fs::permissions(file("secret.bin"), fs::perms(0200));
    const auto before = snapshot(work_);

    const Result r = run(Launch{.input = "secret.bin N out.bin", .unprivileged = true});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, first_prompt);
    EXPECT_EQ(r.err, "binconv: cannot open in-file 'secret.bin': Permission denied\n");
    EXPECT_EQ(snapshot(work_), before);
}

TEST_F(Binconv, OutFileTheUserMayNotWriteIsLeftAloneInAWritableFolder)
{
    open_work_to_all();
    write_file(file("in.bin"), sample_bytes(40));
    write_file(file("theirs.bin"), "not yours");
    // No one but root may write it, its owner included.
    fs::permissions(file("theirs.bin"), fs::perms(0444));
    const auto before = snapshot(work_);

    const Result r = run(Launch{.input = "in.bin N theirs.bin", .unprivileged = true});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "binconv: cannot open out-file 'theirs.bin': Permission denied\n");
    EXPECT_EQ(snapshot(work_), before);
    EXPECT_EQ(mode_of(file("theirs.bin")) & 07777, 0444U);
}

// --- At a terminal ---

// Reads from the terminal until the screen ends with the text, or fails after a few seconds.
bool read_until(int fd, std::string& screen, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!screen.ends_with(text)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        std::array<char, 256> buffer{};
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            return false;
        screen.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return true;
}

TEST_F(Binconv, AtATerminalEachPromptShowsBeforeTheToolWaits)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);
    const std::string tool = (*tool_dir_ / "binconv").string();

    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(work_.c_str()) == 0)
            execl(tool.c_str(), tool.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    std::string screen;
    bool shown = read_until(terminal, screen, "Input In-File Name:");
    if (shown && write(terminal, "in.bin\n", 7) == 7)
        shown = read_until(terminal, screen, "Input Data Name   :");
    if (shown && write(terminal, "NAME\n", 5) == 5)
        shown = read_until(terminal, screen, "Input Out FileName:");
    if (shown && write(terminal, "out.bin\n", 8) == 8)
        shown = read_until(terminal, screen, "out.bin\r\n\r\n");
    if (!shown)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(terminal);

    EXPECT_TRUE(shown) << "the screen stopped at: " << screen;
    EXPECT_EQ(screen, "Input In-File Name:in.bin\r\n\r\n"
                      "Input Data Name   :NAME\r\n\r\n"
                      "Input Out FileName:out.bin\r\n\r\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(read_file(file("out.bin")) == expected_out_file(in_file, "NAME"));
}

} // namespace
