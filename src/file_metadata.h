// binconv: what a replaced out-file keeps of the file it replaces. One source per kind of system
// implements it: file_metadata_linux.cc with libacl and libattr.
#pragma once

// Gives the file `to` what the file `from` has: its owner and group where the user may set them,
// its mode, its access control list and its extended attributes. A file whose owner cannot be
// kept loses its set-user-ID and set-group-ID bits, as a copy does. Returns false with errno set
// when it cannot.
bool copy_file_metadata(int from, int to);
