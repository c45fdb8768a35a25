#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "platform/CheckedFile.h"
#include "platform/DbTypes.h"

// True when the file starts like a Jet or ACE database (an Access file).
bool IsAccessFile(const QString& localPath);
// The same of a file's first bytes (at least 32 of them).
bool IsAccessHead(const QByteArray& head);
// True when the file starts like an SQLite database.
bool IsSqliteFile(const QString& localPath);
bool IsSqliteHead(const QByteArray& head);
// Reads every user table of an Access file, with its column types and primary
// key, into the given (empty, open) SQLite database, and its saved queries
// as views; refused names those left out as unsafe to run, with the reason.
bool LoadAccessDatabase(const QString& localPath, QSqlDatabase& target, DbError& error, QStringList* refused = nullptr);
// The same of a file opened and checked before: the reader reads that file.
bool LoadAccessDatabase(const CCheckedFile& file, QSqlDatabase& target, DbError& error, QStringList* refused = nullptr);
