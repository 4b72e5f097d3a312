// What only POSIX systems have: modes, owners, links, devices, FIFOs, descriptors, ACLs and
// attributes, signals, limits and other users. The terminal has binconv_terminal_test.cc.
#include <fcntl.h>
#include <sched.h>
#include <acl/libacl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <functional>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "descriptor_holder_test_support.h"
#include "tool_test.h"
#include "case_label_test_support.h"

namespace {

using ::PrintTo;

constexpr uid_t nobody = 65534;

bool running_as_root()
{
    return geteuid() == 0;
}

mode_t mode_of(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// Lets an unprivileged user create and remove files in a case's folder.
void open_to_all(const fs::path& dir)
{
    fs::permissions(dir, fs::perms(0777));
}

// --- What happens to the out-file's kind, mode, owner and links ---

// A new out-file gets at most the in-file's permission bits, less the umask, as a copy does: a
// secret's conversion stays secret.
struct NewModeCase {
    std::string label;
    mode_t in_file;
    unsigned umask;
    mode_t out_file;
};

class NewOutFileMode : public Binconv, public testing::WithParamInterface<NewModeCase> {};

TEST_P(NewOutFileMode, IsTheInFilesLessTheUmask)
{
    write_file(file("in.bin"), sample_bytes(10));
    ASSERT_EQ(chmod(file("in.bin").c_str(), GetParam().in_file), 0);

    ASSERT_EQ(run(Launch{.input = "in.bin N out.bin", .umask = GetParam().umask}).status, 0);

    EXPECT_EQ(mode_of(file("out.bin")) & 07777, GetParam().out_file);
}

INSTANTIATE_TEST_SUITE_P(Modes, NewOutFileMode,
                         testing::Values(NewModeCase{"SecretInFile", 0600, 022, 0600},
                                         NewModeCase{"Umask", 0666, 027, 0640},
                                         NewModeCase{"ReadOnlyInFile", 0444, 022, 0444},
                                         NewModeCase{"NoExecuteOrSetIdBits", 06777, 0, 0666}),
                         case_label);

// Unlike on Windows, a double quote is a character of a name like any other.
TEST_F(Binconv, QuotesAreCharactersOfTheName)
{
    const std::string in_file = sample_bytes(50);
    write_file(file("\"in.bin\""), in_file);

    const Result r = run(R"("in.bin" N "out)");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("\"out")), expected_out_file(in_file, "N"));
}

TEST_F(Binconv, ExistingOutFileKeepsItsModeAndOwner)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can give the out-file to another owner";
    write_file(file("in.bin"), sample_bytes(10));
    write_file(file("out.bin"), "old");
    ASSERT_EQ(chown(file("out.bin").c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(file("out.bin").c_str(), 07604), 0);

    ASSERT_EQ(run("in.bin N out.bin").status, 0);

    struct stat st {};
    ASSERT_EQ(stat(file("out.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 07604U);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nobody);
    EXPECT_NE(read_file(file("out.bin")), "old");
}

// A member of the file's group who may not give the file away keeps its group, as the group's
// members, and not the user's own group, are who should read it.
TEST_F(Binconv, ReplacedFileKeepsItsGroupWhereOnlyTheGroupMayBeKept)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can give files to other users and groups";
    constexpr gid_t team = 4242;
    constexpr uid_t owner = 4243;
    write_file(file("in.bin"), sample_bytes(10));
    fs::create_directory(file("team"));
    ASSERT_EQ(chown(file("team").c_str(), 0, team), 0);
    ASSERT_EQ(chmod(file("team").c_str(), 0770), 0);
    write_file(file("team/report.out"), "old");
    ASSERT_EQ(chown(file("team/report.out").c_str(), owner, team), 0);
    ASSERT_EQ(chmod(file("team/report.out").c_str(), 0660), 0);

    const Result r = run(Launch{
        .input = "in.bin N team/report.out", .unprivileged = true, .supplementary_group = team});

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    struct stat st {};
    ASSERT_EQ(stat(file("team/report.out").c_str(), &st), 0);
    EXPECT_NE(read_file(file("team/report.out")), "old");
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, team);
    EXPECT_EQ(st.st_mode & 07777, 0660U);
}

// An extended attribute's raw value, or "none".
std::string attribute(const fs::path& path, const char* name)
{
    std::string value(4096, '\0');
    const ssize_t n = getxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0)
        return "none";
    value.resize(static_cast<std::size_t>(n));
    return value;
}

bool set_acl(const fs::path& path, acl_type_t type, const char* text)
{
    acl_t acl = acl_from_text(text);
    const bool set = acl != nullptr && acl_set_file(path.c_str(), type, acl) == 0;
    acl_free(acl);
    return set;
}

constexpr const char* access_acl = "system.posix_acl_access";

TEST_F(Binconv, ReplacedOutFileKeepsItsAclAndAttributes)
{
    write_file(file("in.bin"), sample_bytes(10));
    write_file(file("out.bin"), "old");
    if (!set_acl(file("out.bin"), ACL_TYPE_ACCESS, "u::rw-,u:nobody:rw-,g::r--,m::rw-,o::---") ||
        setxattr(file("out.bin").c_str(), "user.tag", "kept", 4, 0) != 0)
        GTEST_SKIP() << "the file system here takes no access control lists or attributes";
    const mode_t mode = mode_of(file("out.bin"));
    const std::string acl = attribute(file("out.bin"), access_acl);

    ASSERT_EQ(run("in.bin N out.bin").status, 0);

    EXPECT_NE(read_file(file("out.bin")), "old");
    EXPECT_EQ(mode_of(file("out.bin")), mode);
    EXPECT_TRUE(attribute(file("out.bin"), access_acl) == acl);
    EXPECT_EQ(attribute(file("out.bin"), "user.tag"), "kept");
}

TEST_F(Binconv, NewOutFileGetsWhatACopyGetsUnderADefaultAcl)
{
    write_file(file("in.bin"), sample_bytes(10));
    ASSERT_EQ(chmod(file("in.bin").c_str(), 0664), 0);
    fs::create_directory(file("team"));
    if (!set_acl(file("team"), ACL_TYPE_DEFAULT, "u::rwx,g::rwx,o::---"))
        GTEST_SKIP() << "the file system here takes no access control lists";
    // What a copy of in.bin creates there: the folder's list, not the umask, limits its mode.
    const int fd = open(file("team/copied.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
    ASSERT_GE(fd, 0);
    close(fd);

    ASSERT_EQ(run(Launch{.input = "in.bin N team/out.bin", .umask = 027}).status, 0);

    EXPECT_EQ(mode_of(file("team/out.bin")), mode_of(file("team/copied.bin")));
    EXPECT_EQ(mode_of(file("team/out.bin")) & 0777, 0660U);
    EXPECT_TRUE(attribute(file("team/out.bin"), access_acl) ==
                attribute(file("team/copied.bin"), access_acl));
}

// Writing clears a file's set-ID bits for an ordinary user, as it would clear them from the file
// itself: new content is not the program that they were given to.
TEST_F(Binconv, OrdinaryUsersSetIdFileLosesItsSetIdBits)
{
    write_file(file("in.bin"), sample_bytes(10));
    fs::create_directory(file("mine"));
    write_file(file("mine/out.bin"), "old");
    if (running_as_root()) {
        for (const char* name : {"mine", "mine/out.bin"})
            ASSERT_EQ(chown(file(name).c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(chmod(file("mine/out.bin").c_str(), 06755), 0);

    const Result r = run(Launch{.input = "in.bin N mine/out.bin", .unprivileged = true});

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(read_file(file("mine/out.bin")), "old");
    EXPECT_EQ(mode_of(file("mine/out.bin")) & 07777, 0755U);
}

constexpr const char* capability = "security.capability";
// A file capability, CAP_NET_RAW permitted, as the kernel stores it.
const std::string net_raw = std::string("\x01\x00\x00\x02\x00\x20", 6) + std::string(14, '\0');

// Gives the file a capability, after its owner and mode, which would take it away; false where the
// file system takes none.
bool give_capability(const fs::path& path)
{
    return setxattr(path.c_str(), capability, net_raw.data(), net_raw.size(), 0) == 0;
}

// A capability is granted to one program, not to whatever content replaces it: it goes for
// everyone. Root's replaced program keeps its set-user-ID bit, as the kernel keeps it when root
// writes to a file.
TEST_F(Binconv, ReplacedFilesCapabilityIsNeverKept)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can give a file a capability";
    write_file(file("in.bin"), sample_bytes(10));
    write_file(file("root.bin"), "old");
    ASSERT_EQ(chmod(file("root.bin").c_str(), 04755), 0);
    fs::create_directory(file("theirs"));
    write_file(file("theirs/out.bin"), "old");
    for (const char* name : {"theirs", "theirs/out.bin"})
        ASSERT_EQ(chown(file(name).c_str(), nobody, nobody), 0);
    for (const char* name : {"root.bin", "theirs/out.bin"})
        if (!give_capability(file(name)))
            GTEST_SKIP() << "the file system here takes no file capabilities";

    const Result by_root = run("in.bin N root.bin");
    const Result by_other = run(Launch{.input = "in.bin N theirs/out.bin", .unprivileged = true});

    EXPECT_EQ(by_root.status, 0);
    EXPECT_EQ(by_root.err, "");
    EXPECT_NE(read_file(file("root.bin")), "old");
    EXPECT_EQ(attribute(file("root.bin"), capability), "none");
    EXPECT_EQ(mode_of(file("root.bin")) & 07777, 04755U);
    EXPECT_EQ(by_other.status, 0);
    EXPECT_EQ(by_other.err, "");
    EXPECT_NE(read_file(file("theirs/out.bin")), "old");
    EXPECT_EQ(attribute(file("theirs/out.bin"), capability), "none");
}

// Killed between naming the temporary file and renaming it, the tool leaves the written
// temporary file behind: it must hold no privilege, which is given only to the file in place.
TEST_F(Binconv, TemporaryFileLeftByAKillAtTheRenameHoldsNoPrivilege)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can give a file a capability";
    if (emulated())
        GTEST_SKIP() << "the test stops the tool with ptrace, which qemu-user does not emulate";
    write_file(file("in.bin"), sample_bytes(1000));
    write_file(file("out.bin"), "old");
    ASSERT_EQ(chmod(file("out.bin").c_str(), 06755), 0);
    if (!give_capability(file("out.bin")))
        GTEST_SKIP() << "the file system here takes no file capabilities";

    const Result r = run(Launch{.input = "in.bin N out.bin", .signal_at_rename = SIGKILL});

    EXPECT_EQ(r.status, 128 + SIGKILL);
    EXPECT_EQ(read_file(file("out.bin")), "old");
    const auto files = snapshot(work_);
    ASSERT_EQ(files.size(), 3U);
    const fs::path temp = file(files.begin()->first);
    EXPECT_TRUE(temp.filename().string().starts_with(".binconv-")) << temp;
    EXPECT_EQ(mode_of(temp) & 07777, 0755U);
    EXPECT_EQ(attribute(temp, capability), "none");
}

// In a folder where names may be added but never removed, the temporary file cannot be cleared
// away once it has its name: the message says where it is.
TEST_F(Binconv, TemporaryFileThatCannotBeRemovedIsNamed)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can make a folder append-only";
    write_file(file("in.bin"), sample_bytes(10));
    fs::create_directory(file("log"));
    write_file(file("log/out.bin"), "old");
    const int folder = open(file("log").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    int flags = 0;
    if (ioctl(folder, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= FS_APPEND_FL, false) ||
        ioctl(folder, FS_IOC_SETFLAGS, &flags) != 0) {
        close(folder);
        GTEST_SKIP() << "the file system here has no append-only folders";
    }

    const Result r = run("in.bin N log/out.bin");

    flags &= ~FS_APPEND_FL;
    EXPECT_EQ(ioctl(folder, FS_IOC_SETFLAGS, &flags), 0);
    close(folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(file("log/out.bin")), "old");
    const auto files = snapshot(file("log"));
    ASSERT_EQ(files.size(), 2U);
    const std::string temp = files.begin()->first;
    EXPECT_TRUE(temp.starts_with(".binconv-")) << temp;
    EXPECT_EQ(r.err, "binconv: cannot replace out-file 'log/out.bin': Operation not permitted (the "
                     "temporary file 'log/" +
                         temp + "' is left: Operation not permitted)\n");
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
    EXPECT_SAME_BYTES(read_file(file("real/target.bin")), expected_out_file(in_file, "N"));
    EXPECT_EQ(mode_of(file("real/target.bin")) & 07777, 0640U);
    EXPECT_TRUE(fs::is_symlink(file("real/dangling.bin")));
    EXPECT_SAME_BYTES(read_file(file("real/absent.bin")), expected_out_file(in_file, "N"));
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
    EXPECT_SAME_BYTES(received, expected_out_file(in_file, "N"));
    EXPECT_TRUE(S_ISFIFO(mode_of(file("pipe"))));
}

INSTANTIATE_TEST_SUITE_P(
    PosixCases, Refuses,
    testing::Values(FailureCase{
        "ControlBytesInAName", "no\033[2J\033[31msuch N out.bin\n", prompts(1),
        "binconv: cannot open in-file 'no\\x1B[2J\\x1B[31msuch': No such file or "
        "directory\n"}),
    case_label);

TEST_F(Binconv, StandardInputThatCannotBeReadIsAnError)
{
    const Result r = run(Launch{.stdin_path = work_});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, prompts(1));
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

// A standard stream that is closed stays failing as a closed one, and no file that the tool opens
// takes its number: with standard error closed, the message of a failing out-file must not land
// in the out-file.
struct ClosedCase {
    std::string label;
    int stream;
    std::string out;
    std::string err;
};

class ClosedStream : public Binconv, public testing::WithParamInterface<ClosedCase> {};

TEST_P(ClosedStream, FailsAndChangesNothing)
{
    write_file(file("in.bin"), sample_bytes(30000));
    fs::create_directory(file("sub"));
    write_file(file("sub/out.bin"), "precious");
    const auto before = snapshot(work_);

    const Result r = run(Launch{.input = "in.bin N sub/out.bin",
                                .file_size_limit = 20480,
                                .closed_stream = GetParam().stream});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.err, GetParam().err);
    EXPECT_EQ(snapshot(work_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ClosedStream,
    testing::Values(ClosedCase{"Input", 0, prompts(1),
                               "binconv: cannot read standard input: Bad file descriptor\n"},
                    ClosedCase{"Output", 1, "",
                               "binconv: cannot write standard output: Bad file descriptor\n"},
                    ClosedCase{"Error", 2, prompts(), ""}),
    case_label);

TEST_F(Binconv, WriteFailingPartWayLeavesTheInFileWhole)
{
    const std::string original = sample_bytes(10000);
    write_file(file("data.bin"), original);

    const Result r = run(Launch{.input = "data.bin N data.bin", .file_size_limit = 4096});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "binconv: cannot write out-file 'data.bin': File too large\n");
    EXPECT_SAME_BYTES(read_file(file("data.bin")), original);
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
        EXPECT_SAME_BYTES(r.out, prompts() + expected_out_file(in_file, "N")) << name;
    }
    EXPECT_EQ(snapshot(work_).size(), 1U) << "nothing may be created";
}

// The tool's own descriptors are written through as they are: what they lead to may have no
// name, or one that must not be replaced.
TEST_F(Binconv, OwnDescriptorOntoADeletedFileOrAMemoryFileIsWrittenThrough)
{
    const std::string in_file = sample_bytes(300);
    write_file(file("in.bin"), in_file);
    const int deleted = open(file("gone").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(deleted, 0);
    ASSERT_EQ(unlink(file("gone").c_str()), 0);
    const int memory = memfd_create("x", MFD_CLOEXEC);
    ASSERT_GE(memory, 0);

    const Result to_deleted = run(Launch{.input = "in.bin N /dev/fd/3", .descriptor_3 = deleted});
    const Result to_memory =
        run(Launch{.input = "in.bin N /proc/self/fd/3", .descriptor_3 = memory});

    for (const int fd : {deleted, memory}) {
        std::string written(1000, '\0');
        const ssize_t n = pread(fd, written.data(), written.size(), 0);
        close(fd);
        ASSERT_GE(n, 0);
        written.resize(static_cast<std::size_t>(n));
        EXPECT_SAME_BYTES(written, expected_out_file(in_file, "N"));
    }
    EXPECT_EQ(to_deleted.status, 0);
    EXPECT_EQ(to_deleted.err, "");
    EXPECT_EQ(to_memory.status, 0);
    EXPECT_EQ(to_memory.err, "");
    EXPECT_EQ(snapshot(work_).size(), 1U) << "nothing may be created";
    EXPECT_FALSE(fs::exists("/memfd:x (deleted)"));
}

// The tool's own descriptor folder is known by what it is, however the name reaches it.
TEST_F(Binconv, StandardOutputByAnyNameAppendsToALogOpenedToAppend)
{
    const std::string in_file = sample_bytes(100);
    write_file(file("in.bin"), in_file);
    const fs::path log = root_ / "app.log";

    for (const std::string name :
         {"/dev/stdout", "/proc/self/fd/./1", "/dev/fd/../fd/1", "/proc/{pid}/task/{pid}/fd/1"}) {
        write_file(log, "earlier line\n");

        const Result r = run(Launch{.input = "in.bin N " + name,
                                    .stdout_path = log,
                                    .append_stdout = true,
                                    .input_names_pid = true});

        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_SAME_BYTES(read_file(log),
                          "earlier line\n" + prompts() + expected_out_file(in_file, "N"))
            << name;
    }
    EXPECT_EQ(snapshot(work_).size(), 1U) << "nothing may be created";
}

// A process's root in /proc leads into its mount namespace, as the kernel resolves it, not to the
// folder of the same name outside.
TEST_F(Binconv, ProcessRootLeadsIntoItsMountNamespace)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can make a mount namespace";
    const std::string in_file = sample_bytes(100);
    write_file(file("in.bin"), in_file);
    fs::create_directory(file("ns"));
    std::array<int, 2> ready{};
    ASSERT_EQ(pipe(ready.data()), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // A file system over ns that only this namespace sees.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", file("ns").c_str(), "tmpfs", 0, nullptr) != 0 ||
            write(ready[1], "x", 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    const bool up = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    const std::string inside =
        "/proc/" + std::to_string(holder) + "/root" + file("ns/out.bin").string();

    const Result r = up ? run("in.bin N " + inside) : Result{};

    const std::string written = read_file(inside);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    if (!up)
        GTEST_SKIP() << "this machine does not let the test make a mount namespace";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(written, expected_out_file(in_file, "N"));
    EXPECT_TRUE(fs::is_empty(file("ns"))) << "the folder outside the namespace is left alone";
}

// The working folder removed while the tool waits for an answer: the message says so, rather
// than what the system makes of a file created in a folder that is gone.
TEST_F(Binconv, WorkingFolderRemovedWhileWaitingIsSaidSo)
{
    // The in-file is a FIFO beside the working folder: the tool waits on it until the folder is
    // gone, and then asks for the out-file.
    ASSERT_EQ(mkfifo((root_ / "in.fifo").c_str(), 0600), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = open((root_ / "in.fifo").c_str(), O_WRONLY);
        const std::string in_file = sample_bytes(100);
        const bool done = fd >= 0 && write(fd, in_file.data(), in_file.size()) == 100 &&
                          rmdir(work_.c_str()) == 0 && close(fd) == 0;
        _exit(done ? 0 : 1);
    }

    const Result r = run("../in.fifo N out.bin");

    // A tool that never opened the FIFO would leave the writer waiting for a reader.
    const int release = open((root_ / "in.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    int status = -1;
    waitpid(writer, &status, 0);
    close(release);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "binconv: cannot create out-file 'out.bin': its folder no longer exists\n");
}

TEST_F(Binconv, StandardOutputByNameMayBeASocket)
{
    const std::string in_file = sample_bytes(100);
    write_file(file("in.bin"), in_file);

    const Result r = run(Launch{.input = "in.bin N /dev/stdout", .output = Output::socket});

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(r.out, prompts() + expected_out_file(in_file, "N"));
}

TEST_F(Binconv, DescriptorThatIsNotOpenIsAnError)
{
    write_file(file("in.bin"), sample_bytes(100));
    const auto before = snapshot(work_);

    const Result r = run("in.bin N /dev/fd/7");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "binconv: cannot write out-file '/dev/fd/7': Bad file descriptor\n");
    EXPECT_EQ(snapshot(work_), before);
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
    ASSERT_TRUE(wait_until([&] {
        std::error_code not_yet;
        return fs::read_symlink(exe, not_yet) == file("program");
    })) << "the program never started";

    const Result r = run("in.bin N program");

    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("program")), expected_out_file(in_file, "N"));
}

class Interrupted : public Binconv, public testing::WithParamInterface<int> {};

TEST_P(Interrupted, SignalWhileWritingRemovesTheTemporaryFileAndEndsTheTool)
{
    if (emulated())
        GTEST_SKIP() << "the tests stop the tool with ptrace, which qemu-user does not emulate";
    write_file(file("in.bin"), sample_bytes(1000));
    write_file(file("out.bin"), "old");
    const auto before = snapshot(work_);

    const Result r = run(Launch{.input = "in.bin N out.bin", .signal_at_fsync = GetParam()});

    EXPECT_EQ(r.status, 128 + GetParam()) << "the tool must end by the signal itself";
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(snapshot(work_), before);
}

// SIGKILL cannot be caught: nothing is left only because the content is written to a file that
// has no name yet.
INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL),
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
    EXPECT_SAME_BYTES(read_file(file("target.bin")), expected_out_file(in_file_, "N"));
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

// What another user put on the way in a shared folder: a link to a folder, or a folder of their
// own, which is theirs to fill (a link in it leads anywhere, a file in it is theirs to read, a FIFO
// would keep the tool waiting). Never followed or entered, met in the name as typed or in the
// target of the user's own link, relative or absolute, and nothing is created. The message names
// what was planted, as the walk reached it ("{work}" stands for the case's folder).
struct OnTheWayCase {
    std::string name;
    std::string planted;
    std::string kind;
};

void PrintTo(const OnTheWayCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlantedOnTheWay : public SharedFolder, public testing::WithParamInterface<OnTheWayCase> {};

TEST_P(PlantedOnTheWay, IsNeverFollowed)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can plant a link or a folder owned by another user";
    fs::create_directory(file("secret"));
    fs::create_symlink("../secret", file("shared/dirlink"));
    write_file(file("victim.bin"), "precious");
    fs::create_directories(file("shared/theirs/deeper"));
    fs::create_symlink("../../victim.bin", file("shared/theirs/link"));
    write_file(file("shared/theirs/secret"), "");
    ASSERT_EQ(chmod(file("shared/theirs/secret").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(file("shared/theirs/fifo").c_str(), 0666), 0);
    write_file(file("shared/theirs.out"), "theirs");
    for (const char* name : {"dirlink", "theirs", "theirs/deeper", "theirs/link", "theirs/secret",
                             "theirs/fifo", "theirs.out"})
        ASSERT_EQ(lchown(file("shared/" + std::string(name)).c_str(), nobody, nobody), 0);
    fs::create_symlink("shared/dirlink/out.bin", file("mine.bin"));
    fs::create_symlink(file("shared/dirlink/out.bin"), file("mine-absolute.bin"));
    fs::create_symlink("shared/theirs/link", file("mine-in-theirs.bin"));
    fs::create_symlink("shared/theirs.out", file("mine-to-theirs.bin"));
    fs::create_symlink("shared", file("sharedlink"));
    // Held open, the FIFO would take an out-file rather than keep a tool that wrote it waiting.
    const int fifo = open(file("shared/theirs/fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    std::string planted = GetParam().planted;
    if (planted.starts_with("{work}"))
        planted.replace(0, 6, work_.string());
    const auto before = snapshot(work_);

    const Result r = run("in.bin N " + GetParam().name);

    close(fifo);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "binconv: cannot open out-file '" + GetParam().name + "': '" + planted +
                         "' is a " + GetParam().kind +
                         " that another user put in a shared folder\n");
    EXPECT_EQ(snapshot(work_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlantedOnTheWay,
    testing::Values(OnTheWayCase{"shared/dirlink/out.bin", "shared/dirlink", "link"},
                    OnTheWayCase{"./shared/../shared/dirlink/x", "shared/../shared/dirlink",
                                 "link"},
                    OnTheWayCase{"sharedlink/dirlink/out.bin", "shared/dirlink", "link"},
                    OnTheWayCase{"mine.bin", "shared/dirlink", "link"},
                    OnTheWayCase{"mine-absolute.bin", "{work}/shared/dirlink", "link"},
                    OnTheWayCase{"shared/theirs/link", "shared/theirs", "folder"},
                    OnTheWayCase{"shared/theirs/secret", "shared/theirs", "folder"},
                    OnTheWayCase{"shared/theirs/fifo", "shared/theirs", "folder"},
                    OnTheWayCase{"shared/theirs/new.bin", "shared/theirs", "folder"},
                    OnTheWayCase{"shared/theirs/deeper/out.bin", "shared/theirs", "folder"},
                    OnTheWayCase{"mine-in-theirs.bin", "shared/theirs", "folder"},
                    OnTheWayCase{"mine-to-theirs.bin", "shared/theirs.out", "file"}),
    [](const testing::TestParamInfo<OnTheWayCase>& param_info) {
        return std::to_string(param_info.index);
    });

TEST_F(SharedFolder, OwnFolderLinkIsFollowed)
{
    fs::create_directory(file("real"));
    fs::create_symlink("../real", file("shared/mydir"));

    const Result r = run("in.bin N shared/mydir/out.bin");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("real/out.bin")), expected_out_file(in_file_, "N"));
}

TEST_F(SharedFolder, OwnFileIsReplaced)
{
    write_file(file("shared/mine.bin"), "old");

    const Result r = run("in.bin N shared/mine.bin");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("shared/mine.bin")), expected_out_file(in_file_, "N"));
}

// Another user may hard-link a file of the user's own that all may write into a shared folder:
// replacing it there would keep that mode and let them read the conversion.
TEST_F(SharedFolder, OwnFileWithOtherHardLinksIsRefused)
{
    write_file(file("public.bin"), "old");
    fs::permissions(file("public.bin"), fs::perms(0666));
    fs::create_hard_link(file("public.bin"), file("shared/x.out"));
    const auto before = snapshot(work_);

    const Result r = run("in.bin N shared/x.out");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "binconv: cannot open out-file 'shared/x.out': it is a file with other hard "
                     "links in a shared folder, which another user may have made\n");
    EXPECT_EQ(snapshot(work_), before);
}

// The message for what another user put in a shared folder: "cannot open out-file 'name': found
// is a kind that ...".
std::string planted_refusal(const std::string& file, const std::string& name,
                            const std::string& found, const std::string& kind)
{
    return "binconv: cannot open " + file + " '" + name + "': " + found + " is a " + kind +
           " that another user put in a shared folder\n";
}

// In a shared folder another user may have chosen a file's mode: hard-linked a file of the
// user's, or moved one there, that all may read. Its replacement is never more open than a new
// out-file would be.
struct NarrowedCase {
    std::string label;
    mode_t old_file;
    mode_t in_file;
    unsigned umask;
    mode_t out_file;
};

class NarrowedInSharedFolder : public SharedFolder,
                               public testing::WithParamInterface<NarrowedCase> {};

TEST_P(NarrowedInSharedFolder, IsNoMoreOpenThanANewFile)
{
    ASSERT_EQ(chmod(file("in.bin").c_str(), GetParam().in_file), 0);
    write_file(file("shared/r2-report.out"), "old");
    ASSERT_EQ(chmod(file("shared/r2-report.out").c_str(), GetParam().old_file), 0);

    const Result r =
        run(Launch{.input = "in.bin N shared/r2-report.out", .umask = GetParam().umask});

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("shared/r2-report.out")), expected_out_file(in_file_, "N"));
    EXPECT_EQ(mode_of(file("shared/r2-report.out")) & 07777, GetParam().out_file);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NarrowedInSharedFolder,
    testing::Values(NarrowedCase{"MovedPublicFileAndSecretInFile", 0666, 0600, 077, 0600},
                    NarrowedCase{"Umask", 0644, 0644, 077, 0600},
                    NarrowedCase{"NarrowerOldModeStays", 0600, 0644, 022, 0600},
                    NarrowedCase{"NoBitIsAdded", 0604, 0666, 022, 0604}),
    case_label);

// The group goes with the bits: a team member may have moved the user's file into the shared
// folder, and its group kept would let the team read what a new file would not show them.
TEST_F(SharedFolder, ReplacedFileTakesANewFilesGroup)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can give files to other users and groups";
    constexpr gid_t team = 4242;
    write_file(file("shared/g.out"), "old");
    ASSERT_EQ(chown(file("shared/g.out").c_str(), nobody, team), 0);
    ASSERT_EQ(chmod(file("shared/g.out").c_str(), 0640), 0);

    const Result r = run(Launch{.input = "in.bin N shared/g.out",
                                .unprivileged = true,
                                .umask = 027,
                                .supplementary_group = team});

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    struct stat st {};
    ASSERT_EQ(stat(file("shared/g.out").c_str(), &st), 0);
    EXPECT_SAME_BYTES(read_file(file("shared/g.out")), expected_out_file(in_file_, "N"));
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nobody) << "the group a new file of the user's gets";
    EXPECT_EQ(st.st_mode & 07777, 0640U);
}

// The access control list's entries go with the bits: a named user's entry is no part of what a
// new file gets.
TEST_F(SharedFolder, ReplacedFilesAclEntriesAreDropped)
{
    write_file(file("shared/r.out"), "old");
    if (!set_acl(file("shared/r.out"), ACL_TYPE_ACCESS, "u::rw-,u:nobody:rw-,g::r--,m::rw-,o::---"))
        GTEST_SKIP() << "the file system here takes no access control lists";

    const Result r = run(Launch{.input = "in.bin N shared/r.out", .umask = 077});

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(attribute(file("shared/r.out"), access_acl), "none");
    EXPECT_EQ(mode_of(file("shared/r.out")) & 07777, 0600U);
}

// A folder that its group may write to, without the sticky bit, is a team's own: what its members
// put there is used.
TEST_F(Binconv, TeamsFolderWithoutTheStickyBitIsNotShared)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can put another user's file in a folder";
    write_file(file("in.bin"), sample_bytes(10));
    fs::create_directory(file("team"));
    ASSERT_EQ(chmod(file("team").c_str(), 0770), 0);
    write_file(file("team/theirs.out"), "theirs");
    ASSERT_EQ(chown(file("team/theirs.out").c_str(), nobody, nobody), 0);

    const Result r = run("in.bin N team/theirs.out");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(read_file(file("team/theirs.out")), "theirs");
}

// A file that another user put in a shared folder: replacing it would hand them its owner and
// mode, and a FIFO would keep the tool waiting for ever. Refused at once, whatever it is, and
// called by its kind.
TEST_F(SharedFolder, PlantedFileFifoSocketOrDeviceIsRefusedAtOnce)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can plant a file owned by another user";
    write_file(file("shared/r.out"), "theirs");
    ASSERT_EQ(mkfifo(file("shared/fifo").c_str(), 0666), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
    file("shared/socket").string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(listener);
    const bool device = mknod(file("shared/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    std::vector<std::pair<std::string, std::string>> cases = {
        {"shared/r.out", "file"}, {"shared/fifo", "FIFO"}, {"shared/socket", "socket"}};
    if (device)
        cases.emplace_back("shared/null", "device");
    for (const auto& [name, kind] : cases)
        ASSERT_EQ(lchown(file(name).c_str(), nobody, nobody), 0) << name;
    // Changing the owner would clear the set-user-ID bit: it comes last.
    ASSERT_EQ(chmod(file("shared/r.out").c_str(), 04777), 0);
    const auto before = snapshot(work_);

    for (const auto& [name, kind] : cases) {
        const Result r = run("in.bin N " + name);

        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, planted_refusal("out-file", name, "it", kind));
    }
    EXPECT_EQ(snapshot(work_), before);
    EXPECT_EQ(mode_of(file("shared/r.out")) & 07777, 04777U);
}

// The user's own folder and the folder owner's are entered as anywhere else.
TEST_F(SharedFolder, OwnFolderAndTheFolderOwnersAreEntered)
{
    fs::create_directory(file("shared/owners"));
    fs::permissions(file("shared/owners"), fs::perms(0777));
    fs::create_directory(file("shared/mine"));
    if (running_as_root()) {
        ASSERT_EQ(chown(file("shared/mine").c_str(), nobody, nobody), 0);
    }

    for (const std::string name : {"shared/owners/out.bin", "shared/mine/out.bin"}) {
        const Result r = run(Launch{.input = "in.bin N " + name, .unprivileged = true});

        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_SAME_BYTES(read_file(file(name)), expected_out_file(in_file_, "N")) << name;
    }
}

// A sticky folder that its group may write to is shared as much as one that all may write to, and
// a folder that all may write to is shared, sticky or not.
class GroupSharedFolder : public Binconv, public testing::WithParamInterface<mode_t> {};

TEST_P(GroupSharedFolder, PlantedFileAndLinkAreRefused)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can plant a file owned by another user";
    write_file(file("in.bin"), sample_bytes(50));
    write_file(file("victim.bin"), "precious");
    fs::create_directory(file("team"));
    ASSERT_EQ(chmod(file("team").c_str(), GetParam()), 0);
    write_file(file("team/theirs.out"), "theirs");
    fs::create_symlink("../victim.bin", file("team/link"));
    for (const char* name : {"team/theirs.out", "team/link"})
        ASSERT_EQ(lchown(file(name).c_str(), nobody, nobody), 0);
    const auto before = snapshot(work_);

    for (const auto& [name, kind] : {std::pair{"team/theirs.out", "file"}, {"team/link", "link"}}) {
        const Result r = run("in.bin N " + std::string(name));

        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, "binconv: cannot open out-file '" + std::string(name) + "': it is a " +
                             kind + " that another user put in a shared folder\n");
    }
    EXPECT_EQ(snapshot(work_), before);
}

INSTANTIATE_TEST_SUITE_P(Modes, GroupSharedFolder, testing::Values(01770, 01775, 0777, 0773),
                         [](const testing::TestParamInfo<mode_t>& param_info) {
                             std::ostringstream octal;
                             octal << std::oct << param_info.param;
                             return octal.str();
                         });

// The in-file is looked up as the out-file is: what another user put in a shared folder is
// neither followed nor waited on, nor a file there with other hard links, which anyone may have
// linked to a secret of the user's; but another user's regular file is read.
struct PlantedInFileCase {
    std::string label;
    std::string name;
    std::string reason;
};

class PlantedInFile : public SharedFolder, public testing::WithParamInterface<PlantedInFileCase> {};

TEST_P(PlantedInFile, IsRefusedAtOnce)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can plant a link owned by another user";
    write_file(file("secret.bin"), sample_bytes(100));
    ASSERT_EQ(chmod(file("secret.bin").c_str(), 0600), 0);
    fs::create_symlink("../secret.bin", file("shared/link"));
    fs::create_hard_link(file("secret.bin"), file("shared/hardlink"));
    fs::create_symlink("secret.bin", file("owners-link"));
    ASSERT_EQ(link(file("owners-link").c_str(), file("shared/linked-link").c_str()), 0);
    ASSERT_EQ(mkfifo(file("shared/fifo").c_str(), 0666), 0);
    fs::create_directory(file("shared/theirs"));
    write_file(file("shared/theirs/in.bin"), sample_bytes(100));
    for (const char* name : {"shared/link", "shared/fifo", "shared/theirs", "shared/theirs/in.bin"})
        ASSERT_EQ(lchown(file(name).c_str(), nobody, nobody), 0);
    // Their writer holds the FIFO open and writes nothing: a tool that read it would wait for ever.
    const int writer = open(file("shared/fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const auto before = snapshot(work_);

    const Result r = run(GetParam().name + " N out.bin");

    close(writer);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, prompts(1));
    EXPECT_EQ(r.err, "binconv: cannot open in-file '" + GetParam().name +
                         "': " + GetParam().reason + "\n");
    EXPECT_EQ(snapshot(work_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlantedInFile,
    testing::Values(
        PlantedInFileCase{"LinkToASecret", "shared/link",
                          "it is a link that another user put in a shared folder"},
        PlantedInFileCase{"HardLinkToASecret", "shared/hardlink",
                          "it is a file with other hard links in a shared folder, which another "
                          "user may have made"},
        // A link of the folder owner's, linked there again: it leads, from there, anywhere.
        PlantedInFileCase{"HardLinkToTheOwnersLink", "shared/linked-link",
                          "it is a link with other hard links in a shared folder, which another "
                          "user may have made"},
        PlantedInFileCase{"Fifo", "shared/fifo",
                          "it is a FIFO that another user put in a shared folder"},
        PlantedInFileCase{"FileInTheirFolder", "shared/theirs/in.bin",
                          "'shared/theirs' is a folder that another user put in a shared folder"}),
    case_label);

// Another user who may rename entries in a folder can put something else under a name between the
// moment the tool looks at it and the moment it opens it: what is opened then is refused, never
// read, written through or followed. The swap is made while the tool is stopped at that open.
struct SwapCase {
    std::string label;
    std::string input;
    std::string swapped;     // the name that the tool is about to open
    std::string replacement; // put in its place
    std::string err;
};

class SwappedAtOpen : public Binconv, public testing::WithParamInterface<SwapCase> {};

TEST_P(SwappedAtOpen, IsRefused)
{
    if (emulated())
        GTEST_SKIP() << "the test stops the tool with ptrace, which qemu-user does not emulate";
    write_file(file("in.bin"), sample_bytes(100));
    write_file(file("secret.bin"), sample_bytes(100, 7));
    write_file(file("out.bin"), "old");
    fs::create_directory(file("sub"));
    write_file(file("sub/in.bin"), sample_bytes(100));
    fs::create_directory(file("elsewhere"));
    fs::create_symlink("../secret.bin", file("elsewhere/in.bin"));
    fs::create_symlink("in.bin", file("link.bin"));
    fs::create_symlink("secret.bin", file("secret-link"));
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
    // A reader holds the FIFO open: an out-file written through it would arrive here.
    const int reader = open(file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const SwapCase& c = GetParam();

    const Result r = run(Launch{.input = c.input, .swap_at_open = c.swapped, .swap = [&] {
                                    fs::rename(file(c.swapped), file("moved-away"));
                                    fs::rename(file(c.replacement), file(c.swapped));
                                }});

    std::string received(4096, '\0');
    const ssize_t n = read(reader, received.data(), received.size());
    close(reader);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_LE(n, 0) << "nothing may reach the FIFO";
    EXPECT_FALSE(fs::exists(file("new.out")));
}

INSTANTIATE_TEST_SUITE_P(
    Names, SwappedAtOpen,
    testing::Values(
        SwapCase{"InFileForAnotherFile", "in.bin N new.out", "in.bin", "secret.bin",
                 "binconv: cannot open in-file 'in.bin': it was replaced by another file while it "
                 "was being opened\n"},
        SwapCase{"InFileForALink", "in.bin N new.out", "in.bin", "secret-link",
                 "binconv: cannot open in-file 'in.bin': it was replaced by another file while it "
                 "was being opened\n"},
        SwapCase{"OutFileForAFifo", "in.bin N out.bin", "out.bin", "fifo",
                 "binconv: cannot open out-file 'out.bin': it was replaced by another file while "
                 "it was being opened\n"},
        SwapCase{"FolderOnTheWay", "sub/in.bin N new.out", "sub", "elsewhere",
                 "binconv: cannot open in-file 'sub/in.bin': 'sub' was replaced by another while "
                 "it was being looked up\n"},
        SwapCase{"Link", "link.bin N new.out", "link.bin", "secret-link",
                 "binconv: cannot open in-file 'link.bin': it was replaced by another while it "
                 "was being looked up\n"}),
    case_label);

// A file linked again in a shared folder while the tool opens it, as one removed and made again
// at the moment it was looked at: its links are counted again once it is open.
TEST_F(SharedFolder, FileLinkedAgainAtItsOpenIsRefused)
{
    if (emulated())
        GTEST_SKIP() << "the test stops the tool with ptrace, which qemu-user does not emulate";
    write_file(file("shared/mine.bin"), in_file_);

    const Result r =
        run(Launch{.input = "shared/mine.bin N new.out", .swap_at_open = "mine.bin", .swap = [&] {
                       fs::create_hard_link(file("shared/mine.bin"), file("shared/again"));
                   }});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "binconv: cannot open in-file 'shared/mine.bin': it is a file with other "
                     "hard links in a shared folder, which another user may have made\n");
    EXPECT_FALSE(fs::exists(file("new.out")));
}

TEST_F(SharedFolder, TheirRegularFileIsReadAsAnInFile)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can plant a file owned by another user";
    write_file(file("shared/theirs.bin"), in_file_);
    ASSERT_EQ(chown(file("shared/theirs.bin").c_str(), nobody, nobody), 0);

    const Result r = run("shared/theirs.bin N out.bin");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file_, "N"));
}

// A relative name is no safer than an absolute one: the working folder is found from / by the same
// rules. Another user's folder in a shared folder, anywhere on the working folder's path, is
// refused with its name, for the in-file and the out-file alike; a folder of the user's own there
// works as any other.
TEST_F(SharedFolder, PlantedWorkingFolderIsRefused)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can plant a folder owned by another user";
    write_file(file("secret.bin"), sample_bytes(100));
    ASSERT_EQ(chmod(file("secret.bin").c_str(), 0600), 0);
    fs::create_directories(file("shared/job/deeper"));
    fs::create_symlink("../../secret.bin", file("shared/job/shadow.bin"));
    fs::create_symlink("../../secret.bin", file("shared/job/deeper/shadow.bin"));
    write_file(file("shared/job/shadow.out"), "");
    write_file(file("shared/job/deeper/shadow.out"), "");
    for (const char* name : {"shared/job", "shared/job/shadow.bin", "shared/job/shadow.out",
                             "shared/job/deeper/shadow.bin", "shared/job/deeper/shadow.out"})
        ASSERT_EQ(lchown(file(name).c_str(), nobody, nobody), 0);
    const std::string planted = "'" + file("shared/job").string() + "'";
    const std::string in_file = file("in.bin").string();
    const auto before = snapshot(work_);

    for (const std::string folder : {"shared/job", "shared/job/deeper"}) {
        for (const auto& [input, refused, name] : std::vector<std::array<std::string, 3>>{
                 {"shadow.bin N shadow.out", "in-file", "shadow.bin"},
                 {in_file + " N shadow.out", "out-file", "shadow.out"}}) {
            const Result r = run_tool(Launch{.input = input}, root_, file(folder));

            EXPECT_EQ(r.status, 1) << folder << ": " << input;
            EXPECT_EQ(r.err, planted_refusal(refused, name, planted, "folder")) << folder;
        }
    }
    EXPECT_EQ(snapshot(work_), before);
}

TEST_F(SharedFolder, OwnWorkingFolderInASharedFolderWorks)
{
    fs::create_directory(file("shared/mine"));
    write_file(file("shared/mine/in.bin"), in_file_);

    const Result r = run_tool(Launch{.input = "in.bin N out.bin"}, root_, file("shared/mine"));

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("shared/mine/out.bin")), expected_out_file(in_file_, "N"));
}

// A working folder that the user can no longer reach from / cannot be checked: it is refused,
// naming it, rather than trusted.
TEST_F(Binconv, WorkingFolderThatCannotBeLookedUpIsRefused)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can start a user in a folder they cannot reach";
    write_file(file("in.bin"), sample_bytes(100));
    fs::create_directories(file("locked/inner"));
    ASSERT_EQ(chmod(file("locked").c_str(), 0700), 0);
    open_to_all(file("locked/inner"));
    const auto before = snapshot(work_);

    const Result r =
        run_tool(Launch{.input = file("in.bin").string() + " N out.bin", .unprivileged = true},
                 root_, file("locked/inner"));

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "binconv: cannot create out-file 'out.bin': the working folder '" +
                         file("locked/inner").string() +
                         "' cannot be looked up: Permission denied\n");
    EXPECT_EQ(snapshot(work_), before);
}

// Another user's descriptor leads where they chose, a disk or a pipe of someone else's that they
// may only name: it is never written. The user's own processes' descriptors are written as before.
TEST_F(Binconv, AnotherUsersProcessDescriptorIsRefused)
{
    if (!running_as_root())
        GTEST_SKIP() << "only root can run a process as another user";
    const std::string in_file = sample_bytes(100);
    write_file(file("in.bin"), in_file);
    ASSERT_EQ(mkfifo(file("pipe").c_str(), 0600), 0);
    // Held open, the FIFO takes the out-file, which can then be read back.
    const int fifo = open(file("pipe").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    const DescriptorHolder theirs(file("pipe"), nobody);
    const DescriptorHolder hidden(file("pipe"), nobody, false);
    const DescriptorHolder own(file("pipe"), 0);
    ASSERT_TRUE(theirs.up() && hidden.up() && own.up());

    const std::string their_namespace =
        theirs.link().substr(0, theirs.link().rfind("/fd/")) + "/ns/net";
    const Result from_namespace = run(their_namespace + " N out.bin");
    const Result to_theirs = run("in.bin N " + theirs.link());
    const Result to_hidden = run("in.bin N " + hidden.link());
    std::string received(4096, '\0');
    const ssize_t before_own = read(fifo, received.data(), received.size());
    const Result to_own = run("in.bin N " + own.link());
    const ssize_t n = read(fifo, received.data(), received.size());

    close(fifo);
    // Any link of theirs is refused, not only a descriptor.
    EXPECT_EQ(from_namespace.status, 1);
    EXPECT_EQ(from_namespace.err, "binconv: cannot open in-file '" + their_namespace +
                                      "': it is a link of another user's process\n");
    EXPECT_EQ(to_theirs.status, 1);
    EXPECT_EQ(to_theirs.err, "binconv: cannot open out-file '" + theirs.link() +
                                 "': it is a descriptor of another user's process\n");
    EXPECT_EQ(to_hidden.status, 1);
    EXPECT_EQ(to_hidden.err, "binconv: cannot open out-file '" + hidden.link() +
                                 "': it is a descriptor of another user's process\n");
    EXPECT_EQ(before_own, -1) << "nothing may reach the pipe through their descriptors";
    EXPECT_EQ(to_own.status, 0);
    EXPECT_EQ(to_own.err, "");
    ASSERT_GE(n, 0);
    received.resize(static_cast<std::size_t>(n));
    EXPECT_SAME_BYTES(received, expected_out_file(in_file, "N"));
}

// --- An unprivileged user: permissions are the kernel's to refuse ---

TEST_F(Binconv, UnprivilegedUserConverts)
{
    open_to_all(work_);
    const std::string in_file = sample_bytes(40);
    write_file(file("in.bin"), in_file);

    const Result r = run(Launch{.input = "in.bin N out.bin", .unprivileged = true});

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "N"));
}

TEST_F(Binconv, UnreadableInFileIsRefused)
{
    open_to_all(work_);
    write_file(file("secret.bin"), sample_bytes(40));
    // No one but root may read it, its owner included.
    fs::permissions(file("secret.bin"), fs::perms(0200));
    const auto before = snapshot(work_);

    const Result r = run(Launch{.input = "secret.bin N out.bin", .unprivileged = true});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, prompts(1));
    EXPECT_EQ(r.err, "binconv: cannot open in-file 'secret.bin': Permission denied\n");
    EXPECT_EQ(snapshot(work_), before);
}

TEST_F(Binconv, OutFileTheUserMayNotWriteIsLeftAloneInAWritableFolder)
{
    open_to_all(work_);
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

// A failure in the middle of a conversion leaves nothing open: a long batch of failures would
// otherwise run out of descriptors and refuse every file after them.
TEST_F(Binconv, BatchOfFailuresLeavesNoDescriptorOpen)
{
    constexpr int open_files_limit = 32;
    std::vector<std::string> names;
    for (int i = 0; i < 2 * open_files_limit; ++i) {
        std::string stem = "f"; // appended: g++ 12 -O2 takes "f" + string&& for an overlap
        stem += std::to_string(i);
        write_file(file(stem + ".bin"), sample_bytes(20));
        // Found and opened, its folder with it, then refused: the out-file is a folder.
        fs::create_directory(file(stem + ".out"));
        names.push_back("./" + stem + ".bin");
    }
    write_file(file("last.bin"), sample_bytes(30));
    names.emplace_back("last.bin");

    const Result r =
        run(Launch{.args = names, .batch = true, .open_files_limit = open_files_limit});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "converted 'last.bin' into 'last.out'\n");
    EXPECT_SAME_BYTES(read_file(file("last.out")),
                      expected_out_file(read_file(file("last.bin")), "last"));
}

// Every way a file of a batch can fail, a thousand files long, under a limit of 16 descriptors:
// whatever a failure left open would soon leave none for the files after it. Each failure is
// reported in its turn and every good file is converted. As root the tool runs as nobody, so that
// a folder it may not write refuses it, and files that another user planted in a shared folder
// are among the failures.
TEST_F(Binconv, ThousandFilesFailingInEveryWayUnderSixteenDescriptors)
{
    constexpr int files = 1000;
    constexpr unsigned open_files_limit = 16;
    constexpr uid_t planter = 4242; // neither the tool's user nor the shared folder's owner
    const bool root = running_as_root();
    open_to_all(work_);
    for (const char* folder : {"mine", "locked", "shared"})
        fs::create_directory(file(folder));
    if (root) {
        for (const char* folder : {"mine", "locked"})
            ASSERT_EQ(chown(file(folder).c_str(), nobody, nobody), 0);
    }
    fs::permissions(file("shared"), fs::perms(01777));

    // Each kind: how its file is made, and what is said of it (empty for a good file).
    struct Kind {
        std::string folder;
        std::function<void(const fs::path&)> make;
        std::function<std::string(const std::string&)> failure;
    };
    const auto in_file_failure = [](const std::string& reason) {
        return [reason](const std::string& name) {
            return "cannot open in-file '" + name + "': " + reason;
        };
    };
    std::vector<Kind> kinds = {
        {"mine", [](const fs::path& p) { write_file(p, sample_bytes(30)); }, nullptr},
        {"mine", [](const fs::path&) {}, in_file_failure(fault_text(Fault::missing_file))},
        {"mine", [](const fs::path& p) { fs::create_directory(p); },
         in_file_failure(fault_text(Fault::folder))},
        {"mine", [](const fs::path& p) { write_file(p, "abc"); },
         [](const std::string& name) {
             return "cannot convert in-file '" + name + "': shorter than the 7-byte source header";
         }},
        // The in-file is read, its out-file a folder: opened, then refused.
        {"mine",
         [](const fs::path& p) {
             write_file(p, sample_bytes(20));
             fs::create_directory(fs::path(p).replace_extension(".out"));
         },
         [](const std::string& name) {
             return "cannot open out-file '" + name.substr(0, name.size() - 4) +
                    ".out': " + fault_text(Fault::folder);
         }},
    };
    if (root) {
        kinds.push_back({"locked", [](const fs::path& p) { write_file(p, sample_bytes(25)); },
                         [](const std::string& name) {
                             return "cannot create out-file '" + name.substr(0, name.size() - 4) +
                                    ".out': " + fault_text(Fault::not_writable);
                         }});
        kinds.push_back({"shared",
                         [](const fs::path& p) {
                             ASSERT_EQ(mkfifo(p.c_str(), 0666), 0);
                             ASSERT_EQ(lchown(p.c_str(), planter, planter), 0);
                         },
                         in_file_failure("it is a FIFO that another user put in a shared folder")});
        kinds.push_back({"shared",
                         [this](const fs::path& p) {
                             fs::create_symlink(file("mine/good-0.bin"), p);
                             ASSERT_EQ(lchown(p.c_str(), planter, planter), 0);
                         },
                         in_file_failure("it is a link that another user put in a shared folder")});
    }

    std::vector<std::string> names;
    std::vector<std::string> good;
    std::string out;
    std::string err;
    for (int i = 0; i < files; ++i) {
        const Kind& kind = kinds[static_cast<std::size_t>(i) % kinds.size()];
        const std::string stem = (kind.failure ? "f" : "good-") + std::to_string(i);
        const std::string name = kind.folder + "/" + stem + ".bin";
        kind.make(file(name));
        names.push_back(name);
        if (kind.failure) {
            err += "binconv-batch: " + kind.failure(name) + "\n";
        } else {
            good.push_back(kind.folder + "/" + stem);
            out += "converted '" + name + "' into '";
            out += good.back() + ".out'\n";
        }
    }
    if (root)
        fs::permissions(file("locked"), fs::perms(0555));

    const Result r = run(Launch{
        .args = names, .batch = true, .unprivileged = root, .open_files_limit = open_files_limit});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, err);
    for (const std::string& stem : good)
        EXPECT_TRUE(
            read_file(file(stem + ".out")) ==
            expected_out_file(read_file(file(stem + ".bin")), stem.substr(stem.find('/') + 1)))
            << stem;
    for (const auto& [name, kind] : snapshot(work_))
        EXPECT_EQ(name.find(".binconv-"), std::string::npos) << "a temporary file is left";
}

} // namespace
