#include "platform/EveryonesFiles.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Deeper than any system folder goes: what lies further down is withheld.
constexpr int kMaxDepth = 64;

bool EveryoneReads(const struct stat& entry)
{
    if (S_ISDIR(entry.st_mode))
        return (entry.st_mode & (S_IROTH | S_IXOTH)) == (S_IROTH | S_IXOTH);
    return S_ISREG(entry.st_mode) && (entry.st_mode & S_IROTH) != 0;
}

// Whether every user may read everything at path; if not, what of it they may
// read and what not is added to found.
bool Sort(const QByteArray& path, const struct stat& entry, int depth, EveryonesFiles& found)
{
    if (S_ISLNK(entry.st_mode))
        return true;
    if (!EveryoneReads(entry) || depth > kMaxDepth) {
        found.withheld << QFile::decodeName(path);
        return false;
    }
    if (!S_ISDIR(entry.st_mode))
        return true;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* folder = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!folder) {
        if (fd >= 0)
            ::close(fd);
        found.withheld << QFile::decodeName(path);
        return false;
    }
    // The parts of this folder that every user reads whole, kept until it is
    // known whether the folder itself stands for them.
    QStringList whole;
    EveryonesFiles below;
    while (const dirent* child = ::readdir(folder)) {
        const QByteArray name(child->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray childPath = path + '/' + name;
        struct stat childEntry {
        };
        if (::fstatat(fd, child->d_name, &childEntry, AT_SYMLINK_NOFOLLOW) != 0) {
            below.withheld << QFile::decodeName(childPath);
            continue;
        }
        if (Sort(childPath, childEntry, depth + 1, below) && !S_ISLNK(childEntry.st_mode))
            whole << QFile::decodeName(childPath);
    }
    ::closedir(folder);
    if (below.withheld.isEmpty())
        return true;
    found.readable << whole << below.readable;
    found.withheld << below.withheld;
    return false;
}
} // namespace

EveryonesFiles FindEveryonesFiles(const QString& folder)
{
    EveryonesFiles found;
    // A folder named through a link is walked where it lies.
    const QString real = QFileInfo(folder).canonicalFilePath();
    const QByteArray path = QFile::encodeName(real);
    struct stat entry {
    };
    if (real.isEmpty() || ::lstat(path.constData(), &entry) != 0)
        return found;
    if (Sort(path, entry, 0, found))
        found.readable << real;
    return found;
}

bool EveryoneMayRead(const QString& path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    struct stat entry {
    };
    if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &entry) != 0 || (entry.st_mode & S_IROTH) == 0)
        return false;
    for (QString folder = QFileInfo(real).path();; folder = QFileInfo(folder).path()) {
        if (::stat(QFile::encodeName(folder).constData(), &entry) != 0 || (entry.st_mode & S_IXOTH) == 0)
            return false;
        if (folder.size() <= 1)
            return true;
    }
}
