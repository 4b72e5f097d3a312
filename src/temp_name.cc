/*
 * Builds the name from the fixed prefix and six characters, each drawn uniformly from the 62
 * letters and digits by std::random_device.
 */
#include "temp_name.h"

#include <random>
#include <string_view>

std::string pick_temp_name()
{
    constexpr std::string_view letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t suffix_length = 6;
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string name = ".binconv-";
    for (std::size_t i = 0; i < suffix_length; ++i)
        name += letters[pick(random)];
    return name;
}
