// binconv: finding where a file name leads on a POSIX system, one component at a time, so that no
// link, folder or file that another user planted in a shared folder is ever followed or used. It
// serves the in-file and the out-file alike.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

// What a name is looked up for, and how a failure reads.
struct path_use {
    std::string_view folder_failure; // a folder on the way cannot be looked up
    std::string_view failure;        // the file itself cannot be used
    bool writing;                    // the out-file, rather than the in-file
};

inline constexpr path_use in_file_use{"cannot open in-file", "cannot open in-file", false};
inline constexpr path_use out_file_use{"cannot create out-file", "cannot open out-file", true};

// Where a name leads: either one of the tool's own open descriptors (descriptor, for the out-file
// only), or the entry `base` in the opened folder `folder`, which exists when `exists` says so.
struct found_path {
    int descriptor = -1;
    int folder = -1;
    std::string folder_shown{}; // the folder as a path, for messages; empty for the current one
    std::string base{};
    bool exists = false;
    // base is a link in /proc that only the kernel can follow: it is opened following it.
    bool kernel_link = false;
    // base is in a shared folder, where another user may have put it or moved it.
    bool shared = false;
    // base as it was looked at, when it exists: what is opened by its name must be this file.
    struct stat entry {};
};

// Why a found file is refused when what its name leads to changed after it was looked at.
inline constexpr std::string_view replaced_reason =
    "it was replaced by another file while it was being opened";

// Why a link in /proc that leads to a regular file is refused as an out-file.
inline constexpr std::string_view proc_file_reason =
    "it leads through /proc to a file, which can only be replaced by its own path";

// Looks the name up without letting the kernel follow any link but its own in /proc: each folder
// is opened from the one before it, and each link is read and followed here. A relative name
// starts from the working folder, itself found from / by its path. Refuses, reporting and exiting,
// a link or a folder that another user put in a shared folder, and anything else of theirs there
// but a regular in-file; a file or a link there with other hard links; a link in /proc of another
// user's process; a folder or a link replaced while it was looked at; a file on the way that is
// no folder, and a folder part that cannot be looked up. An in-file must exist.
found_path find_path(const std::string& name, const path_use& use);

// Closes the folder of a found file; a folder opened only to look names up loses nothing.
void leave_path(found_path& found);

// Whether the entry, no folder, has other hard links than the one it was found by.
bool has_other_links(const struct stat& entry);

// Why an entry of a shared folder with other hard links is refused: "it is a file with other hard
// links in a shared folder, which another user may have made".
std::string linked_reason(const struct stat& entry);

// Whether the two describe the same file.
bool is_same_file(const struct stat& a, const struct stat& b);

// Whether the opened folder has been removed: its entries are gone with it.
bool is_removed_folder(int folder);
