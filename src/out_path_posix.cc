#include "out_path_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <optional>
#include <string_view>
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

// The tool's own descriptor that a name stands for, by the names that systems give them: these
// are written through as they are, never looked up, since what they lead to may have no name
// (a pipe, a socket, a deleted file) or one that must not be replaced (a log opened to append).
std::optional<int> descriptor_named(std::string_view path)
{
    if (path == "/dev/stdin")
        return 0;
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    const std::string own_folder = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (const std::string_view folder :
         {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
          std::string_view("/proc/thread-self/fd/"), std::string_view(own_folder)}) {
        if (!path.starts_with(folder))
            continue;
        const std::string_view number = path.substr(folder.size());
        // As the system spells them: digits, no sign, no leading zero.
        if (number.empty() || number.size() > 9 || (number[0] == '0' && number.size() > 1) ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return std::stoi(std::string(number));
    }
    return std::nullopt;
}

// What a descriptor's link holds when the file has no path: "pipe:[123]", "socket:[45]",
// "anon_inode:[eventfd]", or a path with " (deleted)" after it.
bool is_no_path(std::string_view target)
{
    if (target.ends_with(" (deleted)") || target.starts_with("anon_inode:"))
        return true;
    const std::size_t colon = target.find(":[");
    return colon != std::string_view::npos && colon > 0 && target.ends_with("]") &&
           std::all_of(target.begin(), target.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](char c) { return c >= 'a' && c <= 'z'; });
}

// A sticky folder that everyone may write to, such as /tmp; st is filled with the folder's own
// details. A folder that cannot be looked at counts as one.
bool is_shared_folder(int folder, struct stat& st)
{
    return fstat(folder, &st) != 0 || ((st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0);
}

// In a shared folder anyone may put a link that leads anywhere, or a file that its owner can
// still read: only what the folder's owner or the user running the tool put there is used,
// whatever the system's own settings.
bool is_planted(int folder, const struct stat& entry)
{
    struct stat st {};
    return is_shared_folder(folder, st) && entry.st_uid != geteuid() && entry.st_uid != st.st_uid;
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

// The path still to be walked, as text.
std::string joined(const std::vector<std::string>& pending)
{
    std::string path;
    for (std::size_t i = pending.size(); i > 0; --i)
        path += "/" + pending[i - 1];
    return path;
}

struct walk {
    int folder = -1;
    std::string shown;
};

void start_at(walk& w, bool from_root, const std::string& name)
{
    if (w.folder >= 0)
        static_cast<void>(close(w.folder));
    w.folder = open(from_root ? "/" : ".", lookup_only | O_DIRECTORY | O_CLOEXEC);
    if (w.folder < 0)
        die("cannot create out-file", name, errno_text(errno));
    w.shown.clear();
    if (from_root)
        w.shown += '/';
}

void enter_folder(walk& w, const std::string& part, const struct stat& st, const std::string& name)
{
    if (!S_ISDIR(st.st_mode))
        die("cannot create out-file", name, errno_text(ENOTDIR));
    const int next =
        openat(w.folder, part.c_str(), lookup_only | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0)
        die("cannot create out-file", name, errno_text(errno));
    static_cast<void>(close(w.folder));
    w.folder = next;
    w.shown += w.shown.empty() || w.shown.ends_with('/') ? part : "/" + part;
}

std::string read_link(const walk& w, const std::string& part, const std::string& name)
{
    std::array<char, PATH_MAX> target{};
    const ssize_t n = readlinkat(w.folder, part.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) == target.size())
        die("cannot open out-file", name, errno_text(n < 0 ? errno : ENAMETOOLONG));
    return {target.data(), static_cast<std::size_t>(n)};
}

// Follows a link met on the way, refusing one planted in a shared folder or one that leads to no
// path: its target takes its place in the path still to be walked. Returns the descriptor that
// the path now names when it names one of the tool's own.
std::optional<int> follow_link(walk& w, const std::string& part, const struct stat& st,
                               std::vector<std::string>& pending, const std::string& name)
{
    if (is_planted(w.folder, st))
        die("cannot open out-file", name, "it is a link that another user put in a shared folder");
    const std::string target = read_link(w, part, name);
    if (is_no_path(target))
        die("cannot open out-file", name,
            "it leads to '" + shown_name(target) + "', which is no path");
    if (target.starts_with('/')) {
        if (const std::optional<int> fd = descriptor_named(target + joined(pending))) {
            static_cast<void>(close(w.folder));
            return fd;
        }
        start_at(w, true, name);
    }
    push_components(pending, target);
    return std::nullopt;
}

// The out-file found existing at the end of the walk, unless another user planted it.
out_path found_file(const walk& w, const std::string& part, const struct stat& st,
                    const std::string& name)
{
    if (is_planted(w.folder, st))
        die("cannot open out-file", name, "it is a file that another user put in a shared folder");
    return {.folder = w.folder, .folder_shown = w.shown, .base = part, .exists = true};
}

} // namespace

out_path find_out_file(const std::string& name)
{
    if (const std::optional<int> fd = descriptor_named(name))
        return {.descriptor = *fd};
    walk w;
    start_at(w, name.starts_with('/'), name);
    std::vector<std::string> pending;
    push_components(pending, name);
    int hops = 0;
    for (;;) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        const bool last = pending.empty();
        if (part == "." && !last)
            continue;
        struct stat st {};
        if (fstatat(w.folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last)
                return {.folder = w.folder, .folder_shown = w.shown, .base = part};
            die(last ? "cannot open out-file" : "cannot create out-file", name, errno_text(errno));
        }
        if (S_ISLNK(st.st_mode)) {
            if (++hops > max_link_hops)
                die("cannot open out-file", name, errno_text(ELOOP));
            if (const std::optional<int> fd = follow_link(w, part, st, pending, name))
                return {.descriptor = *fd};
        } else if (last) {
            return found_file(w, part, st, name);
        } else {
            enter_folder(w, part, st, name);
        }
    }
}

void leave_out_path(out_path& found)
{
    if (found.folder >= 0)
        static_cast<void>(close(found.folder));
    found.folder = -1;
}
