#pragma once

#include <QSqlDatabase>
#include <QString>

#include "platform/DbTypes.h"

// Reads a Paradox table file into the given (open) SQLite database as one
// table named after the file without its extension; the key fields of a
// keyed table become its primary key.
bool LoadParadoxFile(const QString& localPath, QSqlDatabase& target, DbError& error);
