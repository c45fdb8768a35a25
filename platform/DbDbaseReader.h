#pragma once

#include <QSqlDatabase>
#include <QString>

#include "platform/DbTypes.h"

// Reads a dBASE file into the given (open) SQLite database as one table named
// after the file without its extension, the way a folder of dBASE files
// names its tables. Deleted records are left out.
bool LoadDbaseFile(const QString& localPath, QSqlDatabase& target, DbError& error);
