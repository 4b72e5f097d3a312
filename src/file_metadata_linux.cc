// The owner with fchown, the mode and the access control list with libacl, the extended
// attributes with libattr. Both libraries read the system's /etc/xattr.conf: the attributes that
// it marks as permissions are libacl's to copy, the ones it marks to be skipped are not copied.
#include "file_metadata.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

namespace {

constexpr const char* capability_attribute = "security.capability";
constexpr mode_t set_id_bits = S_ISUID | S_ISGID;
constexpr mode_t permission_bits = 0777;
constexpr mode_t mode_bits = 07777; // with the special ones

// The extended attributes copied: a file capability is granted to one program, not to whatever
// content takes its place, and the kernel itself takes it away from a file that is written.
int copy_attribute(const char* name, struct error_context* context)
{
    if (std::string_view(name) == capability_attribute)
        return 0;
    return attr_copy_check_permissions(name, context);
}

// The owner and group of `from`. Where the user may not give the file away, the group alone, as
// a member of it may set it; where not that either, the file stays the user's. With narrowed
// permissions the group stays the one a new file got: another user may have chosen `from`'s.
bool copy_owner(const struct stat& from, int to, const struct stat& now, kept_permissions kept)
{
    const gid_t group = kept == kept_permissions::all ? from.st_gid : now.st_gid;
    if (now.st_uid == from.st_uid && now.st_gid == group)
        return true;
    if (fchown(to, from.st_uid, group) == 0)
        return true;
    if (errno != EPERM)
        return false;
    return now.st_gid == group || fchown(to, static_cast<uid_t>(-1), group) == 0 || errno == EPERM;
}

// Only the permission bits that both files have: the access control list that `to` got as a new
// file shrinks with them, and none of `from`'s entries is added.
bool narrow_permissions(const struct stat& from, int to)
{
    struct stat now {};
    return fstat(to, &now) == 0 && fchmod(to, now.st_mode & from.st_mode & permission_bits) == 0;
}

// Of the special bits, only the sticky bit, which writing leaves alone, comes before the content:
// set-ID bits that a copied mode carries wait until it is in place. An access control list's mask
// stands in the group bits, and is kept as it is.
bool keep_sticky_bit_only(const struct stat& from, int to)
{
    struct stat now {};
    if (fstat(to, &now) != 0)
        return false;
    const mode_t wanted = (now.st_mode & permission_bits) | (from.st_mode & S_ISVTX);
    return (now.st_mode & mode_bits) == wanted || fchmod(to, wanted) == 0;
}

// Whether the process may keep set-ID bits on a file it writes, as the kernel judges it.
bool holds_fsetid()
{
    __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    if (syscall(SYS_capget, &header, data.data()) != 0)
        return false;
    constexpr unsigned bits_per_word = 32;
    return (data.at(CAP_FSETID / bits_per_word).effective & (1U << (CAP_FSETID % bits_per_word))) !=
           0;
}

} // namespace

bool copy_file_metadata(int from, int to, kept_permissions kept)
{
    struct stat st {};
    struct stat now {};
    if (fstat(from, &st) != 0 || fstat(to, &now) != 0 || !copy_owner(st, to, now, kept))
        return false;
    const bool permissions = kept == kept_permissions::all
                                 ? perm_copy_fd(nullptr, from, nullptr, to, nullptr) == 0
                                 : narrow_permissions(st, to);
    return permissions && keep_sticky_bit_only(st, to) &&
           attr_copy_fd(nullptr, from, nullptr, to, copy_attribute, nullptr) == 0;
}

bool copy_set_id_bits(int from, int to)
{
    struct stat st {};
    struct stat now {};
    if (fstat(from, &st) != 0 || fstat(to, &now) != 0)
        return false;
    if ((st.st_mode & set_id_bits) == 0 || now.st_uid != st.st_uid || now.st_gid != st.st_gid ||
        !holds_fsetid())
        return true;
    return fchmod(to, (now.st_mode & mode_bits) | (st.st_mode & set_id_bits)) == 0;
}
