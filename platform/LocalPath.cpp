#include "platform/LocalPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {
bool HasDriveLetter(const QString& p)
{
    return p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter();
}

// The system's own words for a failed call: "No space left on device",
// "Permission denied". A file object's error text is often "Unknown error"
// where a write was cut short, since the call that failed is not the one it
// looks at.
bool Failed(QString* error, int code)
{
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
    return false;
}

// The file a write of the path replaces: the target of a symbolic link, so
// that the link stays.
QByteArray WriteTarget(const QString& path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < 40 && QFileInfo(target).isSymLink(); ++depth)
        target = QFileInfo(target).symLinkTarget();
    return QFile::encodeName(target);
}
}

QString ToLocalSeparators(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString ToStoredPath(const QString& local)
{
    QString p = local;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p;
}

QString MapStoredPath(const QString& stored, const QString& baseFolder)
{
    if (stored.isEmpty())
        return stored;
    const QString p = ToLocalSeparators(stored);
    if (HasDriveLetter(p) || p.startsWith(QLatin1String("//")) || p.startsWith(QLatin1Char('/')))
        return p;
    if (baseFolder.isEmpty())
        return QDir::cleanPath(p);
    return QDir::cleanPath(ToLocalSeparators(baseFolder) + QLatin1Char('/') + p);
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error, unsigned permissions)
{
    const QByteArray target = WriteTarget(path);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return Failed(error, EISDIR);
    // A file its owner made read-only stays as it is.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return Failed(error, errno);
    // A new file of its own beside the target, made with the permissions a
    // new file gets (the user's umask applies), or those the old file has.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = target + '.' + QByteArray::number(QRandomGenerator::global()->generate() % 1000000);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666 & permissions);
        if (fd < 0 && errno != EEXIST)
            return Failed(error, errno);
    }
    if (fd < 0)
        return Failed(error, EEXIST);
    int code = 0;
    if (exists && ::fchmod(fd, old.st_mode & 07777 & permissions) != 0)
        code = errno;
    for (qsizetype done = 0; code == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0)
            code = ENOSPC;
        else if (errno != EINTR)
            code = errno;
    }
    // A disk that takes the bytes into its cache may still refuse them here;
    // a file system that cannot sync (EINVAL) has nothing to refuse.
    if (code == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        code = errno;
    if (code == 0)
        return true;
    ::unlink(temporary.constData());
    return Failed(error, code);
}

QByteArray ReadAtMost(QIODevice& device, qint64 limit)
{
    QByteArray data;
    // A file's room is taken once, at its size: grown a piece at a time, a
    // picture of many megabytes would be copied again and again.
    if (!device.isSequential())
        data.reserve(qMin(device.size() - device.pos(), limit) + 1);
    char piece[64 * 1024];
    while (data.size() <= limit) {
        const qint64 n = device.read(piece, qMin<qint64>(sizeof piece, limit + 1 - data.size()));
        if (n <= 0)
            break;
        data.append(piece, qsizetype(n));
    }
    return data;
}

FileRead OpenRegularFile(const QString& path, qint64 limit, QFile& file, QString* error)
{
    CCheckedFile checked;
    if (const FileRead result = checked.Open(path, limit, error); result != FileRead::Read)
        return result;
    if (!checked.OpenDevice(file)) {
        if (error)
            *error = file.errorString();
        return FileRead::NotOpened;
    }
    return FileRead::Read;
}

FileRead ReadRegularFile(const QString& path, qint64 limit, QByteArray& bytes, QString* error)
{
    bytes.clear();
    CCheckedFile checked;
    if (const FileRead result = checked.Open(path, limit, error); result != FileRead::Read)
        return result;
    return checked.ReadAll(limit, bytes);
}

FileRead CheckRegularFile(const QString& path, qint64 limit)
{
    CCheckedFile checked;
    return checked.Open(path, limit);
}

bool IsDiskFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {
    };
    struct statfs fs {
    };
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || ::statfs(name.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
        return false;
    default:
        return true;
    }
}
