#include "out_path_posix.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <optional>
#include <vector>

#include "report.h"

namespace {

constexpr int max_link_hops = 40;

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

// A sticky folder that others may write to, such as /tmp, as the kernel's protected_regular=2
// sees it: writable by its group counts. A folder that cannot be looked at counts as one.
bool is_shared_folder(int folder, struct stat& st)
{
    return fstat(folder, &st) != 0 ||
           ((st.st_mode & S_ISVTX) != 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0);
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

[[noreturn]] void refuse_planted(const walk& w, const struct stat& entry)
{
    die(w.use.failure, w.name, planted_reason(entry));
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

// Opens the folder part from the one the walk is in, and goes on from there; a link in /proc is
// followed by the kernel, anything else not.
void enter_folder(walk& w, const std::string& part, bool kernel_link)
{
    const int next = openat(w.folder, part.c_str(),
                            lookup_only | O_DIRECTORY | O_CLOEXEC | (kernel_link ? 0 : O_NOFOLLOW));
    if (next < 0)
        die(w.use.folder_failure, w.name, errno_text(errno));
    static_cast<void>(close(w.folder));
    w.folder = next;
    w.shown += w.shown.empty() || w.shown.ends_with('/') ? part : "/" + part;
}

std::string read_link(const walk& w, const std::string& part)
{
    std::array<char, PATH_MAX> target{};
    const ssize_t n = readlinkat(w.folder, part.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) == target.size())
        die(w.use.failure, w.name, errno_text(n < 0 ? errno : ENAMETOOLONG));
    return {target.data(), static_cast<std::size_t>(n)};
}

// Follows a link met on the way: its target takes its place in the path still to be walked.
void follow_link(walk& w, const std::string& part, std::vector<std::string>& pending)
{
    const std::string target = read_link(w, part);
    if (target.starts_with('/'))
        start_at(w, true);
    push_components(pending, target);
}

// The last component, a link in /proc. An out-file that it leads to may be written through, as a
// device or a pipe is; a regular file could only be replaced in its folder, which such a link
// does not give.
found_path kernel_link_found(const walk& w, const std::string& part)
{
    if (w.use.writing) {
        const int fd = openat(w.folder, part.c_str(), lookup_only | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0)
            die(w.use.failure, w.name, errno_text(errno));
        static_cast<void>(close(fd));
        if (S_ISREG(st.st_mode))
            die(w.use.failure, w.name,
                "it leads through /proc to a file, which can only be replaced by its own path");
    }
    return {.folder = w.folder,
            .folder_shown = w.shown,
            .base = part,
            .exists = true,
            .kernel_link = true};
}

// A file of the user's own with other hard links, in a shared folder: anyone may have linked the
// user's file there (one that all may write, say), and its replacement would keep that file's
// mode, so that they read what the user writes.
bool is_linked_in_shared_folder(const walk& w, const std::string& part, const struct stat& entry)
{
    struct stat st {};
    return S_ISREG(entry.st_mode) && entry.st_nlink > 1 && is_shared_entry(w, part, st);
}

// The last component, found existing: another user's entry in a shared folder is refused,
// unless it is a regular in-file, and so is an out-file there with other hard links.
found_path existing_found(const walk& w, const std::string& part, const struct stat& st)
{
    const bool planted = is_planted(w, part, st);
    if (planted && (w.use.writing || !S_ISREG(st.st_mode)))
        refuse_planted(w, st);
    if (w.use.writing && is_linked_in_shared_folder(w, part, st))
        die(w.use.failure, w.name,
            "it is a file with other hard links in a shared folder, which another user may have "
            "made");
    return {.folder = w.folder,
            .folder_shown = w.shown,
            .base = part,
            .exists = true,
            .planted = planted};
}

// A component that cannot be looked at: the last one of an out-file is created; anything else
// fails, saying so plainly when the folder itself was removed.
found_path missing_found(const walk& w, const std::string& part, bool last, int error)
{
    if (error == ENOENT && is_removed_folder(w.folder))
        die(w.use.folder_failure, w.name, "its folder no longer exists");
    if (error == ENOENT && last && w.use.writing)
        return {.folder = w.folder, .folder_shown = w.shown, .base = part};
    die(last ? w.use.failure : w.use.folder_failure, w.name, errno_text(error));
}

} // namespace

found_path find_path(const std::string& name, const path_use& use)
{
    walk w{.name = name, .use = use};
    start_at(w, name.starts_with('/'));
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
        if (!S_ISLNK(st.st_mode)) {
            if (last)
                return existing_found(w, part, st);
            if (is_planted(w, part, st))
                refuse_planted(w, st);
            enter_folder(w, part, false);
            continue;
        }
        if (++hops > max_link_hops)
            die(use.failure, name, errno_text(ELOOP));
        if (is_planted(w, part, st))
            refuse_planted(w, st);
        if (!is_in_proc(w.folder))
            follow_link(w, part, pending);
        else if (last)
            return kernel_link_found(w, part);
        else
            enter_folder(w, part, true);
    }
}

void leave_path(found_path& found)
{
    if (found.folder >= 0)
        static_cast<void>(close(found.folder));
    found.folder = -1;
}

std::string planted_reason(const struct stat& entry)
{
    const std::string kind = S_ISLNK(entry.st_mode)   ? "link"
                             : S_ISDIR(entry.st_mode) ? "folder"
                                                      : "file";
    return "it is a " + kind + " that another user put in a shared folder";
}

bool is_removed_folder(int folder)
{
    struct stat st {};
    return fstat(folder, &st) == 0 && st.st_nlink == 0;
}
