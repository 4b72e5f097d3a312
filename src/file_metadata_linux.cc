// The owner with fchown, the mode and the access control list with libacl, the extended
// attributes with libattr. Both libraries read the system's /etc/xattr.conf: the attributes that
// it marks as permissions are libacl's to copy, the ones it marks to be skipped are not copied.
#include "file_metadata.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool copy_file_metadata(int from, int to)
{
    struct stat st {};
    if (fstat(from, &st) != 0)
        return false;
    bool owner_kept = true;
    if ((st.st_uid != geteuid() || st.st_gid != getegid()) &&
        fchown(to, st.st_uid, st.st_gid) != 0) {
        // An ordinary user may not give a file away.
        if (errno != EPERM)
            return false;
        owner_kept = false;
    }
    if (perm_copy_fd(nullptr, from, nullptr, to, nullptr) != 0)
        return false;
    // An access control list carries the permission bits only: the set-ID and sticky bits are set
    // here, with the permission bits as they now are, which keeps the list's mask.
    struct stat now {};
    if (fstat(to, &now) != 0)
        return false;
    mode_t special = st.st_mode & (S_ISUID | S_ISGID | S_ISVTX);
    if (!owner_kept)
        special &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    if (special != 0 && fchmod(to, (now.st_mode & 0777) | special) != 0)
        return false;
    return attr_copy_fd(nullptr, from, nullptr, to, nullptr, nullptr) == 0;
}
