#pragma once

#include <QSqlDatabase>
#include <QString>

#include "platform/DbTypes.h"

// Reads every worksheet of an Excel workbook (.xlsx, .xlsm) into the given
// (open) SQLite database as a table named after the sheet with "$" appended.
// With header set the first row of a sheet names its columns; otherwise, and
// for empty header cells, they are named F1, F2, ... A column whose values are
// all numbers reads as Double, all dates as Date, all truth values as
// Boolean; any other column reads as text, in which a number cell stays the
// number the sheet shows (DbDeclaredAnyKind).
bool LoadXlsxFile(const QString& localPath, bool header, QSqlDatabase& target, DbError& error);
// The same for the older binary workbooks (.xls).
bool LoadXlsFile(const QString& localPath, bool header, QSqlDatabase& target, DbError& error);
