// binconv: the name of a temporary file beside the out-file, shared by the platforms' replacements.
#pragma once

#include <string>

// ".binconv-" and six random letters and digits; creating the file exclusively makes any clash
// harmless.
std::string pick_temp_name();
