#pragma once

#include <unistd.h>

#include <utility>

// Closes a descriptor of ours when it goes out of scope.
class ScopedFd
{
public:
    explicit ScopedFd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~ScopedFd() { Reset(-1); }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;

    int Get() const { return m_fd; }
    // Hands the descriptor over: it is no longer closed here.
    int Release() { return std::exchange(m_fd, -1); }
    void Reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};
