// binconv: finding where a file name leads on Linux, one component at a time, and opening what
// was found, so that no link, folder or file that another user planted in a shared folder is ever
// followed or used. It serves the in-file and the out-file alike. It needs Linux: folders opened
// with O_PATH, links in /proc recognised by their file system, and process status read there.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "failure.h"
#include "unique_fd_posix.h"

// What a name is looked up for, and how a failure reads.
struct path_use {
    std::string_view folder_failure; // a folder on the way cannot be looked up
    std::string_view failure;        // the file itself cannot be used
    bool writing;                    // the out-file, rather than the in-file
};

inline constexpr path_use in_file_use{"cannot open in-file", "cannot open in-file", false};
inline constexpr path_use out_file_use{"cannot create out-file", "cannot open out-file", true};

// Where a name leads: either one of the tool's own open descriptors (descriptor, for the out-file
// only, not owned here), or the entry `base` in the opened folder `folder`, which exists when
// `exists` says so.
struct found_path {
    int descriptor = -1;
    unique_fd folder{};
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

// Looks the name up without letting the kernel follow any link but its own in /proc: each folder
// is opened from the one before it, and each link is read and followed here. A relative name
// starts from the working folder, itself found from / by its path. Refuses a link or a folder
// that another user put in a shared folder, and anything else of theirs there but a regular
// in-file; a file or a link there with other hard links; a link in /proc of another user's
// process; a folder or a link replaced while it was looked at; a file on the way that is no
// folder, and a folder part that cannot be looked up. An in-file must exist.
outcome<found_path> find_path(const std::string& name, const path_use& use);

// A found file, open, as it was when opened.
struct opened_file {
    unique_fd fd;
    struct stat st;
};

// Opens the found in-file for reading; a folder is refused.
outcome<opened_file> open_in_file(const found_path& found, const std::string& name);

// Opens an existing out-file: for writing, which asks whether the user may change it at all, or,
// when it is a running program, which may be replaced though not written, for reading, to copy
// what its replacement keeps.
outcome<opened_file> open_existing(const found_path& found, const std::string& name);
