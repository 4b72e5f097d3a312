// The files on POSIX systems: plain system calls on file descriptors, each one checked. The
// in-file and the out-file are found by out_path_posix.cc one component at a time, and everything
// after that is done with *at calls on the opened folder, so that what was checked is what is
// read or written.
#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "console.h"

#include "file_metadata.h"
#include "out_path_posix.h"
#include "report.h"
#include "shown_name.h"

namespace {

constexpr int temp_name_tries = 100;
constexpr std::array<int, 3> cleanup_signals = {SIGINT, SIGTERM, SIGHUP};

// The temporary file while it has a name, for the signal handler to remove: plain static
// storage, since a handler may touch nothing else.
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

// The temporary file beside the out-file that takes its content before it takes its name.
struct temp_file {
    int fd = -1;
    bool named = false;
};

// Gives the temporary file a fresh name in the folder, with link(name) when it is new
// (unnamed), or by creating it under that name. Returns false with errno set.
template <typename Name> bool take_temp_name(int folder, Name name)
{
    for (int attempt = 0; attempt < temp_name_tries; ++attempt) {
        const std::string picked = pick_temp_name();
        const sigset_t old = block_cleanup_signals();
        temp_name.at(picked.copy(temp_name.data(), temp_name.size() - 1)) = '\0';
        const bool named = name(temp_name.data());
        const int error = errno;
        if (named) {
            temp_folder = folder;
            temp_exists = 1;
        }
        restore_signals(old);
        errno = error;
        if (named || errno != EEXIST)
            return named;
    }
    return false;
}

// The name through which an unnamed file open as fd can be given a name.
std::string proc_entry(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Opens the temporary file without a name where the system can: then no signal, not even
// SIGKILL, leaves anything behind while the content is written, and the file is named only once
// its content is safely on disk. Elsewhere it is created under its name at once. Returns the file
// with fd -1 and errno set when it cannot.
temp_file create_temp(int folder, mode_t mode)
{
    install_cleanup_handlers();
#ifdef O_TMPFILE
    const int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
        // It is named later through its /proc entry; without one it could not be.
        struct stat st {};
        if (fstatat(AT_FDCWD, proc_entry(fd).c_str(), &st, 0) == 0)
            return {fd, false};
        static_cast<void>(close(fd));
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return {};
    }
#endif
    temp_file temp;
    const auto create = [&](const char* name) {
        temp.fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        return temp.fd >= 0;
    };
    if (take_temp_name(folder, create))
        temp.named = true;
    return temp;
}

// Names an unnamed temporary file. Returns false with errno set.
bool name_temp(int folder, temp_file& temp)
{
    if (temp.named)
        return true;
    const std::string entry = proc_entry(temp.fd);
    temp.named = take_temp_name(folder, [&](const char* name) {
        return linkat(AT_FDCWD, entry.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0;
    });
    return temp.named;
}

// Removes the named temporary file; returns errno of a removal that failed, or 0.
int remove_temp()
{
    const sigset_t old = block_cleanup_signals();
    const int removed = unlinkat(temp_folder, temp_name.data(), 0);
    const int error = removed == 0 || errno == ENOENT ? 0 : errno;
    temp_exists = 0;
    restore_signals(old);
    return error;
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

// Writes the content through one of the tool's own descriptors, as it was opened: a log opened
// to append is appended to. The descriptor is the caller's, and stays open.
void write_to_descriptor(int fd, const std::string& name, const unsigned char* data,
                         std::size_t length)
{
    if (!write_all(fd, data, length))
        die("cannot write out-file", name, errno_text(errno));
}

// Syncs the folder, so that the rename itself survives a power cut. A folder that the user may
// search but not read cannot be opened to sync it, and a file system that cannot sync a folder
// says EINVAL: there is nothing more to do then.
void sync_folder(int folder, const std::string& name)
{
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        return;
    if (fd < 0 || (fsync(fd) != 0 && errno != EINVAL)) {
        const int error = errno;
        if (fd >= 0)
            static_cast<void>(close(fd));
        die("cannot sync the folder of out-file", name,
            errno_text(error) + " (the out-file was already replaced)");
    }
    if (close(fd) != 0)
        die("cannot sync the folder of out-file", name,
            errno_text(errno) + " (the out-file was already replaced)");
}

// Writes the content into a temporary file beside the out-file and renames it over the
// out-file, so that an existing out-file, which may be the in-file, is never left half-written.
// A replaced file's owner, mode, access control list and attributes are on the temporary file
// before any byte of the content; in a shared folder its mode is narrowed to what a new file
// gets. Its set-ID bits come back only once the new content is in place under its name, so that
// no other name ever holds them with it. A new file is created as a copy is, with new_mode less
// the umask or as the folder's default access control list says.
void replace_file(const std::string& name, const found_path& at, int existing,
                  const unsigned char* data, std::size_t length, mode_t new_mode)
{
    // In a shared folder the temporary file is made as a new out-file would be, to learn its mode.
    temp_file temp = create_temp(at.folder, existing >= 0 && !at.shared ? 0600 : new_mode);
    if (temp.fd < 0)
        die("cannot create out-file", name, errno_text(errno));

    // Clears the temporary file away; the failure that led here is the one to report, and a
    // temporary file that could not be removed is named.
    const auto fail = [&](std::string_view what) {
        const int error = errno;
        if (temp.fd >= 0)
            static_cast<void>(close(temp.fd));
        std::string reason = errno_text(error);
        const int left = temp.named ? remove_temp() : 0;
        if (left != 0) {
            const std::string& folder = at.folder_shown;
            const bool bare = folder.empty() || folder.ends_with('/');
            reason += " (the temporary file '" +
                      shown_name(folder + (bare ? "" : "/") + temp_name.data()) +
                      "' is left: " + errno_text(left) + ")";
        }
        die(what, name, reason);
    };
    const auto replaced_but = [&](std::string_view what) {
        die(what, name, errno_text(errno) + " (the out-file was already replaced)");
    };

    const kept_permissions kept = at.shared ? kept_permissions::narrowed : kept_permissions::all;
    if (existing >= 0 && !copy_file_metadata(existing, temp.fd, kept))
        fail("cannot keep the owner, mode and attributes of out-file");
    if (!write_all(temp.fd, data, length))
        fail("cannot write out-file");
    if (fsync(temp.fd) != 0)
        fail("cannot write out-file");
    if (!name_temp(at.folder, temp))
        fail("cannot replace out-file");
    if (!rename_temp(at.folder, at.base))
        fail("cannot replace out-file");
    if (existing >= 0 && !copy_set_id_bits(existing, temp.fd))
        replaced_but("cannot keep the set-user-ID and set-group-ID bits of out-file");
    if (close(temp.fd) != 0)
        replaced_but("cannot write out-file");
    if (existing >= 0 && close(existing) != 0)
        replaced_but("cannot write out-file");
    sync_folder(at.folder, name);
}

// Opens the found file as it was looked at: a link in /proc is the kernel's to follow, and no
// other link is followed. What was a regular file is opened without waiting, since another user
// may have swapped it for a FIFO meanwhile (reading and writing a regular file never wait), and
// the name must still lead to the file that was looked at. Returns the descriptor, its file
// described in st, or -1 with errno set when it cannot be opened.
int open_found(const found_path& found, int access, const std::string& name,
               std::string_view failure, struct stat& st)
{
    const bool regular = S_ISREG(found.entry.st_mode);
    const int fd = openat(found.folder, found.base.c_str(),
                          access | O_NOCTTY | O_CLOEXEC | (found.kernel_link ? 0 : O_NOFOLLOW) |
                              (regular ? O_NONBLOCK : 0));
    // A link refused by O_NOFOLLOW where no link was looked at: it was put in its place.
    if (fd < 0 && errno == ELOOP && !found.kernel_link)
        die(failure, name, replaced_reason);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0)
        die(failure, name, errno_text(errno));
    if (!found.kernel_link && !is_same_file(st, found.entry))
        die(failure, name, replaced_reason);
    // Its links are counted again: one being removed and made again may not have been counted.
    if (found.shared && has_other_links(st))
        die(failure, name, linked_reason(st));
    return fd;
}

// Opens an existing out-file. Opening it for writing asks whether the user may change it at all:
// its replacement is a new file, which its own permissions would not stop. A running program
// cannot be opened for writing, but may be replaced like any file: it is opened for reading, to
// copy what the replacement keeps. Returns the descriptor, its file described in st.
int open_existing(const found_path& at, const std::string& name, struct stat& st)
{
    constexpr std::string_view failure = "cannot open out-file";
    int fd = open_found(at, O_WRONLY, name, failure, st);
    if (fd < 0 && errno == ETXTBSY)
        fd = open_found(at, O_RDONLY, name, failure, st);
    if (fd < 0)
        die(failure, name, errno_text(errno));
    // What the link leads to may have changed since it was looked at.
    if (at.kernel_link && S_ISREG(st.st_mode))
        die(failure, name, proc_file_reason);
    return fd;
}

// Opens the found in-file for reading. Returns the descriptor, its file described in st.
int open_in_file(const found_path& found, const std::string& name, struct stat& st)
{
    constexpr std::string_view failure = "cannot open in-file";
    const int fd = open_found(found, O_RDONLY, name, failure, st);
    if (fd < 0)
        die(failure, name, errno_text(errno));
    // Some systems let a folder be read as bytes.
    if (S_ISDIR(st.st_mode))
        die(failure, name, errno_text(EISDIR));
    return fd;
}

// A closed standard stream gets /dev/null, opened the other way round: no file that the tool
// opens can then take its number (and have messages or prompts written into it), and reading or
// writing it still fails as on a closed stream.
void fill_closed_standard_streams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY) != fd)
            die("cannot stand in for a closed standard stream with", "/dev/null",
                errno_text(errno));
    }
}

// The descriptors open now, from the system's list of them; none where it has no list.
std::vector<int> open_descriptors()
{
    std::vector<int> open;
    DIR* list = opendir("/proc/self/fd");
    if (list == nullptr)
        return open;
    const int own = dirfd(list);
    while (const dirent* entry = readdir(list)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && fd != own)
            open.push_back(static_cast<int>(fd));
    }
    static_cast<void>(closedir(list));
    return open;
}

std::vector<int> remembered_descriptors;

} // namespace

std::vector<std::string> program_arguments(int argc, char** argv)
{
    return {argv + std::min(argc, 1), argv + argc};
}

// The user started the tool where they are, and named the out-file as they know it.
void tell_where_written(const std::string& /*out_file_name*/) {}

// Names are bytes here: an answer is shown as it is, escaped where it must be.
std::string answer_text(const std::string& answer)
{
    return answer;
}

// A double quote is a character like any other in a name here.
std::string name_of_answer(const std::string& answer, std::string_view /*what*/)
{
    return answer;
}

std::string_view path_separators()
{
    return "/";
}

void write_line(std::string_view line)
{
    write_console(stdout, std::string(line) + "\n");
}

void remember_open_files()
{
    remembered_descriptors = open_descriptors();
}

// A failure reported in the middle of a conversion may leave the file's folder, the file or the
// out-file open: they are closed, so that a long batch never runs out of descriptors.
void close_files_opened_since()
{
    for (const int fd : open_descriptors())
        if (std::find(remembered_descriptors.begin(), remembered_descriptors.end(), fd) ==
            remembered_descriptors.end())
            static_cast<void>(close(fd));
}

std::string stream_error_text(int error)
{
    return errno_text(error);
}

void prepare_process()
{
    fill_closed_standard_streams();
    // A closed standard output and a file-size limit are failures to report, not a silent end.
    static_cast<void>(signal(SIGPIPE, SIG_IGN));
    static_cast<void>(signal(SIGXFSZ, SIG_IGN));
}

file_start read_file_start(const std::string& name, unsigned char* buffer, std::size_t size)
{
    found_path found = find_path(name, in_file_use);
    struct stat st {};
    const int fd = open_in_file(found, name, st);
    leave_path(found);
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
    return {count, st.st_mode & 0777};
}

void write_out_file(const std::string& name, const unsigned char* data, std::size_t length,
                    unsigned permissions)
{
    found_path found = find_path(name, out_file_use);
    if (found.descriptor >= 0) {
        write_to_descriptor(found.descriptor, name, data, length);
        return;
    }
    const mode_t new_mode = 0666 & permissions;
    if (!found.exists) {
        replace_file(name, found, -1, data, length, new_mode);
    } else {
        struct stat st {};
        const int fd = open_existing(found, name, st);
        if (S_ISREG(st.st_mode)) {
            replace_file(name, found, fd, data, length, new_mode);
        } else {
            write_through(fd, name, data, length);
        }
    }
    leave_path(found);
}
