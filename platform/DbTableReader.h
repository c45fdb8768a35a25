#pragma once

#include <QSqlDatabase>
#include <QString>

#include "platform/DbTableStream.h"
#include "platform/DbTypes.h"

// Runs the reader program (quorvane-tables, beside the program) on a data
// file of the given format ("access", "dbase", "paradox", "xls") and hands
// what it reads to the handler. The program gets a time and an amount of
// output in proportion to the file; a reader that dies, takes longer or
// writes more, or a stream that does not fit, ends with readError. A reader
// that reports its own error ends with that error.
bool RunTableReader(const QString& format, const QString& localPath, CDbTableStreamHandler& handler,
                    const QString& readError, DbError& error);

// What one run of the reader program may take: processor time, time on the
// clock, output and address space.
struct ReaderLimits {
    qint64 cpuMs = 0;
    qint64 wallMs = 0;
    qint64 outputBytes = 0;
    qint64 memoryBytes = 0;
};
// A table file's reader: a second of processor time and output in proportion
// to the file.
ReaderLimits TableReaderLimits(qint64 fileSize);

// The two halves of RunTableReader: the reader program's whole output, and
// that output handed to the handler. Without limits, a table file's.
bool RunReaderProgram(const QString& format, const QString& localPath, QByteArray& output, const QString& readError,
                      DbError& error);
bool RunReaderProgram(const QString& format, const QString& localPath, QByteArray& output, const QString& readError,
    DbError& error, const ReaderLimits& limits);
bool HandTableStream(const QByteArray& output, CDbTableStreamHandler& handler, const QString& readError, DbError& error);
// A table stream's tables written into the given (open) SQLite database: each
// table with its columns' declared types and its primary key.
bool StoreTableStream(const QByteArray& stream, QSqlDatabase& target, const QString& readError, DbError& error);

// Reads the tables of such a file into the given (open) SQLite database.
bool LoadTablesThroughReader(const QString& format, const QString& localPath, QSqlDatabase& target,
                             const QString& readError, DbError& error);

// The reader program's path.
QString TableReaderPath();
