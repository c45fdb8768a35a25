#pragma once

#include <QString>

#include <functional>

class CArchive;
class CArchiveException;

// The data files of the named lists (views, filters): read whole at start,
// written back through a temporary file and removed when the list is empty.

// Reads the list file of the extension into read; a missing or unreadable file
// is an empty list. An archive fault goes to onFault with the file's path.
void ReadListFile(const QString& extension, const std::function<void(CArchive&)>& read,
                  const std::function<void(const QString& path, const CArchiveException& fault)>& onFault);

// Removes the list file when the list is empty, otherwise writes what write
// puts in the archive. A failure goes to onError with the path and the reason.
void WriteListFile(const QString& extension, bool empty, const std::function<void(CArchive&)>& write,
                   const std::function<void(const QString& path, const QString& error)>& onError);
