/*
 * Forks a child that holds the path open as descriptor 10 under the given user and dumpability,
 * signals it is ready through a pipe, and sleeps until the destructor kills and reaps it.
 */
#include "descriptor_holder_test_support.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>

DescriptorHolder::DescriptorHolder(const fs::path& path, uid_t user, bool dumpable)
{
    std::array<int, 2> ready{};
    if (pipe(ready.data()) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
        // setgid comes before setuid: once the user ID is dropped, the process could no longer
        // change its group.
        if (fd < 0 || dup2(fd, 10) != 10 || setgid(user) != 0 || setuid(user) != 0 ||
            prctl(PR_SET_DUMPABLE, dumpable ? 1 : 0) != 0 || write(ready[1], "x", 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    // The process is up once it says so; it closes the pipe unread if it fails first.
    char c = 0;
    up_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
}

DescriptorHolder::~DescriptorHolder()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}
