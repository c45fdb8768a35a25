#include "platform/LocalPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
FileRead Classify(const struct stat& st, qint64 limit)
{
    if (!S_ISREG(st.st_mode))
        return FileRead::NotRegular;
    return st.st_size > limit ? FileRead::TooLarge : FileRead::Read;
}

// Opens the file for reading when it is a regular file within the limit. The
// path is looked at first, so that no device is opened at all (opening one
// can act on it); the open does not wait, and the descriptor is looked at
// again, since the path may name another file by then.
FileRead OpenRegular(const QString& path, qint64 limit, int& fd, QString* error)
{
    fd = -1;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0) {
        if (error)
            *error = qt_error_string(path.isEmpty() ? ENOENT : errno);
        return FileRead::NotOpened;
    }
    if (const FileRead kind = Classify(st, limit); kind != FileRead::Read)
        return kind;
    const int opened = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0 || ::fstat(opened, &st) != 0) {
        if (error)
            *error = qt_error_string(errno);
        if (opened >= 0)
            ::close(opened);
        return FileRead::NotOpened;
    }
    if (const FileRead kind = Classify(st, limit); kind != FileRead::Read) {
        ::close(opened);
        return kind;
    }
    fd = opened;
    return FileRead::Read;
}

bool HasDriveLetter(const QString& p)
{
    return p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter();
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

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // Unbuffered, so that a write the disk refuses fails here: a buffered
    // write that fails only while the file is committed still replaces the
    // old file with a cut-off one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray ReadAtMost(QIODevice& device, qint64 limit)
{
    QByteArray data;
    char piece[64 * 1024];
    while (data.size() <= limit) {
        const qint64 n = device.read(piece, qMin<qint64>(sizeof piece, limit + 1 - data.size()));
        if (n <= 0)
            break;
        data.append(piece, qsizetype(n));
    }
    return data;
}

FileRead ReadRegularFile(const QString& path, qint64 limit, QByteArray& bytes, QString* error)
{
    bytes.clear();
    int fd = -1;
    const FileRead result = OpenRegular(path, limit, fd, error);
    if (result != FileRead::Read)
        return result;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return FileRead::NotOpened;
    }
    // A file that grows while it is read is held to the limit all the same.
    bytes = ReadAtMost(file, limit);
    if (bytes.size() > limit) {
        bytes.clear();
        return FileRead::TooLarge;
    }
    return FileRead::Read;
}

FileRead CheckRegularFile(const QString& path, qint64 limit)
{
    int fd = -1;
    const FileRead result = OpenRegular(path, limit, fd, nullptr);
    if (fd >= 0)
        ::close(fd);
    return result;
}
