#pragma once

#include <QByteArray>

#include <sys/socket.h>
#include <sys/un.h>

#include "platform/ScopedFd.h"

// The address of a local socket named by a path of any length. An address
// holds at most 107 bytes of path, and a folder in a home folder may have a
// longer one: such a path is reached through its folder, opened while the
// address lives, as "/proc/self/fd/<n>/<name>", which binds and connects the
// very same socket file.
class CSocketAddress
{
public:
    explicit CSocketAddress(const QByteArray& path);
    CSocketAddress(const CSocketAddress&) = delete;
    CSocketAddress& operator=(const CSocketAddress&) = delete;

    // False, with the reason in errno, when the path names no socket that
    // an address can reach.
    bool IsValid() const { return m_valid; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t Size() const { return sizeof m_address; }

private:
    bool Fill(const QByteArray& path);

    sockaddr_un m_address {};
    ScopedFd m_folder;
    bool m_valid = false;
};
