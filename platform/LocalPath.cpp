#include "platform/LocalPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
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
    CAtomicFile file;
    if (file.Open(path, permissions) && file.Write(bytes.constData(), bytes.size()) && file.Commit())
        return true;
    return Failed(error, file.ErrorCode());
}

bool CAtomicFile::Fail(int code)
{
    m_error = code ? code : EIO;
    Cancel();
    return false;
}

QString CAtomicFile::ErrorString() const { return QString::fromLocal8Bit(std::strerror(m_error)); }

bool CAtomicFile::Open(const QString& path, unsigned permissions, CSyncBatch* batch)
{
    Cancel();
    m_error = 0;
    m_batchTakes.reset();
    m_target = WriteTarget(path);
    struct stat old {};
    const bool exists = ::stat(m_target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return Fail(EISDIR);
    // A file its owner made read-only stays as it is.
    if (exists && ::access(m_target.constData(), W_OK) != 0)
        return Fail(errno);
    if (batch)
        m_batchTakes = batch->Note(m_target);
    // A new file of its own beside the target, made with the permissions a
    // new file gets (the user's umask applies), or those the old file has.
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        m_temporary = m_target + '.' + QByteArray::number(QRandomGenerator::global()->generate() % 1000000);
        m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666 & permissions);
        if (m_fd < 0 && errno != EEXIST) {
            m_temporary.clear();
            return Fail(errno);
        }
    }
    if (m_fd < 0) {
        m_temporary.clear();
        return Fail(EEXIST);
    }
    if (exists && ::fchmod(m_fd, old.st_mode & 07777 & permissions) != 0)
        return Fail(errno);
    return true;
}

bool CAtomicFile::Write(const char* data, qint64 size)
{
    if (m_fd < 0)
        return Fail(m_error ? m_error : EBADF);
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n > 0)
            done += n;
        else if (n == 0)
            return Fail(ENOSPC);
        else if (errno != EINTR)
            return Fail(errno);
    }
    return true;
}

bool CAtomicFile::Commit()
{
    if (m_fd < 0)
        return Fail(m_error ? m_error : EBADF);
    int code = 0;
    // A disk that takes the bytes into its cache may still refuse them here;
    // a file system that cannot sync (EINVAL) has nothing to refuse.
    const bool batchSyncs = m_batchTakes && *m_batchTakes;
    if (!batchSyncs && ::fsync(m_fd) != 0 && errno != EINVAL)
        code = errno;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code == 0 && ::rename(m_temporary.constData(), m_target.constData()) != 0)
        code = errno;
    if (code != 0)
        return Fail(code);
    m_temporary.clear();
    return true;
}

void CAtomicFile::Cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

CSyncBatch::~CSyncBatch()
{
    *m_takes = false;
    for (const Folder& folder : m_folders)
        ::close(folder.fd);
}

std::shared_ptr<const bool> CSyncBatch::Note(const QByteArray& filePath)
{
    const qsizetype slash = filePath.lastIndexOf('/');
    const QByteArray path = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : filePath.left(slash);
    for (const Folder& folder : m_folders)
        if (folder.path == path)
            return m_takes;
    // Opened before the file's first byte: the sync of its file system then
    // reports what the disk refused of it, and of nothing written before. A
    // folder that does not open leaves the file to sync itself.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return std::make_shared<const bool>(false);
    }
    m_folders.push_back({ path, fd, st.st_dev });
    return m_takes;
}

bool CSyncBatch::Sync(int* code, QString* error)
{
    // What is committed from now on syncs itself.
    *m_takes = false;
    m_takes = std::make_shared<bool>(true);
    int failure = 0;
    std::vector<dev_t> synced;
    for (const Folder& folder : m_folders) {
        if (std::find(synced.begin(), synced.end(), folder.device) == synced.end()) {
            synced.push_back(folder.device);
            if (::syncfs(folder.fd) != 0 && failure == 0)
                failure = errno;
        }
        if (::fsync(folder.fd) != 0 && errno != EINVAL && failure == 0)
            failure = errno;
        ::close(folder.fd);
    }
    m_folders.clear();
    if (failure == 0)
        return true;
    if (code)
        *code = failure;
    return Failed(error, failure);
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
