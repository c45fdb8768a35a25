#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include <sys/types.h>

#include "platform/CheckedFile.h"

// Label files and stores hold Windows-shaped paths (".\pic.bmp",
// "..\data\x.csv", "C:\labels\a.labz"); inside the program those stored forms
// keep their backslashes, because the stored bytes depend on them.

// The local file-system path for a stored path: either separator accepted,
// a relative path resolved against baseFolder. A drive-letter or server path
// stays as it is, so that on this system it is simply not found.
QString MapStoredPath(const QString& stored, const QString& baseFolder = QString());
// The stored form of a local path: separators become backslashes.
QString ToStoredPath(const QString& local);
// The local form of a path that may hold backslashes, without resolving it.
QString ToLocalSeparators(const QString& path);

// Writes the whole file to a temporary file in the same folder and renames it
// over the old one only when everything was written and flushed to the disk.
// A failure leaves the old file and no temporary one, and answers false with
// the system's reason ("No space left on device") in error. The file gets the
// permissions a new file gets (the user's umask applies), or those the old
// file had, but of them only the bits of permissions (0777: all of them) from
// before a byte is written.
//
// The name is replaced, never written through: a link there is followed
// only where the user may trust it (CNameWalk: a link of the user's own keeps
// leading to the file it names, which is replaced), and any other link is
// itself replaced by the file.
bool WriteFileAtomically(
    const QString& path, const QByteArray& bytes, QString* error = nullptr, unsigned permissions = 07777);

class CSyncBatch;
// The same way of writing for a file written piece by piece: a new file of
// its own beside the path, renamed over the old one by Commit once whole. A
// file that is not committed is removed when the object goes, and the old
// one stays. While it is written, the new file is held by a lock that
// RemoveLeftTemporaries looks for: one that a killed program left has none.
class CAtomicFile
{
public:
    CAtomicFile() = default;
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;
    ~CAtomicFile() { Cancel(); }

    // With a batch, Commit leaves the sync to the batch (CSyncBatch::Sync),
    // which learns the file's folder here, before a byte is written; a file
    // committed after the batch's sync (or its end) syncs itself.
    bool Open(const QString& path, unsigned permissions = 07777, CSyncBatch* batch = nullptr);
    bool Write(const char* data, qint64 size);
    // Flushed to the disk (unless a batch syncs it) and renamed over the old file.
    bool Commit();
    // The temporary file goes; the old file stays.
    void Cancel();
    bool IsOpen() const { return m_fd >= 0; }
    // The system's code and words for the last failure ("No space left on device").
    int ErrorCode() const { return m_error; }
    QString ErrorString() const;

    // A temporary name of this kind beside the file name, made new each time,
    // and whether a name is one (of a file name's own, where one is given).
    static QByteArray TemporaryName(const QByteArray& name);
    static bool IsTemporaryName(const QByteArray& entry, const QByteArray& name = QByteArray());
    // Locks a temporary file being made (its descriptor, open for writing):
    // programs that take its kind of lock leave it alone while it is held.
    static bool LockTemporary(int fd);

private:
    bool Fail(int code);

    // The folder the file goes into (O_PATH), its name there and the
    // temporary file's.
    int m_folder = -1;
    QByteArray m_name;
    QByteArray m_temporary;
    int m_fd = -1;
    int m_error = 0;
    // The batch's word that it will still sync what is committed now.
    std::shared_ptr<const bool> m_batchTakes;
};

// Files committed without a sync of their own (CAtomicFile opened with the
// batch), brought to the disk together: a sync of each file costs the disk's
// wait for every file, about 5 ms each on a plain disk. Each file system they
// lie on is synced once (syncfs), which also reports a failure the disk met
// while writing any of them since their folder was first noted, and each
// folder is synced for its names.
class CSyncBatch
{
public:
    CSyncBatch() = default;
    CSyncBatch(const CSyncBatch&) = delete;
    CSyncBatch& operator=(const CSyncBatch&) = delete;
    ~CSyncBatch();

    // The folder (a descriptor of it) of a file about to be written; the
    // answer stays true until the batch has synced or ended.
    std::shared_ptr<const bool> Note(int folder);
    // Brings what was written into the noted folders to the disk, then
    // forgets them. False with the system's code and words when the disk
    // did not take it all.
    bool Sync(int* code = nullptr, QString* error = nullptr);
    bool IsEmpty() const { return m_folders.empty(); }

private:
    struct Folder {
        int fd;
        dev_t device;
        ino_t inode;
    };
    std::vector<Folder> m_folders;
    std::shared_ptr<bool> m_takes = std::make_shared<bool>(true);
};

// Removes the temporary files (CAtomicFile's) that programs killed while
// writing left in the folder, of the file name's only where one is given:
// only this user's regular files, unchanged for kLeftTemporaryAgeSeconds,
// whose lock nobody holds. Answers how many went.
inline constexpr qint64 kLeftTemporaryAgeSeconds = 10 * 60;
int RemoveLeftTemporaries(const QString& folder, const QString& name = QString());

// A copy of the file (open and checked) as a new file of that name, never
// made over anything that is there and never through a link, created with
// no wider permissions than the file has (the user's umask applies). False
// with the system's reason.
bool CopyToNewFile(const CCheckedFile& from, const QString& to, QString* error = nullptr);

class QIODevice;
// Reads what is left of an open device, but never more than limit + 1 bytes
// (so that more than the limit shows), in pieces: QIODevice::read(n) sets
// aside and clears n bytes before it reads, however small the file.
QByteArray ReadAtMost(QIODevice& device, qint64 limit);

// A file named from outside (a label, its picture), read whole, as
// CCheckedFile opens and checks it (CheckedFile.h): only a regular file of a
// disk is read, one larger than limit is refused before a byte is read.
// error: the system's reason when the file did not open.
// links: how the name's links are followed (FileLinks::Own for a file the
// program keeps; every name below the data folder is opened so).
FileRead ReadRegularFile(const QString& path, qint64 limit, QByteArray& bytes, QString* error = nullptr,
    FileLinks links = FileLinks::Any);
// The same checks, the file left open for the caller to read as it goes.
class QFile;
FileRead OpenRegularFile(const QString& path, qint64 limit, QFile& file, QString* error = nullptr,
    FileLinks links = FileLinks::Any);
// The same checks without opening the file.
FileRead CheckRegularFile(const QString& path, qint64 limit);
// Whether the path names a regular file that a disk holds, as CCheckedFile
// judges it: no folder, FIFO or device, and none of the files that the
// kernel's own file systems (/proc, /sys and their kind) make up as they are
// read, which call themselves regular files of no size and hold what the
// kernel knows of the process.
bool IsDiskFile(const QString& path);
