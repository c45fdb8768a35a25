#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct ZipEntry;

// How much one import may unpack. An archive that declares more is refused
// before anything is written; an entry that inflates to more is stopped.
struct ZipUnpackLimits {
    static constexpr qint64 kMaxEntries = 20000;
    static constexpr quint64 kMaxEntryBytes = quint64(4) << 30;
    static constexpr quint64 kMaxTotalBytes = quint64(16) << 30;

    qint64 maxEntries = kMaxEntries;
    quint64 maxEntryBytes = kMaxEntryBytes;
    quint64 maxTotalBytes = kMaxTotalBytes;
};

struct ZipUnpackOptions {
    QString archive;
    QString destination;
    // An existing file is replaced (else kept as it is).
    bool overwrite = true;
    // Files get the dates the archive stores (else the time of unpacking).
    bool keepDates = true;
    ZipUnpackLimits limits;
    // Entries of these names (as they come out of the archive: '/' between
    // folders) go into this other folder instead of the destination.
    QStringList divertedNames;
    QString divertFolder;
};

// Unpacks an archive from outside into one folder, and nowhere else.
//
// Every entry is checked before anything is written: the archive is refused
// when a name is empty, absolute (a leading separator or a drive), or holds a
// ".." part (either separator counts), when an entry is a link or another
// special file, or when the entries or their declared sizes exceed the limits
// or the destination's free space. While unpacking, folders are made only
// below the destination, no symbolic link on the way or at a target is
// followed (that entry fails), an entry yielding more than it declared stops
// the unpacking, and each file is written to a temporary file beside its
// target and renamed over it only when complete.
class CZipUnpack
{
public:
    // Codes of the errors reported beside the library's own.
    enum : int {
        kErrorBadName = 1010,
        kErrorSpecialFile = 1011,
        kErrorLimits = 1012,
        kErrorNoSpace = 1013,
        kErrorUnsafeTarget = 1020,
        kErrorWrite = 1021,
        kErrorDestination = 1022,
    };

    // Before unpacking: the number of files and the bytes they declare.
    void SetTotalHandler(std::function<void(int files, qint64 bytes)> handler) { m_total = std::move(handler); }
    // A file begins: its name in the archive and the path it goes to.
    void SetFileHandler(std::function<void(const QString& name, const QString& path)> handler)
    {
        m_file = std::move(handler);
    }
    void SetProgressHandler(std::function<void(qint64 bytes)> handler) { m_progress = std::move(handler); }
    // Every error as it happens, with a text that names the entry.
    void SetErrorHandler(std::function<void(int code, const QString& text)> handler) { m_error = std::move(handler); }

    // True when every entry was unpacked or kept.
    bool Run(const ZipUnpackOptions& options);

    // Full paths of the files written, in the archive's order (diverted ones included).
    const QStringList& UnpackedFiles() const { return m_unpacked; }
    int KeptFiles() const { return m_kept; }
    bool Failed() const { return m_failed; }

    // The parts of an entry's name below the destination ('/' and '\' both
    // separate; "." and empty parts dropped); false when the name is empty or
    // would leave the destination.
    static bool SplitEntryName(const QString& name, QStringList& parts);

private:
    void Fail(int code, const QString& text);
    bool CheckEntries(const std::vector<ZipEntry>& entries, const ZipUnpackOptions& options);
    // 1 written, 0 kept, -1 failed (reported); *stop when nothing more may be unpacked.
    int WriteFile(class CZipReader& reader, const ZipEntry& entry, int baseFd, const QString& basePath,
        const QStringList& parts, const ZipUnpackOptions& options, quint64& budget, bool* stop);

    std::function<void(int, qint64)> m_total;
    std::function<void(const QString&, const QString&)> m_file;
    std::function<void(qint64)> m_progress;
    std::function<void(int, const QString&)> m_error;
    QStringList m_unpacked;
    int m_kept = 0;
    bool m_failed = false;
};
