#pragma once

#include <QByteArray>
#include <QString>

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
bool WriteFileAtomically(
    const QString& path, const QByteArray& bytes, QString* error = nullptr, unsigned permissions = 07777);

class QIODevice;
// Reads what is left of an open device, but never more than limit + 1 bytes
// (so that more than the limit shows), in pieces: QIODevice::read(n) sets
// aside and clears n bytes before it reads, however small the file.
QByteArray ReadAtMost(QIODevice& device, qint64 limit);

// A file named from outside (a label, its picture), read whole, as
// CCheckedFile opens and checks it (CheckedFile.h): only a regular file of a
// disk is read, one larger than limit is refused before a byte is read.
// error: the system's reason when the file did not open.
FileRead ReadRegularFile(const QString& path, qint64 limit, QByteArray& bytes, QString* error = nullptr);
// The same checks, the file left open for the caller to read as it goes.
class QFile;
FileRead OpenRegularFile(const QString& path, qint64 limit, QFile& file, QString* error = nullptr);
// The same checks without the read.
FileRead CheckRegularFile(const QString& path, qint64 limit);
// Whether the path names a regular file that a disk holds: no folder, FIFO or
// device, and none of the files that the kernel's own file systems (/proc,
// /sys and their kind) make up as they are read, which call themselves
// regular files of no size and hold what the kernel knows of the process.
bool IsDiskFile(const QString& path);
