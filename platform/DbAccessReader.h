#pragma once

#include <QSqlDatabase>
#include <QString>

#include "platform/DbTypes.h"

// True when the file starts like a Jet or ACE database (an Access file).
bool IsAccessFile(const QString& localPath);
// True when the file starts like an SQLite database.
bool IsSqliteFile(const QString& localPath);
// Reads every user table of an Access file, with its column types and primary
// key, into the given (empty, open) SQLite database.
bool LoadAccessDatabase(const QString& localPath, QSqlDatabase& target, DbError& error);
