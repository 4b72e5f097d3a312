// binconv: a Windows handle to a file that the tool opened, owned: closed once, when its owner
// ends, so that no failure leaves one open. A close whose failure matters (after writing, where it
// may lose the last bytes) is made with close(), which says why it failed.
#pragma once

#include <windows.h>

#include <utility>

class unique_handle {
public:
    unique_handle() = default;
    explicit unique_handle(HANDLE handle) : handle_(handle) {}
    unique_handle(unique_handle&& other) noexcept
        : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE))
    {
    }
    unique_handle& operator=(unique_handle&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    unique_handle(const unique_handle&) = delete;
    unique_handle& operator=(const unique_handle&) = delete;
    ~unique_handle()
    {
        // A close that is not asked for is made on a way out that reports another failure.
        if (handle_ != INVALID_HANDLE_VALUE)
            static_cast<void>(CloseHandle(handle_));
    }

    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    [[nodiscard]] HANDLE get() const { return handle_; }

    // Closes the handle now; returns 0, or the system's error for a failed close.
    [[nodiscard]] DWORD close()
    {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        return CloseHandle(handle) != 0 ? 0 : GetLastError();
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};
