// binconv: the name of a temporary file beside the out-file, shared by the platforms' replacements.
#pragma once

#include <string>

// ".binconv-" and six random letters and digits; creating the file exclusively makes any clash
// harmless.
std::string pick_temp_name();

// How many fresh names are tried before giving up: one clash is all but impossible, a hundred in a
// row is a folder that takes no name.
inline constexpr int temp_name_tries = 100;

// Offers fresh names to claim until it takes one or fails for another reason than the name being
// taken already: claim(name) returns true to be offered another name.
template <typename Claim> void offer_temp_names(Claim claim)
{
    for (int attempt = 0; attempt < temp_name_tries; ++attempt)
        if (!claim(pick_temp_name()))
            return;
}
