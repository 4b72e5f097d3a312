// binconv: what a replaced out-file keeps of the file it replaces. One source per kind of system
// implements it: file_metadata_linux.cc with libacl and libattr.
#pragma once

// Gives the file `to` what the file `from` has, before any content is written to it: its owner
// and group where the user may set them, its permission bits, its access control list and its
// extended attributes but a file capability. Returns false with errno set when it cannot.
bool copy_file_metadata(int from, int to);

// Gives the file `to` what writing its content would take away again, once that content is
// written: the set-user-ID, set-group-ID and sticky bits, and the file capability. A file whose
// owner or group could not be kept loses its set-ID bits, and one that the user may not give a
// capability loses it, as a copy does. Returns false with errno set when it cannot.
bool copy_metadata_that_writing_clears(int from, int to);
