// The files on POSIX systems: plain system calls on file descriptors, each one checked. The
// out-file is looked up with *at calls on its opened folder, so that what was checked is what is
// written.
#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <string_view>

#include "report.h"

namespace {

constexpr int max_link_hops = 40;
constexpr int temp_name_tries = 100;
constexpr std::array<int, 3> cleanup_signals = {SIGINT, SIGTERM, SIGHUP};

// The temporary file while it exists, for the signal handler to remove: plain static storage,
// since a handler may touch nothing else.
int temp_folder = -1;
// ".binconv-" and six letters, with room to spare.
std::array<char, 32> temp_name{};
volatile std::sig_atomic_t temp_exists = 0;

extern "C" void remove_temp_and_end(int signal_number)
{
    if (temp_exists != 0)
        static_cast<void>(unlinkat(temp_folder, temp_name.data(), 0));
    // The handler was reset to the default on entry, and the signal stays blocked until the
    // handler returns: then it ends the process as if no handler had been there.
    static_cast<void>(raise(signal_number));
}

// Removes the temporary file on an interrupt, hang-up or termination; a signal that the caller
// had ignored stays ignored.
void install_cleanup_handlers()
{
    for (const int signal_number : cleanup_signals) {
        struct sigaction old {};
        if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = remove_temp_and_end;
        action.sa_flags = static_cast<int>(SA_RESETHAND);
        sigemptyset(&action.sa_mask);
        static_cast<void>(sigaction(signal_number, &action, nullptr));
    }
}

// Keeps the cleanup signals out while the record of the temporary file and the file itself
// change together; returns the mask to restore.
sigset_t block_cleanup_signals()
{
    sigset_t blocked;
    sigset_t old;
    sigemptyset(&blocked);
    for (const int signal_number : cleanup_signals)
        sigaddset(&blocked, signal_number);
    static_cast<void>(sigprocmask(SIG_BLOCK, &blocked, &old));
    return old;
}

void restore_signals(const sigset_t& old)
{
    static_cast<void>(sigprocmask(SIG_SETMASK, &old, nullptr));
}

// Creates the temporary file in the folder, readable and writable by its owner only until it has
// the out-file's mode; returns its descriptor, or -1 with errno set.
int create_temp(int folder)
{
    install_cleanup_handlers();
    for (int attempt = 0; attempt < temp_name_tries; ++attempt) {
        const std::string name = pick_temp_name();
        const sigset_t old = block_cleanup_signals();
        temp_name.at(name.copy(temp_name.data(), temp_name.size() - 1)) = '\0';
        const int fd = openat(folder, temp_name.data(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        const int error = errno;
        if (fd >= 0) {
            temp_folder = folder;
            temp_exists = 1;
        }
        restore_signals(old);
        errno = error;
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void remove_temp()
{
    const sigset_t old = block_cleanup_signals();
    static_cast<void>(unlinkat(temp_folder, temp_name.data(), 0));
    temp_exists = 0;
    restore_signals(old);
}

// Returns false with errno set when the temporary file could not take the name.
bool rename_temp(int folder, const std::string& base)
{
    const sigset_t old = block_cleanup_signals();
    const bool renamed = renameat(folder, temp_name.data(), folder, base.c_str()) == 0;
    const int error = errno;
    if (renamed)
        temp_exists = 0;
    restore_signals(old);
    errno = error;
    return renamed;
}

// Returns false with errno set when not every byte could be written.
bool write_all(int fd, const unsigned char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// A name's place: the folder that holds it, opened, and its last component there.
struct place {
    int folder = -1;
    std::string base;
};

// Opens the folder part of a path (relative to the folder `from` unless it is absolute); a path
// that ends in '/' names the folder itself, as ".".
place open_place(int from, std::string_view path, const std::string& name)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string_view::npos ? "." : std::string(path.substr(0, slash + 1));
    std::string base(slash == std::string_view::npos ? path : path.substr(slash + 1));
    const int fd = openat(from, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        die("cannot create out-file", name, errno_text(errno));
    return {fd, base.empty() ? "." : std::move(base)};
}

// A folder opened only to look names up loses nothing when it is closed.
void leave_place(place& p)
{
    if (p.folder >= 0)
        static_cast<void>(close(p.folder));
    p.folder = -1;
}

// A sticky folder that everyone may write to, such as /tmp; a folder that cannot be looked at
// counts as one.
bool is_shared_folder(int folder, struct stat& st)
{
    return fstat(folder, &st) != 0 || ((st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0);
}

// In a shared folder anyone may put a link that leads anywhere: only links of the folder's owner
// or of the user running the tool are followed there, whatever the system's own setting.
bool is_planted_link(int folder, const struct stat& link)
{
    struct stat st {};
    return is_shared_folder(folder, st) && link.st_uid != geteuid() && link.st_uid != st.st_uid;
}

// Where an out-file name leads: the file at the end of its links, which may not exist yet, and
// the last link followed to it (folder -1 when the name is no link).
struct out_file_place {
    place file;
    place last_link;
    bool exists = false;
};

// Follows the name's links one at a time, as the kernel would, so that a planted link is refused
// before anything is opened through it.
out_file_place find_out_file(const std::string& name)
{
    out_file_place found{open_place(AT_FDCWD, name, name), {}, false};
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (fstatat(found.file.folder, found.file.base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                die("cannot open out-file", name, errno_text(errno));
            return found;
        }
        found.exists = true;
        if (!S_ISLNK(st.st_mode))
            return found;
        if (hops == max_link_hops)
            die("cannot open out-file", name, errno_text(ELOOP));
        if (is_planted_link(found.file.folder, st))
            die("cannot open out-file", name,
                "it is a link that another user put in a shared folder");
        std::array<char, PATH_MAX> target{};
        const ssize_t n =
            readlinkat(found.file.folder, found.file.base.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) == target.size())
            die("cannot open out-file", name, errno_text(n < 0 ? errno : ENAMETOOLONG));
        place next = open_place(found.file.folder,
                                std::string_view(target.data(), static_cast<std::size_t>(n)), name);
        leave_place(found.last_link);
        found.last_link = found.file;
        found.file = std::move(next);
        found.exists = false;
    }
}

// Writes the content to a file that cannot be replaced: a device, a pipe, a terminal.
void write_through(int fd, const std::string& name, const unsigned char* data, std::size_t length)
{
    if (!write_all(fd, data, length)) {
        const int error = errno;
        static_cast<void>(close(fd));
        die("cannot write out-file", name, errno_text(error));
    }
    if (close(fd) != 0)
        die("cannot write out-file", name, errno_text(errno));
}

mode_t current_umask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Writes the content into a temporary file beside the out-file and renames it over the
// out-file, so that an existing out-file, which may be the in-file, is never left half-written.
// The folder is synced last, so that the rename itself survives a power cut.
void replace_file(const std::string& name, const place& at, const struct stat* existing,
                  const unsigned char* data, std::size_t length)
{
    int fd = create_temp(at.folder);
    if (fd < 0)
        die("cannot create out-file", name, errno_text(errno));

    // Clears the temporary file away; the failure that led here is the one to report.
    const auto fail = [&](std::string_view what) {
        const int error = errno;
        if (fd >= 0)
            static_cast<void>(close(fd));
        remove_temp();
        die(what, name, errno_text(error));
    };

    // The temporary file gets the out-file's own mode before any byte of the content is in it.
    mode_t mode = 0666 & ~current_umask();
    if (existing != nullptr) {
        mode = existing->st_mode & 07777;
        // Keeps the owner when the caller may; an ordinary user may not give a file away.
        if ((existing->st_uid != geteuid() || existing->st_gid != getegid()) &&
            fchown(fd, existing->st_uid, existing->st_gid) != 0 && errno != EPERM)
            fail("cannot set the owner of out-file");
    }
    if (fchmod(fd, mode) != 0)
        fail("cannot set the mode of out-file");
    if (!write_all(fd, data, length) || fsync(fd) != 0)
        fail("cannot write out-file");
    const int closed = close(fd);
    fd = -1;
    if (closed != 0)
        fail("cannot write out-file");
    if (!rename_temp(at.folder, at.base))
        fail("cannot replace out-file");
    // A file system that cannot sync a folder says EINVAL: there is nothing more to do.
    if (fsync(at.folder) != 0 && errno != EINVAL)
        die("cannot sync the folder of out-file", name,
            errno_text(errno) + " (the out-file was already replaced)");
}

// A name that was a link and leads to no path may still open: /dev/stdout leads through
// /proc/self/fd/1 to a pipe that has no name. Where the place it leads to lies in a shared
// folder, a link planted there meanwhile could redirect the opening: nothing is opened then.
int open_nameless_target(const out_file_place& found, const std::string& name)
{
    struct stat st {};
    if (found.last_link.folder < 0 || is_shared_folder(found.file.folder, st))
        return -1;
    const int fd = openat(found.last_link.folder, found.last_link.base.c_str(),
                          O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT)
        die("cannot open out-file", name, errno_text(errno));
    return fd;
}

} // namespace

void prepare_process()
{
    // A closed standard output and a file-size limit are failures to report, not a silent end.
    static_cast<void>(signal(SIGPIPE, SIG_IGN));
    static_cast<void>(signal(SIGXFSZ, SIG_IGN));
}

std::size_t read_file_start(const std::string& name, unsigned char* buffer, std::size_t size)
{
    const int fd = open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        die("cannot open in-file", name, errno_text(errno));
    // Some systems let a folder be read as bytes.
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
        die("cannot open in-file", name, errno_text(S_ISDIR(st.st_mode) ? EISDIR : errno));
    std::size_t count = 0;
    while (count < size) {
        const ssize_t n = read(fd, buffer + count, size - count);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            die("cannot read in-file", name, errno_text(errno));
        count += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0)
        die("cannot read in-file", name, errno_text(errno));
    return count;
}

void write_out_file(const std::string& name, const unsigned char* data, std::size_t length)
{
    out_file_place found = find_out_file(name);
    struct stat st {};
    int fd = -1;
    if (found.exists) {
        // Opening the out-file for writing asks whether the user may change it at all: its
        // replacement is a new file, which its own permissions would not stop.
        fd = openat(found.file.folder, found.file.base.c_str(),
                    O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        // A running program cannot be opened for writing, but may be replaced like any file.
        const bool busy = fd < 0 && errno == ETXTBSY;
        if (fd < 0 && !busy)
            die("cannot open out-file", name, errno_text(errno));
        const int looked =
            busy ? fstatat(found.file.folder, found.file.base.c_str(), &st, AT_SYMLINK_NOFOLLOW)
                 : fstat(fd, &st);
        if (looked != 0)
            die("cannot open out-file", name, errno_text(errno));
    } else {
        fd = open_nameless_target(found, name);
        if (fd >= 0 && fstat(fd, &st) != 0)
            die("cannot open out-file", name, errno_text(errno));
    }
    if (fd >= 0 && !S_ISREG(st.st_mode)) {
        write_through(fd, name, data, length);
    } else {
        if (fd >= 0 && close(fd) != 0)
            die("cannot open out-file", name, errno_text(errno));
        replace_file(name, found.file, found.exists ? &st : nullptr, data, length);
    }
    leave_place(found.last_link);
    leave_place(found.file);
}
