// binconv: a file descriptor owned by one object, closed when that object goes, so that no path,
// failed or not, leaves one open.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

class unique_fd {
public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept
    {
        if (this != &other) {
            discard();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~unique_fd() { discard(); }

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool is_open() const { return fd_ >= 0; }

    // Closes it where the close's own failure matters (a written file): returns 0, or errno.
    int close()
    {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0 ? 0 : errno;
    }

private:
    // A close whose failure has nothing to tell: the descriptor was only read or looked through,
    // or a failure is already on its way. errno is kept for the failure being reported.
    void discard()
    {
        if (fd_ < 0)
            return;
        const int error = errno;
        static_cast<void>(::close(std::exchange(fd_, -1)));
        errno = error;
    }

    int fd_ = -1;
};
