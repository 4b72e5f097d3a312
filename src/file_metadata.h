// binconv: what a replaced out-file keeps of the file it replaces. One source per kind of system
// implements it: file_metadata_linux.cc with libacl and libattr.
#pragma once

// How much of the replaced file's permissions its replacement keeps.
enum class kept_permissions {
    all,      // its permission bits and access control list
    narrowed, // only the permission bits and the group that the replacement already has, which
              // are those a new file gets: in a shared folder, where another user may have chosen
              // them
};

// Gives the file `to` what the file `from` has, before any content is written to it: its owner
// and group where the user may set them (the group alone where only that may be kept; with
// narrowed permissions, the owner alone), its permissions as `kept` says, and its extended
// attributes but a file capability, which belongs to the old content alone. Of the special bits
// only the sticky bit, which writing leaves alone. Returns false with errno set when it cannot.
bool copy_file_metadata(int from, int to, kept_permissions kept);

// Gives the file `to`, once it holds its new content under its name, the set-user-ID and
// set-group-ID bits of `from` where the system keeps them on a write: where the user holds
// CAP_FSETID (root does) and `to` has the owner and group of `from`. Returns false with errno set
// when it cannot.
bool copy_set_id_bits(int from, int to);
