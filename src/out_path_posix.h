// binconv: finding where an out-file name leads on a POSIX system, one component at a time, so
// that no link or file that another user planted in a shared folder is ever followed or written.
#pragma once

#include <string>

// Where the out-file name leads: either one of the tool's own open descriptors (descriptor), or
// the file `base` in the opened folder `folder`, which exists when `exists` says so.
struct out_path {
    int descriptor = -1;
    int folder = -1;
    std::string folder_shown{}; // the folder as a path, for messages; empty for the current one
    std::string base{};
    bool exists = false;
};

// Looks the name up without letting the kernel follow any link: each folder is opened from the
// one before it, and each link is read and followed here. Refuses, reporting and exiting, a link
// or an existing out-file that another user put in a shared folder, a link that leads to no path,
// and a folder part that cannot be looked up.
out_path find_out_file(const std::string& name);

// Closes the folder of a found out-file; a folder opened only to look names up loses nothing.
void leave_out_path(out_path& found);
