#pragma once

#include <QSqlDatabase>
#include <QString>

#include "platform/DbTypes.h"

// Reads every sheet of a Lotus 1-2-3 worksheet (.wks, .wk1, .wk3, .wk4; also
// the Works and Symphony worksheets of the same family) into the given (open)
// SQLite database as a table named after the sheet ("Sheet1" ...). The
// first row of a sheet names its columns; empty header cells name them F1,
// F2, ... A column whose values are all numbers reads as Double, all dates or
// times as Date, all truth values as Boolean; any other column reads as text,
// in which a number cell stays the number the sheet shows (DbDeclaredAnyKind).
// A file that is not such a worksheet (a 1-2-3 97 compound file is not), one
// protected by a password, a damaged one and one beyond the reader's limits
// answer false with the error set.
bool LoadLotusFile(const QString& localPath, QSqlDatabase& target, DbError& error);
