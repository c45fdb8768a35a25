#include "app/core/ZipUnpack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/Helpers.h"
#include "platform/ScopedFd.h"
#include "platform/ZipReader.h"

namespace
{
QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens the folder below dirFd, making it when it is missing, without ever
// following a symbolic link: -1 then, with *unsafe set when something other
// than a folder stands there.
int OpenSubFolder(int dirFd, const QByteArray& name, bool* unsafe)
{
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return -1;
        if (::mkdirat(dirFd, name.constData(), 0777) != 0 && errno != EEXIST)
            return -1;
    } else if (!S_ISDIR(st.st_mode)) {
        *unsafe = true;
        errno = ENOTDIR;
        return -1;
    }
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR))
        *unsafe = true;
    return fd;
}

bool IsDriveName(const QString& part)
{
    return part.size() >= 2 && part.at(1) == QLatin1Char(':') && part.at(0).isLetter();
}
}

bool CZipUnpack::SplitEntryName(const QString& name, QStringList& parts)
{
    parts.clear();
    if (name.isEmpty())
        return false;
    QString local = name;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (local.startsWith(QLatin1Char('/')) || IsDriveName(local))
        return false;
    for (const QString& part : local.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        // ".." leaves the folder; a drive inside a name ("a/C:x") is no
        // name that could come from a real folder either.
        if (part == QLatin1String("..") || IsDriveName(part))
            return false;
        parts << part;
    }
    return true;
}

void CZipUnpack::Fail(int code, const QString& text)
{
    m_failed = true;
    if (m_error)
        m_error(code, text);
}

bool CZipUnpack::CheckEntries(const std::vector<ZipEntry>& entries, const ZipUnpackOptions& options)
{
    const ZipUnpackLimits& limits = options.limits;
    if (qint64(entries.size()) > limits.maxEntries) {
        Fail(kErrorLimits,
            FormatResString(64878, { QString::number(entries.size()), QString::number(limits.maxEntries) }));
        return false;
    }
    quint64 total = 0;
    for (const ZipEntry& entry : entries) {
        QStringList parts;
        if (entry.name.isEmpty()) {
            Fail(kErrorBadName, FormatResString(64875, { Native(options.archive) }));
            return false;
        }
        if (!SplitEntryName(entry.name, parts)) {
            Fail(kErrorBadName, FormatResString(64876, { entry.name }));
            return false;
        }
        if (entry.IsSpecialFile()) {
            Fail(kErrorSpecialFile, FormatResString(64877, { entry.name }));
            return false;
        }
        if (entry.IsFolder())
            continue;
        if (parts.isEmpty()) {
            Fail(kErrorBadName, FormatResString(64876, { entry.name }));
            return false;
        }
        if (entry.size > limits.maxEntryBytes) {
            Fail(kErrorLimits,
                FormatResString(
                    64879, { entry.name, QString::number(entry.size), QString::number(limits.maxEntryBytes) }));
            return false;
        }
        total += entry.size;
        if (total > limits.maxTotalBytes) {
            Fail(kErrorLimits,
                FormatResString(64880, { QString::number(total), QString::number(limits.maxTotalBytes) }));
            return false;
        }
    }
    const QStorageInfo storage(options.destination);
    const qint64 available = storage.isValid() ? storage.bytesAvailable() : -1;
    if (available >= 0 && total > quint64(available)) {
        Fail(kErrorNoSpace, FormatResString(64881, { QString::number(total), QString::number(available) }));
        return false;
    }
    return true;
}

int CZipUnpack::WriteFile(CZipReader& reader, const ZipEntry& entry, int baseFd, const QString& basePath,
    const QStringList& parts, const ZipUnpackOptions& options, quint64& budget, bool* stop)
{
    ScopedFd folder;
    int dirFd = baseFd;
    QString path = basePath;
    const qsizetype folders = entry.IsFolder() ? parts.size() : parts.size() - 1;
    for (qsizetype i = 0; i < folders; ++i) {
        path += QLatin1Char('/') + parts[i];
        bool unsafe = false;
        const int next = OpenSubFolder(dirFd, QFile::encodeName(parts[i]), &unsafe);
        if (next < 0) {
            if (unsafe)
                Fail(kErrorUnsafeTarget, FormatResString(64883, { entry.name, Native(path) }));
            else
                Fail(kErrorWrite, FormatResString(64884, { entry.name, Native(path), SystemText(errno) }));
            return -1;
        }
        folder.Reset(next);
        dirFd = next;
    }
    if (entry.IsFolder())
        return 0;

    const QByteArray name = QFile::encodeName(parts.last());
    path += QLatin1Char('/') + parts.last();
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode)) {
            Fail(kErrorUnsafeTarget, FormatResString(64883, { entry.name, Native(path) }));
            return -1;
        }
        if (!options.overwrite) {
            ++m_kept;
            return 0;
        }
    }
    if (m_file)
        m_file(entry.name, path);

    // The temporary file beside the target is made anew, never opened through a link.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = ".qvz" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::openat(dirFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        Fail(kErrorWrite, FormatResString(64884, { entry.name, Native(path), SystemText(errno) }));
        return -1;
    }
    quint64 written = 0;
    bool ok = reader.InflateTo(entry, fd, std::min(budget, options.limits.maxEntryBytes), &written, m_progress);
    const ZipError inflateError = reader.LastError();
    int closeError = 0;
    if (ok && options.keepDates && entry.modified >= 0) {
        const timespec times[2] = { { time_t(entry.modified), 0 }, { time_t(entry.modified), 0 } };
        ::futimens(fd, times);
    }
    if (::close(fd) != 0 && ok) {
        closeError = errno;
        ok = false;
    }
    if (!ok) {
        ::unlinkat(dirFd, temporary.constData(), 0);
        // Nothing more is unpacked from a damaged or lying archive, nor onto a disk that refuses writes.
        *stop = true;
        if (closeError || inflateError.code == CZipReader::kErrorWrite)
            Fail(kErrorWrite,
                FormatResString(
                    64884, { entry.name, Native(path), closeError ? SystemText(closeError) : inflateError.text }));
        else
            Fail(inflateError.code, FormatResString(64882, { entry.name, inflateError.text }));
        return -1;
    }
    budget -= written;
    int renamed = options.overwrite
        ? ::renameat(dirFd, temporary.constData(), dirFd, name.constData())
        : ::renameat2(dirFd, temporary.constData(), dirFd, name.constData(), RENAME_NOREPLACE);
    if (renamed != 0 && !options.overwrite && errno == EINVAL) {
        // A file system without the no-replace rename: a hard link never replaces either.
        renamed = ::linkat(dirFd, temporary.constData(), dirFd, name.constData(), 0);
        if (renamed == 0)
            ::unlinkat(dirFd, temporary.constData(), 0);
    }
    if (renamed != 0) {
        const int error = errno;
        ::unlinkat(dirFd, temporary.constData(), 0);
        if (error == EEXIST && !options.overwrite) {
            ++m_kept;
            return 0;
        }
        if (error == EISDIR || error == ENOTDIR)
            Fail(kErrorUnsafeTarget, FormatResString(64883, { entry.name, Native(path) }));
        else
            Fail(kErrorWrite, FormatResString(64884, { entry.name, Native(path), SystemText(error) }));
        return -1;
    }
    m_unpacked << path;
    return 1;
}

bool CZipUnpack::Run(const ZipUnpackOptions& options)
{
    m_unpacked.clear();
    m_kept = 0;
    m_failed = false;

    CZipReader reader;
    if (!reader.Open(options.archive)) {
        Fail(reader.LastError().code, reader.LastError().text);
        return false;
    }
    if (!CheckEntries(reader.Entries(), options))
        return false;

    const auto openBase = [this](const QString& folder, QString& canonical) {
        canonical = QFileInfo(folder).canonicalFilePath();
        const int fd = canonical.isEmpty()
            ? -1
            : ::open(QFile::encodeName(canonical).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            Fail(kErrorDestination, FormatResString(64887, { Native(folder), SystemText(errno) }));
        return fd;
    };
    QString base;
    ScopedFd baseFd(openBase(options.destination, base));
    if (baseFd.Get() < 0)
        return false;
    QString divertBase;
    ScopedFd divertFd;
    if (!options.divertedNames.isEmpty()) {
        divertFd.Reset(openBase(options.divertFolder, divertBase));
        if (divertFd.Get() < 0)
            return false;
    }

    int files = 0;
    qint64 bytes = 0;
    for (const ZipEntry& entry : reader.Entries())
        if (!entry.IsFolder()) {
            ++files;
            bytes += qint64(entry.size);
        }
    if (m_total)
        m_total(files, bytes);

    quint64 budget = options.limits.maxTotalBytes;
    bool stop = false;
    for (const ZipEntry& entry : reader.Entries()) {
        QStringList parts;
        SplitEntryName(entry.name, parts);
        if (parts.isEmpty())
            continue;
        const bool diverted = options.divertedNames.contains(parts.join(QLatin1Char('/')));
        WriteFile(reader, entry, diverted ? divertFd.Get() : baseFd.Get(), diverted ? divertBase : base, parts, options,
            budget, &stop);
        if (stop)
            break;
    }
    return !m_failed;
}
