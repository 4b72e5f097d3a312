#include "path_walk_linux.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "path_rules.h"
#include "report.h"
#include "shown_name.h"

namespace {

constexpr int max_link_hops = 40;
constexpr std::string_view removed_folder_reason = "its folder no longer exists";

// Why a found file is refused when what its name leads to changed after it was looked at.
constexpr std::string_view replaced_reason =
    "it was replaced by another file while it was being opened";

// Why a link in /proc that leads to a regular file is refused as an out-file.
constexpr std::string_view proc_file_reason =
    "it leads through /proc to a file, which can only be replaced by its own path";

// The start of a process's status in /proc, which holds its user IDs within the first lines.
constexpr std::size_t status_room = 4096;

// Folders are opened to look names up in them, not to read them: a folder that the user may
// search but not list (such as a home folder of mode 0711) still works.
constexpr int lookup_only = O_PATH;

// The name being looked up, and where the walk has got to in it.
struct walk {
    const std::string& name;
    const path_use& use;
    unique_fd folder{};
    std::string shown{};
};

failure refusal(const walk& w, std::string_view what, std::string reason)
{
    return {std::string(what), w.name, std::move(reason)};
}

// Whether the entry, no folder, has other hard links than the one it was found by.
bool has_other_links(const struct stat& entry)
{
    return !S_ISDIR(entry.st_mode) && entry.st_nlink > 1;
}

// Whether the two describe the same file.
bool is_same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the opened folder has been removed: its entries are gone with it.
bool is_removed_folder(int folder)
{
    struct stat st {};
    return fstat(folder, &st) == 0 && st.st_nlink == 0;
}

// A folder that others may write to: a sticky one such as /tmp, writable by all or, as the
// kernel's protected_regular=2 sees it, by its group; and any folder writable by all, which is
// more open still, since there anyone may also remove or rename what others put there. A group's
// folder without the sticky bit is its team's own. A folder that cannot be looked at counts as
// shared.
bool is_shared_folder(int folder, struct stat& st)
{
    if (fstat(folder, &st) != 0)
        return true;
    const bool sticky = (st.st_mode & S_ISVTX) != 0;
    return (st.st_mode & S_IWOTH) != 0 || (sticky && (st.st_mode & S_IWGRP) != 0);
}

// Whether the component is an entry of a shared folder, the folder's own details in st. "." and
// ".." are no entries of their own.
bool is_shared_entry(const walk& w, const std::string& part, struct stat& st)
{
    return part != "." && part != ".." && is_shared_folder(w.folder.get(), st);
}

// In a shared folder anyone may put a link that leads anywhere, a folder of links, or a file that
// its owner can still read or swap: only what the folder's owner or the user running the tool put
// there is used as it is, whatever the system's own settings.
bool is_planted(const walk& w, const std::string& part, const struct stat& entry)
{
    struct stat st {};
    return is_shared_entry(w, part, st) && entry.st_uid != geteuid() && entry.st_uid != st.st_uid;
}

// What an entry is, as messages call it.
std::string_view kind_name(const struct stat& entry)
{
    if (S_ISLNK(entry.st_mode))
        return "link";
    if (S_ISDIR(entry.st_mode))
        return "folder";
    if (S_ISFIFO(entry.st_mode))
        return "FIFO";
    if (S_ISSOCK(entry.st_mode))
        return "socket";
    if (S_ISCHR(entry.st_mode) || S_ISBLK(entry.st_mode))
        return "device";
    return "file";
}

constexpr std::string_view replaced_what = "was replaced by another while it was being looked up";

std::string linked_what(const struct stat& entry)
{
    std::string what = "is a ";
    what += kind_name(entry);
    what += " with other hard links in a shared folder, which another user may have made";
    return what;
}

// A refusal of the name itself says "it ...". Anything met on the way (a folder, a link, or what a
// link of the user's own leads to) is named, so that the message says which one.
failure refuse_component(const walk& w, const std::string& part, bool itself, std::string_view what)
{
    std::string reason = itself ? "it" : "'" + shown_name(component_path(w.shown, part)) + "'";
    reason += ' ';
    reason += what;
    return refusal(w, w.use.failure, reason);
}

constexpr std::string_view planted_end = " that another user put in a shared folder";

failure refuse_planted(const walk& w, const std::string& part, const struct stat& entry,
                       bool itself)
{
    std::string what = "is a ";
    what += kind_name(entry);
    what += planted_end;
    return refuse_component(w, part, itself, what);
}

// An entry with other hard links, in a shared folder: anyone may have linked a file there that is
// not theirs (one of the user's that all may write, or one that only the user may read), and its
// replacement would keep that file's mode, or its reading would hand them its content; or a link
// of the folder owner's that leads, from there, where they never meant it to.
outcome<void> refuse_linked_in_shared_folder(const walk& w, const std::string& part,
                                             const struct stat& entry, bool itself)
{
    struct stat st {};
    if (!has_other_links(entry) || !is_shared_entry(w, part, st))
        return {};
    return refuse_component(w, part, itself, linked_what(entry));
}

// What was looked at must be what is opened: another user who may rename entries in the folder
// could have put something else under the name in between, which no check has seen.
outcome<void> check_same_entry(const walk& w, const std::string& part, int opened,
                               const struct stat& looked, bool itself)
{
    struct stat st {};
    if (fstat(opened, &st) != 0)
        return refusal(w, w.use.failure, errno_text(errno));
    if (!is_same_file(st, looked))
        return refuse_component(w, part, itself, replaced_what);
    // Its links are counted again: one being removed and made again may not have been counted.
    return refuse_linked_in_shared_folder(w, part, st, itself);
}

// Links in /proc (a process's root, cwd, exe, fd/N) lead where only the kernel knows: into
// another mount namespace, or to a file with no path. The kernel follows them.
bool is_in_proc(int folder)
{
    struct statfs st {};
    return fstatfs(folder, &st) == 0 && st.f_type == PROC_SUPER_MAGIC;
}

// Whether the folder is the tool's own descriptor folder, by whatever name it was reached
// (/dev/fd, /proc/self/fd/., /proc/<pid>/task/<tid>/fd, ...): the same device and inode.
bool is_own_descriptor_folder(int folder)
{
    struct stat st {};
    if (fstat(folder, &st) != 0)
        return false;
    for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        struct stat own_st {};
        if (stat(own, &own_st) == 0 && own_st.st_dev == st.st_dev && own_st.st_ino == st.st_ino)
            return true;
    }
    return false;
}

// The tool's own descriptor that the last component names: written through as it is, never
// looked up, since what it leads to may have no name (a pipe, a socket, a deleted file) or one
// that must not be replaced (a log opened to append).
std::optional<int> own_descriptor(const walk& w, const std::string& part)
{
    if (!w.use.writing || !is_in_proc(w.folder.get()) || !is_own_descriptor_folder(w.folder.get()))
        return std::nullopt;
    return descriptor_number(part);
}

outcome<void> start_at(walk& w, bool from_root)
{
    w.folder = unique_fd(open(from_root ? "/" : ".", lookup_only | O_DIRECTORY | O_CLOEXEC));
    if (!w.folder.is_open())
        return refusal(w, w.use.folder_failure, errno_text(errno));
    w.shown.clear();
    if (from_root)
        w.shown += '/';
    return {};
}

// Opens the folder part from the one the walk is in, and goes on from there: the folder that was
// looked at, or where a link in /proc leads, which only the kernel follows.
outcome<void> enter_folder(walk& w, const std::string& part, const struct stat* looked)
{
    const bool kernel_link = looked == nullptr;
    unique_fd next(openat(w.folder.get(), part.c_str(),
                          lookup_only | O_DIRECTORY | O_CLOEXEC | (kernel_link ? 0 : O_NOFOLLOW)));
    if (!next.is_open() && !kernel_link && (errno == ELOOP || errno == ENOTDIR))
        return refuse_component(w, part, false, replaced_what);
    if (!next.is_open())
        return refusal(w, w.use.folder_failure, errno_text(errno));
    if (!kernel_link)
        if (outcome<void> same = check_same_entry(w, part, next.get(), *looked, false); !same)
            return same;
    w.folder = std::move(next);
    w.shown = component_path(w.shown, part);
    return {};
}

// The target of the link that was looked at, read from the link itself once opened.
outcome<std::string> read_link(const walk& w, const std::string& part, const struct stat& looked,
                               bool itself)
{
    const unique_fd link(openat(w.folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!link.is_open())
        return refusal(w, w.use.failure, errno_text(errno));
    if (outcome<void> same = check_same_entry(w, part, link.get(), looked, itself); !same)
        return same.fault();
    std::array<char, PATH_MAX> target{};
    const ssize_t n = readlinkat(link.get(), "", target.data(), target.size());
    if (n < 0)
        return refusal(w, w.use.failure, errno_text(errno));
    if (static_cast<std::size_t>(n) == target.size())
        return refusal(w, w.use.failure, errno_text(ENAMETOOLONG));
    return std::string(target.data(), static_cast<std::size_t>(n));
}

// Follows a link met on the way: its target takes its place in the path still to be walked.
outcome<void> follow_link(walk& w, const std::string& part, const struct stat& looked, bool itself,
                          std::vector<std::string>& pending)
{
    const outcome<std::string> target = read_link(w, part, looked, itself);
    if (!target)
        return target.fault();
    if (target.value().starts_with('/'))
        if (outcome<void> started = start_at(w, true); !started)
            return started;
    push_components(pending, target.value());
    return {};
}

// Whether every user ID of the process is the user's, as its status says.
bool is_users_process_status(int status)
{
    std::array<char, status_room> text{};
    const ssize_t n = read(status, text.data(), text.size());
    return n > 0 && status_has_only_user({text.data(), static_cast<std::size_t>(n)}, geteuid());
}

// A link of another user's process (its root, cwd, exe, or one in fd/, map_files/ or ns/) leads
// to what that user chose: a device or a file that they may only name, never write, or their own
// mount namespace. The process's status, beside the link or in the folder above, tells whose it
// is; its owner as /proc shows it would not do, since a process that is not dumpable shows root
// whoever runs it. Links at the top of /proc (self, thread-self, mounts) have no status near them
// and lead to the tool's own process. A status that cannot be read counts as another user's.
bool is_other_users_process_link(const walk& w)
{
    unique_fd status(openat(w.folder.get(), "status", O_RDONLY | O_CLOEXEC));
    if (!status.is_open() && errno == ENOENT)
        status = unique_fd(openat(w.folder.get(), "../status", O_RDONLY | O_CLOEXEC));
    if (!status.is_open())
        return errno != ENOENT;
    return !is_users_process_status(status.get());
}

std::string other_users_process_reason(const std::string& part)
{
    return descriptor_number(part) ? "a descriptor of another user's process"
                                   : "a link of another user's process";
}

// The last component, a link in /proc. An out-file that it leads to may be written through, as a
// device or a pipe is; a regular file could only be replaced in its folder, which such a link
// does not give.
outcome<found_path> kernel_link_found(walk& w, const std::string& part)
{
    if (is_other_users_process_link(w))
        return refusal(w, w.use.failure, "it is " + other_users_process_reason(part));
    if (w.use.writing) {
        const unique_fd fd(openat(w.folder.get(), part.c_str(), lookup_only | O_CLOEXEC));
        struct stat st {};
        if (!fd.is_open() || fstat(fd.get(), &st) != 0)
            return refusal(w, w.use.failure, errno_text(errno));
        if (S_ISREG(st.st_mode))
            return refusal(w, w.use.failure, std::string(proc_file_reason));
    }
    return found_path{.folder = std::move(w.folder),
                      .folder_shown = w.shown,
                      .base = part,
                      .exists = true,
                      .kernel_link = true};
}

// A link in /proc on the way, entered as the kernel follows it.
outcome<void> enter_kernel_link(walk& w, const std::string& part)
{
    if (is_other_users_process_link(w)) {
        std::string reason = "'";
        reason += shown_name(component_path(w.shown, part));
        reason += "' is ";
        reason += other_users_process_reason(part);
        return refusal(w, w.use.failure, reason);
    }
    return enter_folder(w, part, nullptr);
}

// The last component, found existing: another user's entry in a shared folder is refused,
// unless it is a regular in-file, and so is anything there with other hard links.
outcome<found_path> existing_found(walk& w, const std::string& part, const struct stat& st,
                                   bool itself)
{
    if (is_planted(w, part, st) && (w.use.writing || !S_ISREG(st.st_mode)))
        return refuse_planted(w, part, st, itself);
    if (outcome<void> linked = refuse_linked_in_shared_folder(w, part, st, itself); !linked)
        return linked.fault();
    struct stat folder {};
    const bool shared = is_shared_entry(w, part, folder);
    return found_path{.folder = std::move(w.folder),
                      .folder_shown = w.shown,
                      .base = part,
                      .exists = true,
                      .shared = shared,
                      .entry = st};
}

// A component that cannot be looked at: the last one of an out-file is created; anything else
// fails, saying so plainly when the folder itself was removed.
outcome<found_path> missing_found(walk& w, const std::string& part, bool last, int error)
{
    if (error == ENOENT && is_removed_folder(w.folder.get()))
        return refusal(w, w.use.folder_failure, std::string(removed_folder_reason));
    if (error == ENOENT && last && w.use.writing)
        return found_path{.folder = std::move(w.folder), .folder_shown = w.shown, .base = part};
    return refusal(w, last ? w.use.failure : w.use.folder_failure, errno_text(error));
}

// The working folder's path, as the system knows it: no links, no "." or "..". The C library
// sizes it, since a deep folder's path may be longer than PATH_MAX.
outcome<std::string> working_folder_path(const walk& w)
{
    const std::unique_ptr<char, decltype(&free)> path(getcwd(nullptr, 0), &free);
    if (path != nullptr && path.get()[0] == '/')
        return std::string(path.get());
    const int error = path != nullptr ? ENOENT : errno;
    struct stat st {};
    if (error == ENOENT && stat(".", &st) == 0 && st.st_nlink == 0)
        return refusal(w, w.use.folder_failure, std::string(removed_folder_reason));
    return refusal(w, w.use.folder_failure, "cannot find the working folder: " + errno_text(error));
}

failure refuse_working_folder(const walk& w, const std::string& shown, std::string_view reason)
{
    return refusal(w, w.use.folder_failure,
                   "the working folder '" + shown_name(shown) + "' " + std::string(reason));
}

// Walks to the working folder from / by the same rules as any other name, so that a relative name
// trusts no more than an absolute one: a folder that another user put in a shared folder, on the
// way to it or the working folder itself, is refused. The folder found must be the working folder
// itself; one moved away meanwhile is not looked for. Messages show the path from /, and what is
// found under the working folder is shown from it, as typed.
outcome<void> enter_working_folder(walk& w)
{
    const outcome<std::string> path = working_folder_path(w);
    if (!path)
        return path.fault();
    if (outcome<void> started = start_at(w, true); !started)
        return started;
    std::vector<std::string> parts;
    push_components(parts, path.value());
    for (; !parts.empty(); parts.pop_back()) {
        const std::string& part = parts.back();
        if (part == ".")
            continue;
        struct stat st {};
        if (fstatat(w.folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return refuse_working_folder(w, path.value(),
                                         "cannot be looked up: " + errno_text(errno));
        if (is_planted(w, part, st))
            return refuse_planted(w, part, st, false);
        unique_fd next(openat(w.folder.get(), part.c_str(),
                              lookup_only | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.is_open())
            return refuse_working_folder(w, path.value(),
                                         "cannot be looked up: " + errno_text(errno));
        if (outcome<void> same = check_same_entry(w, part, next.get(), st, false); !same)
            return same;
        w.folder = std::move(next);
        w.shown = component_path(w.shown, part);
    }
    struct stat found {};
    struct stat current {};
    if (fstat(w.folder.get(), &found) != 0 || stat(".", &current) != 0 ||
        found.st_dev != current.st_dev || found.st_ino != current.st_ino)
        return refuse_working_folder(w, path.value(), "is no longer at that path");
    w.shown.clear();
    return {};
}

// An absolute name starts at /, a relative one at the working folder.
outcome<void> start_walk(walk& w)
{
    return w.name.starts_with('/') ? start_at(w, true) : enter_working_folder(w);
}

// Where a component stands in the name: the last one, and the name as typed (no link followed).
struct component_place {
    bool last;
    bool itself;
};

// A component walked: the found path when the walk ends there, nothing when it goes on.
using step_taken = std::optional<found_path>;

// A component that is no link: the last one is found; a folder on the way is entered.
outcome<step_taken> take_entry(walk& w, const std::string& part, const struct stat& st,
                               component_place at)
{
    if (at.last) {
        outcome<found_path> found = existing_found(w, part, st, at.itself);
        if (!found)
            return found.fault();
        return step_taken(std::move(found.value()));
    }
    if (is_planted(w, part, st))
        return refuse_planted(w, part, st, false);
    if (outcome<void> entered = enter_folder(w, part, &st); !entered)
        return entered.fault();
    return step_taken();
}

// A link: followed here, or, in /proc, left to the kernel to follow.
outcome<step_taken> take_link(walk& w, const std::string& part, const struct stat& st,
                              component_place at, std::vector<std::string>& pending)
{
    if (is_planted(w, part, st))
        return refuse_planted(w, part, st, at.itself);
    if (outcome<void> linked = refuse_linked_in_shared_folder(w, part, st, at.itself); !linked)
        return linked.fault();
    outcome<void> went_on;
    if (!is_in_proc(w.folder.get())) {
        went_on = follow_link(w, part, st, at.itself, pending);
    } else if (at.last) {
        outcome<found_path> found = kernel_link_found(w, part);
        if (!found)
            return found.fault();
        return step_taken(std::move(found.value()));
    } else {
        went_on = enter_kernel_link(w, part);
    }
    if (!went_on)
        return went_on.fault();
    return step_taken();
}

// Opens the found entry as it was looked at: a link in /proc is the kernel's to follow, and no
// other link is followed. What was a regular file is opened without waiting, since another user
// may have swapped it for a FIFO meanwhile (reading and writing a regular file never wait).
// Returns the descriptor, or -1 with errno set.
int open_entry(const found_path& found, int access)
{
    const bool regular = S_ISREG(found.entry.st_mode);
    return openat(found.folder.get(), found.base.c_str(),
                  access | O_NOCTTY | O_CLOEXEC | (found.kernel_link ? 0 : O_NOFOLLOW) |
                      (regular ? O_NONBLOCK : 0));
}

// Takes the descriptor that open_entry gave (or -1 with errno set): the name must still lead to
// the file that was looked at.
outcome<opened_file> take_opened(const found_path& found, int fd, const std::string& name,
                                 std::string_view what)
{
    opened_file opened{unique_fd(fd), {}};
    // A link refused by O_NOFOLLOW where no link was looked at: it was put in its place.
    if (!opened.fd.is_open() && errno == ELOOP && !found.kernel_link)
        return failure{std::string(what), name, std::string(replaced_reason)};
    if (!opened.fd.is_open() || fstat(opened.fd.get(), &opened.st) != 0)
        return failure{std::string(what), name, errno_text(errno)};
    if (!found.kernel_link && !is_same_file(opened.st, found.entry))
        return failure{std::string(what), name, std::string(replaced_reason)};
    // Its links are counted again: one being removed and made again may not have been counted.
    if (found.shared && has_other_links(opened.st))
        return failure{std::string(what), name, "it " + linked_what(opened.st)};
    return opened;
}

} // namespace

outcome<found_path> find_path(const std::string& name, const path_use& use)
{
    walk w{.name = name, .use = use};
    if (outcome<void> started = start_walk(w); !started)
        return started.fault();
    std::vector<std::string> pending;
    push_components(pending, name);
    int hops = 0;
    for (;;) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        const bool last = pending.empty();
        if (part == "." && !last)
            continue;
        if (const std::optional<int> fd = last ? own_descriptor(w, part) : std::nullopt)
            return found_path{.descriptor = *fd};
        struct stat st {};
        if (fstatat(w.folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return missing_found(w, part, last, errno);
        // The name as typed, no link followed on the way: a refusal says "it is".
        const bool itself = last && hops == 0;
        const bool link = S_ISLNK(st.st_mode);
        if (link && ++hops > max_link_hops)
            return failure{std::string(use.failure), name, errno_text(ELOOP)};
        outcome<step_taken> step = link ? take_link(w, part, st, {last, itself}, pending)
                                        : take_entry(w, part, st, {last, itself});
        if (!step)
            return step.fault();
        if (step.value())
            return std::move(*step.value());
    }
}

outcome<opened_file> open_in_file(const found_path& found, const std::string& name)
{
    constexpr std::string_view what = "cannot open in-file";
    outcome<opened_file> opened = take_opened(found, open_entry(found, O_RDONLY), name, what);
    // Some systems let a folder be read as bytes.
    if (opened && S_ISDIR(opened.value().st.st_mode))
        return failure{std::string(what), name, errno_text(EISDIR)};
    return opened;
}

outcome<opened_file> open_existing(const found_path& found, const std::string& name)
{
    constexpr std::string_view what = "cannot open out-file";
    int fd = open_entry(found, O_WRONLY);
    if (fd < 0 && errno == ETXTBSY)
        fd = open_entry(found, O_RDONLY);
    outcome<opened_file> opened = take_opened(found, fd, name, what);
    // What the link leads to may have changed since it was looked at.
    if (opened && found.kernel_link && S_ISREG(opened.value().st.st_mode))
        return failure{std::string(what), name, std::string(proc_file_reason)};
    return opened;
}
