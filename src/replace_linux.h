// binconv: writing the out-file on Linux, once its name has been walked: an existing regular file
// is replaced whole through a temporary file beside it (unnamed until its content is on disk,
// named through /proc), keeping what the old one had; a device, a pipe or a terminal is written
// directly, and one of the tool's own descriptors is written through as it was opened.
#pragma once

#include <cstddef>
#include <string>

#include "failure.h"
#include "path_walk_linux.h"

// Writes the bytes where the found name leads, as platform.h's write_out_file says; name is the
// out-file's name as typed, for messages.
outcome<void> write_found_out_file(const std::string& name, const found_path& found,
                                   const unsigned char* data, std::size_t length,
                                   unsigned permissions);
