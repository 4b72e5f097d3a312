// binconv: the rules of the Linux path walk that need no system call: how a path splits into the
// components still to be walked, how a descriptor number is spelled, how a component is shown in
// messages, and whose process a status in /proc describes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Pushes the components of a path onto pending, the last first, so that the next one to walk is
// taken from the back. A path that ends in '/' (or is empty) names the folder itself, as ".".
void push_components(std::vector<std::string>& pending, std::string_view path);

// A descriptor number as the system spells them: digits, no sign, no leading zero.
std::optional<int> descriptor_number(std::string_view part);

// The component as a path, for messages: from the working folder (folder empty), or from / once
// the walk has started there.
std::string component_path(const std::string& folder, const std::string& part);

// Whether every user ID (real, effective, saved and file system) on the "Uid:" line of a
// process's status text is user; false when the line is missing or cannot be read.
bool status_has_only_user(std::string_view status, unsigned long user);
