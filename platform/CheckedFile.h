#pragma once

#include <QByteArray>
#include <QString>

#include <limits>

#include <sys/stat.h>

class QFile;

// What came of opening a file named from outside: read (open and checked),
// not opened (the system's reason), no regular file (a folder, FIFO, device
// or socket, a file of the kernel's own file systems, a link not followed),
// or larger than the reader takes.
enum class FileRead { Read, NotOpened, NotRegular, TooLarge };

// How the links of a name are followed where it is opened (CCheckedFile).
enum class FileLinks { Any, Own };

// A file named from outside (a label, a picture, a data source, an archive to
// import), opened once and read only through that descriptor, so that what is
// read is what was checked, whatever the name comes to name meanwhile.
//
// The name is first opened as a descriptor that opens nothing (O_PATH): what
// it leads to is judged on that descriptor, a regular file of a disk within
// the limit (none of the files that the kernel's own file systems, /proc, /sys
// and their kind, make up as they are read, which call themselves regular files
// of no size), and only then is that very file opened, through the
// descriptor, by a call that never waits. So a FIFO or a device that another
// program puts under the name meanwhile is never opened (opening one can act
// on it, or wait). The open file then reads as a file does, waiting for the
// disk.
//
// How the name's links are followed: as the kernel follows them, for a file
// named from outside, as the operator named it; or only those the user may
// trust (CNameWalk, NameWalk.h), for a file the program keeps, and for every
// name below its data folder whoever opens it. A link there that is not
// followed is no file to read (NotRegular).
class CCheckedFile
{
public:
    static constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();

    CCheckedFile() = default;
    ~CCheckedFile();
    CCheckedFile(CCheckedFile&& other) noexcept;
    CCheckedFile& operator=(CCheckedFile&& other) noexcept;
    CCheckedFile(const CCheckedFile&) = delete;
    CCheckedFile& operator=(const CCheckedFile&) = delete;

    // Opens the file by that name and checks it; error: the system's reason
    // when it did not open. Whatever was open before is let go.
    FileRead Open(
        const QString& path, qint64 limit = kNoLimit, QString* error = nullptr, FileLinks links = FileLinks::Any);
    // Judges what the name leads to as Open does, without opening it.
    static FileRead Look(const QString& path, qint64 limit = kNoLimit, FileLinks links = FileLinks::Any);
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    // The name it was opened by, for messages and for what a name tells (its
    // extension); never to be opened again.
    const QString& Path() const { return m_path; }
    // Whether the name led to a file when it was looked at (an open that
    // failed otherwise found nothing there).
    bool Found() const { return m_found; }
    // The system's error number of an open that failed (EACCES: the program
    // may not open it); 0 otherwise.
    int OpenError() const { return m_openError; }
    int Descriptor() const { return m_fd; }
    // What the descriptor showed when it was checked.
    const struct stat& Status() const { return m_status; }
    qint64 Size() const { return qint64(m_status.st_size); }

    // A name under which a library that insists on one opens this very file:
    // the descriptor's own in /proc, which leads to what was opened, whatever
    // lies at the path now. Valid while this object lives.
    QString ProcName() const;
    // A descriptor of its own of the file (close-on-exec, its offset at the
    // start), for a caller that takes it over; -1 where none can be had.
    int Duplicate() const;
    // A file object reading a descriptor of its own of the file from its
    // start, closed with the object; false where it cannot be had.
    bool OpenDevice(QFile& file) const;
    // Up to length bytes from offset, without moving any offset; fewer at
    // the file's end or on a failed read (ReadDescriptorAt).
    QByteArray ReadAt(qint64 offset, qint64 length) const;
    // The file from its start, never more than limit: TooLarge (and nothing)
    // when it holds more by now; NotOpened when a read fails.
    FileRead ReadAll(qint64 limit, QByteArray& bytes) const;

private:
    int m_fd = -1;
    int m_openError = 0;
    bool m_found = false;
    QString m_path;
    struct stat m_status {};
};

// Up to length bytes from offset of an open descriptor, without moving its
// offset; fewer at the file's end or on a failed read.
QByteArray ReadDescriptorAt(int fd, qint64 offset, qint64 length);
