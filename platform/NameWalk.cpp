#include "platform/NameWalk.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <deque>
#include <utility>

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace
{
// The kernel's own bound on the links one name may pass.
constexpr int kMaxLinks = 40;

// The parts of a name that lead somewhere: "a//b/./c" is a, b and c; a name
// of no such part is its folder itself.
std::deque<QByteArray> NameParts(const QByteArray& name)
{
    std::deque<QByteArray> parts;
    for (const QByteArray& part : name.split('/'))
        if (!part.isEmpty() && part != ".")
            parts.push_back(part);
    if (parts.empty())
        parts.push_back(".");
    return parts;
}

// What the link named by name in folder holds (an empty name: the link
// the descriptor folder is itself); empty when it cannot be read.
QByteArray LinkText(int folder, const char* name = "")
{
    QByteArray text(256, '\0');
    for (;;) {
        const ssize_t got = ::readlinkat(folder, name, text.data(), size_t(text.size()));
        if (got < 0)
            return QByteArray();
        if (got < text.size()) {
            text.truncate(got);
            return text;
        }
        if (text.size() >= PATH_MAX)
            return QByteArray();
        text.resize(text.size() * 2);
    }
}
} // namespace

CNameWalk::~CNameWalk()
{
    Reset();
}

void CNameWalk::Reset()
{
    if (m_object >= 0)
        ::close(m_object);
    if (m_folder >= 0)
        ::close(m_folder);
    m_object = -1;
    m_folder = -1;
    m_error = 0;
    m_refusedLink = false;
    m_name.clear();
    m_status = {};
}

bool CNameWalk::Fail(int code)
{
    Reset();
    m_error = code ? code : EIO;
    return false;
}

bool CNameWalk::TrustsLink(const struct stat& link, const struct stat& folder)
{
    const uid_t user = ::geteuid();
    if (link.st_uid == user || link.st_uid == 0)
        return true;
    return link.st_uid == folder.st_uid && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

namespace
{
QString (*g_keptFolderSource)() = nullptr;
}

void SetKeptFolderSource(QString (*source)())
{
    g_keptFolderSource = source;
}

bool IsKeptPath(const QString& path, QByteArray* root, QByteArray* below)
{
    const QString folder = g_keptFolderSource ? g_keptFolderSource() : QString();
    if (folder.isEmpty() || path.isEmpty())
        return false;
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!full.startsWith(prefix) || full.size() == prefix.size())
        return false;
    if (root)
        *root = QFile::encodeName(base);
    if (below)
        *below = QFile::encodeName(full.mid(prefix.size()));
    return true;
}

bool CNameWalk::WalkPath(const QString& name)
{
    QByteArray root;
    QByteArray below;
    if (IsKeptPath(name, &root, &below))
        return Walk(root, below);
    const QByteArray path = QFile::encodeName(name);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return Walk(QByteArray(), path);
    return Walk(slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1));
}

bool CNameWalk::Walk(const QByteArray& root, const QByteArray& below)
{
    Reset();
    int folder = ::open(root.isEmpty() ? "." : root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return Fail(errno);
    // The folder that a failure or the next step lets go.
    const auto stop = [&folder](int code) {
        ::close(folder);
        folder = -1;
        return code;
    };
    std::deque<QByteArray> parts = NameParts(below);
    int links = 0;
    while (!parts.empty()) {
        const QByteArray part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        const int object = ::openat(folder, part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (object < 0) {
            const int code = errno;
            if (code == ENOENT && last) {
                m_folder = folder;
                m_name = part;
                return true;
            }
            return Fail(stop(code));
        }
        struct stat status {};
        if (::fstat(object, &status) != 0) {
            const int code = errno;
            ::close(object);
            return Fail(stop(code));
        }
        if (S_ISLNK(status.st_mode)) {
            struct stat folderStatus {};
            const bool trusted = ::fstat(folder, &folderStatus) == 0 && TrustsLink(status, folderStatus);
            if (!trusted && last) {
                m_folder = folder;
                m_name = part;
                m_object = object;
                m_status = status;
                m_refusedLink = true;
                return true;
            }
            const QByteArray target = trusted && ++links <= kMaxLinks ? LinkText(object) : QByteArray();
            ::close(object);
            if (target.isEmpty())
                return Fail(stop(trusted && links <= kMaxLinks ? ENOENT : ELOOP));
            if (target.startsWith('/')) {
                stop(0);
                folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (folder < 0)
                    return Fail(errno);
            }
            std::deque<QByteArray> more = NameParts(target);
            parts.insert(parts.begin(), more.begin(), more.end());
            continue;
        }
        if (!last) {
            if (!S_ISDIR(status.st_mode)) {
                ::close(object);
                return Fail(stop(ENOTDIR));
            }
            stop(0);
            folder = object;
            continue;
        }
        m_folder = folder;
        m_name = part;
        m_object = object;
        m_status = status;
        return true;
    }
    return Fail(stop(ENOENT));
}

QByteArray CNameWalk::FolderPath() const
{
    if (m_folder < 0)
        return QByteArray();
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(m_folder);
    return LinkText(AT_FDCWD, proc.constData());
}
