// Another process's descriptor, for the tests of names under /proc/PID/fd: a process of the user
// given holds a file open in the background as its descriptor 10 and waits, until the holder is
// destroyed. Linux only (O_PATH, prctl).
#pragma once

#include <sys/types.h>

#include <string>

#include "tool_test.h"

class DescriptorHolder {
public:
    // A process that is not dumpable shows root as its owner in /proc, whoever runs it. The file
    // is opened with O_PATH, which needs no permission on it.
    DescriptorHolder(const fs::path& path, uid_t user, bool dumpable = true);
    DescriptorHolder(const DescriptorHolder&) = delete;
    DescriptorHolder& operator=(const DescriptorHolder&) = delete;
    ~DescriptorHolder();

    // Whether the process holds the descriptor, as the user.
    [[nodiscard]] bool up() const { return up_; }
    // The descriptor's name under /proc.
    [[nodiscard]] std::string link() const { return "/proc/" + std::to_string(pid_) + "/fd/10"; }

private:
    pid_t pid_ = -1;
    bool up_ = false;
};
