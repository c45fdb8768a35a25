#include "platform/SocketAddress.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>

CSocketAddress::CSocketAddress(const QByteArray& path)
{
    m_address.sun_family = AF_UNIX;
    if (Fill(path)) {
        m_valid = true;
        return;
    }
    const qsizetype slash = path.lastIndexOf('/');
    if (path.isEmpty() || path.contains('\0') || slash < 0 || slash == path.size() - 1) {
        errno = path.isEmpty() ? ENOENT : ENAMETOOLONG;
        return;
    }
    const QByteArray folder = slash == 0 ? QByteArray("/") : path.left(slash);
    m_folder.Reset(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (m_folder.Get() < 0)
        return;
    m_valid = Fill("/proc/self/fd/" + QByteArray::number(m_folder.Get()) + path.mid(slash));
    if (!m_valid)
        errno = ENAMETOOLONG;
}

bool CSocketAddress::Fill(const QByteArray& path)
{
    if (path.isEmpty() || path.contains('\0') || size_t(path.size()) >= sizeof m_address.sun_path)
        return false;
    std::memset(m_address.sun_path, 0, sizeof m_address.sun_path);
    std::memcpy(m_address.sun_path, path.constData(), size_t(path.size()));
    return true;
}
