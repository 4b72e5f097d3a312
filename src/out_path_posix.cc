#include "out_path_posix.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "report.h"
#include "shown_name.h"

namespace {

constexpr int max_link_hops = 40;
constexpr std::string_view removed_folder_reason = "its folder no longer exists";

// Folders are opened to look names up in them, not to read them: where the system can, a folder
// that the user may search but not list (such as a home folder of mode 0711) still works.
#ifdef O_PATH
constexpr int lookup_only = O_PATH;
#else
constexpr int lookup_only = O_RDONLY;
#endif

// The name being looked up, and where the walk has got to in it.
struct walk {
    const std::string& name;
    const path_use& use;
    int folder = -1;
    std::string shown{};
};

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
    return part != "." && part != ".." && is_shared_folder(w.folder, st);
}

// In a shared folder anyone may put a link that leads anywhere, a folder of links, or a file that
// its owner can still read or swap: only what the folder's owner or the user running the tool put
// there is used as it is, whatever the system's own settings.
bool is_planted(const walk& w, const std::string& part, const struct stat& entry)
{
    struct stat st {};
    return is_shared_entry(w, part, st) && entry.st_uid != geteuid() && entry.st_uid != st.st_uid;
}

// The component as a path, for messages: from the working folder, or from / once the walk has
// started there.
std::string component_path(const std::string& folder, const std::string& part)
{
    return folder.empty() || folder.ends_with('/') ? folder + part : folder + "/" + part;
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
[[noreturn]] void refuse_component(const walk& w, const std::string& part, bool itself,
                                   std::string_view what)
{
    std::string reason = itself ? "it" : "'" + shown_name(component_path(w.shown, part)) + "'";
    reason += ' ';
    reason += what;
    die(w.use.failure, w.name, reason);
}

constexpr std::string_view planted_end = " that another user put in a shared folder";

[[noreturn]] void refuse_planted(const walk& w, const std::string& part, const struct stat& entry,
                                 bool itself)
{
    std::string what = "is a ";
    what += kind_name(entry);
    what += planted_end;
    refuse_component(w, part, itself, what);
}

// An entry with other hard links, in a shared folder: anyone may have linked a file there that is
// not theirs (one of the user's that all may write, or one that only the user may read), and its
// replacement would keep that file's mode, or its reading would hand them its content; or a link
// of the folder owner's that leads, from there, where they never meant it to.
void refuse_linked_in_shared_folder(const walk& w, const std::string& part,
                                    const struct stat& entry, bool itself)
{
    struct stat st {};
    if (!has_other_links(entry) || !is_shared_entry(w, part, st))
        return;
    refuse_component(w, part, itself, linked_what(entry));
}

// What was looked at must be what is opened: another user who may rename entries in the folder
// could have put something else under the name in between, which no check has seen.
void check_same_entry(const walk& w, const std::string& part, int opened, const struct stat& looked,
                      bool itself)
{
    struct stat st {};
    if (fstat(opened, &st) != 0)
        die(w.use.failure, w.name, errno_text(errno));
    if (!is_same_file(st, looked))
        refuse_component(w, part, itself, replaced_what);
    // Its links are counted again: one being removed and made again may not have been counted.
    refuse_linked_in_shared_folder(w, part, st, itself);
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

// A descriptor number as the system spells them: digits, no sign, no leading zero.
std::optional<int> descriptor_number(const std::string& part)
{
    if (part.empty() || part.size() > 9 || (part[0] == '0' && part.size() > 1) ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(part);
}

// The tool's own descriptor that the last component names: written through as it is, never
// looked up, since what it leads to may have no name (a pipe, a socket, a deleted file) or one
// that must not be replaced (a log opened to append).
std::optional<int> own_descriptor(const walk& w, const std::string& part)
{
    if (!w.use.writing || !is_in_proc(w.folder) || !is_own_descriptor_folder(w.folder))
        return std::nullopt;
    return descriptor_number(part);
}

// The components of a path, the last at the front, so that the next one is taken from the back.
// A path that ends in '/' names the folder itself, as ".".
void push_components(std::vector<std::string>& pending, std::string_view path)
{
    if (path.empty() || path.ends_with('/'))
        pending.emplace_back(".");
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        if (end > start)
            pending.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        end = slash;
    }
}

void start_at(walk& w, bool from_root)
{
    if (w.folder >= 0)
        static_cast<void>(close(w.folder));
    w.folder = open(from_root ? "/" : ".", lookup_only | O_DIRECTORY | O_CLOEXEC);
    if (w.folder < 0)
        die(w.use.folder_failure, w.name, errno_text(errno));
    w.shown.clear();
    if (from_root)
        w.shown += '/';
}

// Opens the folder part from the one the walk is in, and goes on from there: the folder that was
// looked at, or where a link in /proc leads, which only the kernel follows.
void enter_folder(walk& w, const std::string& part, const struct stat* looked)
{
    const bool kernel_link = looked == nullptr;
    const int next = openat(w.folder, part.c_str(),
                            lookup_only | O_DIRECTORY | O_CLOEXEC | (kernel_link ? 0 : O_NOFOLLOW));
    if (next < 0 && !kernel_link && (errno == ELOOP || errno == ENOTDIR))
        refuse_component(w, part, false, replaced_what);
    if (next < 0)
        die(w.use.folder_failure, w.name, errno_text(errno));
    if (!kernel_link)
        check_same_entry(w, part, next, *looked, false);
    static_cast<void>(close(w.folder));
    w.folder = next;
    w.shown = component_path(w.shown, part);
}

// The target of the link that was looked at, read from the link itself once opened.
std::string read_link(const walk& w, const std::string& part, const struct stat& looked,
                      bool itself)
{
    const int link = openat(w.folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0)
        die(w.use.failure, w.name, errno_text(errno));
    check_same_entry(w, part, link, looked, itself);
    std::array<char, PATH_MAX> target{};
    const ssize_t n = readlinkat(link, "", target.data(), target.size());
    const int error = n < 0 ? errno : ENAMETOOLONG;
    static_cast<void>(close(link));
    if (n < 0 || static_cast<std::size_t>(n) == target.size())
        die(w.use.failure, w.name, errno_text(error));
    return {target.data(), static_cast<std::size_t>(n)};
}

// Follows a link met on the way: its target takes its place in the path still to be walked.
void follow_link(walk& w, const std::string& part, const struct stat& looked, bool itself,
                 std::vector<std::string>& pending)
{
    const std::string target = read_link(w, part, looked, itself);
    if (target.starts_with('/'))
        start_at(w, true);
    push_components(pending, target);
}

// The start of a process's status in /proc, which holds its user IDs within the first lines.
constexpr std::size_t status_room = 4096;
constexpr std::size_t user_ids = 4; // real, effective, saved and file system
constexpr std::string_view user_ids_line = "\nUid:";

// Whether every user ID of the process is the user's, as its status says.
bool is_users_process_status(int status)
{
    std::array<char, status_room> text{};
    const ssize_t n = read(status, text.data(), text.size());
    if (n <= 0)
        return false;
    const std::string_view seen(text.data(), static_cast<std::size_t>(n));
    const std::size_t line = seen.find(user_ids_line);
    if (line == std::string_view::npos)
        return false;
    const char* at = seen.data() + line + user_ids_line.size();
    const char* end = seen.data() + seen.size();
    for (std::size_t i = 0; i < user_ids; ++i) {
        while (at < end && (*at == '\t' || *at == ' '))
            ++at;
        uid_t id = 0;
        const auto [next, error] = std::from_chars(at, end, id);
        if (error != std::errc{} || id != geteuid())
            return false;
        at = next;
    }
    return true;
}

// A link of another user's process (its root, cwd, exe, or one in fd/, map_files/ or ns/) leads
// to what that user chose: a device or a file that they may only name, never write, or their own
// mount namespace. The process's status, beside the link or in the folder above, tells whose it
// is; its owner as /proc shows it would not do, since a process that is not dumpable shows root
// whoever runs it. Links at the top of /proc (self, thread-self, mounts) have no status near them
// and lead to the tool's own process. A status that cannot be read counts as another user's.
bool is_other_users_process_link(const walk& w)
{
    int status = openat(w.folder, "status", O_RDONLY | O_CLOEXEC);
    if (status < 0 && errno == ENOENT)
        status = openat(w.folder, "../status", O_RDONLY | O_CLOEXEC);
    if (status < 0)
        return errno != ENOENT;
    const bool own = is_users_process_status(status);
    static_cast<void>(close(status));
    return !own;
}

std::string other_users_process_reason(const std::string& part)
{
    return descriptor_number(part) ? "a descriptor of another user's process"
                                   : "a link of another user's process";
}

// The last component, a link in /proc. An out-file that it leads to may be written through, as a
// device or a pipe is; a regular file could only be replaced in its folder, which such a link
// does not give.
found_path kernel_link_found(const walk& w, const std::string& part)
{
    if (is_other_users_process_link(w))
        die(w.use.failure, w.name, "it is " + other_users_process_reason(part));
    if (w.use.writing) {
        const int fd = openat(w.folder, part.c_str(), lookup_only | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0)
            die(w.use.failure, w.name, errno_text(errno));
        static_cast<void>(close(fd));
        if (S_ISREG(st.st_mode))
            die(w.use.failure, w.name, std::string(proc_file_reason));
    }
    return {.folder = w.folder,
            .folder_shown = w.shown,
            .base = part,
            .exists = true,
            .kernel_link = true};
}

// A link in /proc on the way, entered as the kernel follows it.
void enter_kernel_link(walk& w, const std::string& part)
{
    if (is_other_users_process_link(w)) {
        std::string reason = "'";
        reason += shown_name(component_path(w.shown, part));
        reason += "' is ";
        reason += other_users_process_reason(part);
        die(w.use.failure, w.name, reason);
    }
    enter_folder(w, part, nullptr);
}

// The last component, found existing: another user's entry in a shared folder is refused,
// unless it is a regular in-file, and so is anything there with other hard links.
found_path existing_found(const walk& w, const std::string& part, const struct stat& st,
                          bool itself)
{
    if (is_planted(w, part, st) && (w.use.writing || !S_ISREG(st.st_mode)))
        refuse_planted(w, part, st, itself);
    refuse_linked_in_shared_folder(w, part, st, itself);
    struct stat folder {};
    return {.folder = w.folder,
            .folder_shown = w.shown,
            .base = part,
            .exists = true,
            .shared = is_shared_entry(w, part, folder),
            .entry = st};
}

// A component that cannot be looked at: the last one of an out-file is created; anything else
// fails, saying so plainly when the folder itself was removed.
found_path missing_found(const walk& w, const std::string& part, bool last, int error)
{
    if (error == ENOENT && is_removed_folder(w.folder))
        die(w.use.folder_failure, w.name, removed_folder_reason);
    if (error == ENOENT && last && w.use.writing)
        return {.folder = w.folder, .folder_shown = w.shown, .base = part};
    die(last ? w.use.failure : w.use.folder_failure, w.name, errno_text(error));
}

// The working folder's path, as the system knows it: no links, no "." or "..". The C library
// sizes it, since a deep folder's path may be longer than PATH_MAX.
std::string working_folder_path(const walk& w)
{
    const std::unique_ptr<char, decltype(&free)> path(getcwd(nullptr, 0), &free);
    if (path != nullptr && path.get()[0] == '/')
        return path.get();
    const int error = path != nullptr ? ENOENT : errno;
    struct stat st {};
    if (error == ENOENT && stat(".", &st) == 0 && st.st_nlink == 0)
        die(w.use.folder_failure, w.name, removed_folder_reason);
    die(w.use.folder_failure, w.name, "cannot find the working folder: " + errno_text(error));
}

[[noreturn]] void refuse_working_folder(const walk& w, const std::string& shown,
                                        std::string_view reason)
{
    die(w.use.folder_failure, w.name,
        "the working folder '" + shown_name(shown) + "' " + std::string(reason));
}

// Walks to the working folder from / by the same rules as any other name, so that a relative name
// trusts no more than an absolute one: a folder that another user put in a shared folder, on the
// way to it or the working folder itself, is refused. The folder found must be the working folder
// itself; one moved away meanwhile is not looked for. Messages show the path from /, and what is
// found under the working folder is shown from it, as typed.
void enter_working_folder(walk& w)
{
    const std::string path = working_folder_path(w);
    start_at(w, true);
    std::vector<std::string> parts;
    push_components(parts, path);
    for (; !parts.empty(); parts.pop_back()) {
        const std::string& part = parts.back();
        if (part == ".")
            continue;
        struct stat st {};
        if (fstatat(w.folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            refuse_working_folder(w, path, "cannot be looked up: " + errno_text(errno));
        if (is_planted(w, part, st))
            refuse_planted(w, part, st, false);
        const int next =
            openat(w.folder, part.c_str(), lookup_only | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            refuse_working_folder(w, path, "cannot be looked up: " + errno_text(errno));
        check_same_entry(w, part, next, st, false);
        static_cast<void>(close(w.folder));
        w.folder = next;
        w.shown = component_path(w.shown, part);
    }
    struct stat found {};
    struct stat current {};
    if (fstat(w.folder, &found) != 0 || stat(".", &current) != 0 ||
        found.st_dev != current.st_dev || found.st_ino != current.st_ino)
        refuse_working_folder(w, path, "is no longer at that path");
    w.shown.clear();
}

// An absolute name starts at /, a relative one at the working folder.
void start_walk(walk& w)
{
    if (w.name.starts_with('/'))
        start_at(w, true);
    else
        enter_working_folder(w);
}

} // namespace

found_path find_path(const std::string& name, const path_use& use)
{
    walk w{.name = name, .use = use};
    start_walk(w);
    std::vector<std::string> pending;
    push_components(pending, name);
    int hops = 0;
    for (;;) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        const bool last = pending.empty();
        if (part == "." && !last)
            continue;
        if (const std::optional<int> fd = last ? own_descriptor(w, part) : std::nullopt) {
            static_cast<void>(close(w.folder));
            return {.descriptor = *fd};
        }
        struct stat st {};
        if (fstatat(w.folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return missing_found(w, part, last, errno);
        // The name as typed, no link followed on the way: a refusal says "it is".
        const bool itself = last && hops == 0;
        if (!S_ISLNK(st.st_mode)) {
            if (last)
                return existing_found(w, part, st, itself);
            if (is_planted(w, part, st))
                refuse_planted(w, part, st, false);
            enter_folder(w, part, &st);
            continue;
        }
        if (++hops > max_link_hops)
            die(use.failure, name, errno_text(ELOOP));
        if (is_planted(w, part, st))
            refuse_planted(w, part, st, itself);
        refuse_linked_in_shared_folder(w, part, st, itself);
        if (!is_in_proc(w.folder))
            follow_link(w, part, st, itself, pending);
        else if (last)
            return kernel_link_found(w, part);
        else
            enter_kernel_link(w, part);
    }
}

void leave_path(found_path& found)
{
    if (found.folder >= 0)
        static_cast<void>(close(found.folder));
    found.folder = -1;
}

std::string linked_reason(const struct stat& entry)
{
    std::string reason = "it ";
    reason += linked_what(entry);
    return reason;
}

bool has_other_links(const struct stat& entry)
{
    return !S_ISDIR(entry.st_mode) && entry.st_nlink > 1;
}

bool is_same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool is_removed_folder(int folder)
{
    struct stat st {};
    return fstat(folder, &st) == 0 && st.st_nlink == 0;
}
