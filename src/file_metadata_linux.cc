// The owner with fchown, the mode and the access control list with libacl, the extended
// attributes with libattr. Both libraries read the system's /etc/xattr.conf: the attributes that
// it marks as permissions are libacl's to copy, the ones it marks to be skipped are not copied.
#include "file_metadata.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

namespace {

constexpr const char* capability_attribute = "security.capability";
// A file capability takes 24 bytes at most.
constexpr std::size_t capability_room = 64;

// The extended attributes copied before the content: the kernel takes a file capability away
// from a file that is written, so that one waits.
int copy_before_content(const char* name, struct error_context* context)
{
    if (std::string_view(name) == capability_attribute)
        return 0;
    return attr_copy_check_permissions(name, context);
}

// Only a privileged user may give a file a capability: an ordinary user's copy goes without,
// as the kernel would have taken it away on writing anyway.
bool copy_capability(int from, int to)
{
    std::array<char, capability_room> value{};
    const ssize_t n = fgetxattr(from, capability_attribute, value.data(), value.size());
    if (n < 0)
        return errno == ENODATA || errno == ENOTSUP;
    return fsetxattr(to, capability_attribute, value.data(), static_cast<std::size_t>(n), 0) == 0 ||
           errno == EPERM;
}

} // namespace

bool copy_file_metadata(int from, int to)
{
    struct stat st {};
    struct stat now {};
    if (fstat(from, &st) != 0 || fstat(to, &now) != 0)
        return false;
    // An ordinary user may not give a file away: its set-ID bits then go, once it is written.
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
        fchown(to, st.st_uid, st.st_gid) != 0 && errno != EPERM)
        return false;
    return perm_copy_fd(nullptr, from, nullptr, to, nullptr) == 0 &&
           attr_copy_fd(nullptr, from, nullptr, to, copy_before_content, nullptr) == 0;
}

bool copy_metadata_that_writing_clears(int from, int to)
{
    struct stat st {};
    struct stat now {};
    if (fstat(from, &st) != 0 || fstat(to, &now) != 0)
        return false;
    mode_t special = st.st_mode & (S_ISUID | S_ISGID | S_ISVTX);
    if (now.st_uid != st.st_uid || now.st_gid != st.st_gid)
        special &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    // An access control list carries the permission bits only: they are set as they now are,
    // which keeps the list's mask.
    if (special != 0 && fchmod(to, (now.st_mode & 0777) | special) != 0)
        return false;
    return copy_capability(from, to);
}
