#include "platform/LocalPath.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/NameWalk.h"
#include "platform/ScopedFd.h"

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

namespace
{
// The byte a temporary file's lock covers: far past any length a file has,
// so that it never meets a lock that SQLite takes of a database made there.
constexpr off_t kTemporaryLockByte = off_t(1) << 62;
constexpr char kTemporarySuffix[] = ".tmp";
constexpr int kTemporaryMarkDigits = 8;
// The longest name a folder holds.
constexpr qsizetype kMaxNameBytes = 255;

QByteArray TemporaryStem(const QByteArray& name)
{
    const qsizetype room = kMaxNameBytes - 1 - kTemporaryMarkDigits - qsizetype(sizeof kTemporarySuffix - 1);
    return name.left(room);
}
} // namespace

QByteArray CAtomicFile::TemporaryName(const QByteArray& name)
{
    const quint32 mark = QRandomGenerator::global()->generate();
    return TemporaryStem(name) + '.' + QByteArray::number(mark, 16).rightJustified(kTemporaryMarkDigits, '0')
        + kTemporarySuffix;
}

bool CAtomicFile::IsTemporaryName(const QByteArray& entry, const QByteArray& name)
{
    const qsizetype tail = 1 + kTemporaryMarkDigits + qsizetype(sizeof kTemporarySuffix - 1);
    if (entry.size() <= tail || !entry.endsWith(kTemporarySuffix))
        return false;
    const qsizetype stem = entry.size() - tail;
    if (entry.at(stem) != '.')
        return false;
    for (qsizetype i = stem + 1; i < stem + 1 + kTemporaryMarkDigits; ++i) {
        const char c = entry.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return name.isEmpty() || entry.left(stem) == TemporaryStem(name);
}

bool CAtomicFile::LockTemporary(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kTemporaryLockByte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool CAtomicFile::Open(const QString& path, unsigned permissions, CSyncBatch* batch)
{
    Cancel();
    m_error = 0;
    m_batchTakes.reset();
    // The name, with only the links the user may trust followed: a link
    // another user put there is replaced, never written through.
    CNameWalk walk;
    if (!walk.WalkPath(path))
        return Fail(walk.Error());
    const bool exists = walk.Exists() && !walk.IsRefusedLink();
    const struct stat old = walk.Status();
    if (exists && S_ISDIR(old.st_mode))
        return Fail(EISDIR);
    // A file its owner made read-only stays as it is.
    if (exists && ::faccessat(walk.Folder(), walk.Name().constData(), W_OK, 0) != 0)
        return Fail(errno);
    m_folder = ::fcntl(walk.Folder(), F_DUPFD_CLOEXEC, 3);
    if (m_folder < 0)
        return Fail(errno);
    m_name = walk.Name();
    if (batch)
        m_batchTakes = batch->Note(m_folder);
    // A new file of its own beside the target, made with the permissions a
    // new file gets (the user's umask applies), or those the old file has.
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        m_temporary = TemporaryName(m_name);
        m_fd = ::openat(m_folder, m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            0666 & permissions);
        if (m_fd < 0 && errno != EEXIST) {
            m_temporary.clear();
            return Fail(errno);
        }
    }
    if (m_fd < 0) {
        m_temporary.clear();
        return Fail(EEXIST);
    }
    // A file system without such locks leaves the file to its age alone.
    LockTemporary(m_fd);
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
    if (code == 0 && ::renameat(m_folder, m_temporary.constData(), m_folder, m_name.constData()) != 0)
        code = errno;
    if (code != 0)
        return Fail(code);
    m_temporary.clear();
    ::close(m_folder);
    m_folder = -1;
    return true;
}

void CAtomicFile::Cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlinkat(m_folder, m_temporary.constData(), 0);
        m_temporary.clear();
    }
    if (m_folder >= 0) {
        ::close(m_folder);
        m_folder = -1;
    }
}

CSyncBatch::~CSyncBatch()
{
    *m_takes = false;
    for (const Folder& folder : m_folders)
        ::close(folder.fd);
}

std::shared_ptr<const bool> CSyncBatch::Note(int folder)
{
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return std::make_shared<const bool>(false);
    for (const Folder& noted : m_folders)
        if (noted.device == st.st_dev && noted.inode == st.st_ino)
            return m_takes;
    // Opened before the file's first byte: the sync of its file system then
    // reports what the disk refused of it, and of nothing written before. A
    // folder that does not open leaves the file to sync itself.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::make_shared<const bool>(false);
    m_folders.push_back({ fd, st.st_dev, st.st_ino });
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

int RemoveLeftTemporaries(const QString& folder, const QString& name)
{
    const ScopedFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0)
        return 0;
    const QByteArray own = QFile::encodeName(name);
    std::vector<QByteArray> entries;
    {
        DIR* list = ::fdopendir(::fcntl(dir.Get(), F_DUPFD_CLOEXEC, 3));
        if (!list)
            return 0;
        while (const struct dirent* entry = ::readdir(list)) {
            const QByteArray entryName(entry->d_name);
            if (CAtomicFile::IsTemporaryName(entryName, own))
                entries.push_back(entryName);
        }
        ::closedir(list);
    }
    const uid_t user = ::geteuid();
    const time_t now = ::time(nullptr);
    int removed = 0;
    for (const QByteArray& entry : entries) {
        struct stat named {};
        if (::fstatat(dir.Get(), entry.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
            || named.st_uid != user || now - named.st_mtime < kLeftTemporaryAgeSeconds)
            continue;
        const ScopedFd file(
            ::openat(dir.Get(), entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (file.Get() < 0 || ::fstat(file.Get(), &opened) != 0 || opened.st_ino != named.st_ino
            || opened.st_dev != named.st_dev)
            continue;
        // Held: its writer lives and still writes it. A file system that
        // cannot say leaves the file where it is.
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = kTemporaryLockByte;
        probe.l_len = 1;
        if (::fcntl(file.Get(), F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK)
            continue;
        struct stat still {};
        if (::fstatat(dir.Get(), entry.constData(), &still, AT_SYMLINK_NOFOLLOW) == 0 && still.st_ino == named.st_ino
            && still.st_dev == named.st_dev && ::unlinkat(dir.Get(), entry.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

bool CopyToNewFile(const CCheckedFile& from, const QString& to, QString* error)
{
    if (!from.IsOpen())
        return Failed(error, EBADF);
    CNameWalk walk;
    if (!walk.WalkPath(to))
        return Failed(error, walk.Error());
    if (walk.Exists())
        return Failed(error, EEXIST);
    const int fd = ::openat(walk.Folder(), walk.Name().constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
        from.Status().st_mode & 0666);
    if (fd < 0)
        return Failed(error, errno);
    int code = 0;
    char piece[64 * 1024];
    for (off_t offset = 0; code == 0;) {
        const ssize_t got = ::pread(from.Descriptor(), piece, sizeof piece, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            code = errno;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got && code == 0;) {
            const ssize_t n = ::write(fd, piece + done, size_t(got - done));
            if (n > 0)
                done += n;
            else if (n == 0)
                code = ENOSPC;
            else if (errno != EINTR)
                code = errno;
        }
        offset += got;
    }
    if (code == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code == 0)
        return true;
    ::unlinkat(walk.Folder(), walk.Name().constData(), 0);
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

FileRead OpenRegularFile(const QString& path, qint64 limit, QFile& file, QString* error, FileLinks links)
{
    CCheckedFile checked;
    if (const FileRead result = checked.Open(path, limit, error, links); result != FileRead::Read)
        return result;
    if (!checked.OpenDevice(file)) {
        if (error)
            *error = file.errorString();
        return FileRead::NotOpened;
    }
    return FileRead::Read;
}

FileRead ReadRegularFile(const QString& path, qint64 limit, QByteArray& bytes, QString* error, FileLinks links)
{
    bytes.clear();
    CCheckedFile checked;
    if (const FileRead result = checked.Open(path, limit, error, links); result != FileRead::Read)
        return result;
    return checked.ReadAll(limit, bytes);
}

FileRead CheckRegularFile(const QString& path, qint64 limit)
{
    return CCheckedFile::Look(path, limit);
}

bool IsDiskFile(const QString& path)
{
    return CCheckedFile::Look(path) == FileRead::Read;
}
