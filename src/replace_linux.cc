#include "replace_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string_view>

#include "file_metadata.h"
#include "path_rules.h"
#include "platform.h"
#include "report.h"
#include "shown_name.h"
#include "temp_name.h"

namespace {

constexpr std::array<int, 3> cleanup_signals = {SIGINT, SIGTERM, SIGHUP};

// The temporary file while it has a name, for the signal handler to remove: the one record kept at
// file scope, plain static storage, since a handler may touch nothing else.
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
    unique_fd fd{};
    bool named = false;
};

// Gives the temporary file a fresh name in the folder, with link(name) when it is new
// (unnamed), or by creating it under that name. Returns false with errno set.
template <typename Name> bool take_temp_name(int folder, Name name)
{
    bool named = false;
    int error = EEXIST;
    offer_temp_names([&](const std::string& picked) {
        const sigset_t old = block_cleanup_signals();
        temp_name.at(picked.copy(temp_name.data(), temp_name.size() - 1)) = '\0';
        named = name(temp_name.data());
        error = errno;
        if (named) {
            temp_folder = folder;
            temp_exists = 1;
        }
        restore_signals(old);
        return !named && error == EEXIST;
    });
    errno = error;
    return named;
}

// The name through which an unnamed file open as fd can be given a name.
std::string proc_entry(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Opens the temporary file without a name where the file system can: then no signal, not even
// SIGKILL, leaves anything behind while the content is written, and the file is named only once
// its content is safely on disk. Elsewhere it is created under its name at once. Returns the file
// not open, errno set, when it cannot.
temp_file create_temp(int folder, mode_t mode)
{
    install_cleanup_handlers();
    temp_file temp{unique_fd(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode))};
    if (temp.fd.is_open()) {
        // It is named later through its /proc entry; without one it could not be.
        struct stat st {};
        if (fstatat(AT_FDCWD, proc_entry(temp.fd.get()).c_str(), &st, 0) == 0)
            return temp;
        temp.fd = unique_fd();
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return {};
    }
    const auto create = [&](const char* name) {
        temp.fd = unique_fd(
            openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode));
        return temp.fd.is_open();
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
    const std::string entry = proc_entry(temp.fd.get());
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

failure out_file_failure(std::string_view what, const std::string& name, int error)
{
    return {std::string(what), name, errno_text(error)};
}

// Writes the content to a file that cannot be replaced: a device, a pipe, a terminal.
outcome<void> write_through(unique_fd fd, const std::string& name, const unsigned char* data,
                            std::size_t length)
{
    if (!write_all(fd.get(), data, length))
        return out_file_failure("cannot write out-file", name, errno);
    if (const int error = fd.close(); error != 0)
        return out_file_failure("cannot write out-file", name, error);
    return {};
}

// Writes the content through one of the tool's own descriptors, as it was opened: a log opened
// to append is appended to. The descriptor is the caller's, and stays open.
outcome<void> write_to_descriptor(int fd, const std::string& name, const unsigned char* data,
                                  std::size_t length)
{
    if (!write_all(fd, data, length))
        return out_file_failure("cannot write out-file", name, errno);
    return {};
}

constexpr std::string_view already_replaced = " (the out-file was already replaced)";

// Syncs the folder, so that the rename itself survives a power cut. A folder that the user may
// search but not read cannot be opened to sync it, and a file system that cannot sync a folder
// says EINVAL: there is nothing more to do then.
outcome<void> sync_folder(int folder, const std::string& name)
{
    constexpr std::string_view what = "cannot sync the folder of out-file";
    unique_fd fd(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.is_open() && errno == EACCES)
        return {};
    if (!fd.is_open() || (fsync(fd.get()) != 0 && errno != EINVAL))
        return failure{std::string(what), name, errno_text(errno) + std::string(already_replaced)};
    if (const int error = fd.close(); error != 0)
        return failure{std::string(what), name, errno_text(error) + std::string(already_replaced)};
    return {};
}

// Writes the content into a temporary file beside the out-file and renames it over the
// out-file, so that an existing out-file, which may be the in-file, is never left half-written.
// A replaced file's owner, mode, access control list and attributes are on the temporary file
// before any byte of the content; in a shared folder its mode is narrowed to what a new file
// gets. Its set-ID bits come back only once the new content is in place under its name, so that
// no other name ever holds them with it. A new file is created as a copy is, with new_mode less
// the umask or as the folder's default access control list says.
outcome<void> replace_file(const std::string& name, const found_path& at, unique_fd existing,
                           const unsigned char* data, std::size_t length, mode_t new_mode)
{
    const int folder = at.folder.get();
    // In a shared folder the temporary file is made as a new out-file would be, to learn its mode.
    temp_file temp = create_temp(folder, existing.is_open() && !at.shared ? 0600 : new_mode);
    if (!temp.fd.is_open())
        return out_file_failure("cannot create out-file", name, errno);

    // Clears the temporary file away; the failure that led here (its errno) is the one to report,
    // and a temporary file that could not be removed is named.
    const auto fail = [&](std::string_view what, int error) -> failure {
        temp.fd = unique_fd();
        std::string reason = errno_text(error);
        const int left = temp.named ? remove_temp() : 0;
        if (left != 0) {
            reason += " (the temporary file '" +
                      shown_name(component_path(at.folder_shown, temp_name.data())) +
                      "' is left: " + errno_text(left) + ")";
        }
        return {std::string(what), name, reason};
    };
    const auto replaced_but = [&](std::string_view what, int error) -> failure {
        return {std::string(what), name, errno_text(error) + std::string(already_replaced)};
    };

    const kept_permissions kept = at.shared ? kept_permissions::narrowed : kept_permissions::all;
    if (existing.is_open() && !copy_file_metadata(existing.get(), temp.fd.get(), kept))
        return fail("cannot keep the owner, mode and attributes of out-file", errno);
    if (!write_all(temp.fd.get(), data, length) || fsync(temp.fd.get()) != 0)
        return fail("cannot write out-file", errno);
    if (!name_temp(folder, temp) || !rename_temp(folder, at.base))
        return fail("cannot replace out-file", errno);
    if (existing.is_open() && !copy_set_id_bits(existing.get(), temp.fd.get()))
        return replaced_but("cannot keep the set-user-ID and set-group-ID bits of out-file", errno);
    if (const int error = temp.fd.close(); error != 0)
        return replaced_but("cannot write out-file", error);
    if (const int error = existing.close(); error != 0)
        return replaced_but("cannot write out-file", error);
    return sync_folder(folder, name);
}

} // namespace

outcome<void> write_found_out_file(const std::string& name, const found_path& found,
                                   const unsigned char* data, std::size_t length,
                                   unsigned permissions)
{
    if (found.descriptor >= 0)
        return write_to_descriptor(found.descriptor, name, data, length);
    const mode_t new_mode = 0666 & permissions;
    if (!found.exists)
        return replace_file(name, found, unique_fd(), data, length, new_mode);
    outcome<opened_file> existing = open_existing(found, name);
    if (!existing)
        return existing.fault();
    if (S_ISREG(existing.value().st.st_mode))
        return replace_file(name, found, std::move(existing.value().fd), data, length, new_mode);
    return write_through(std::move(existing.value().fd), name, data, length);
}
