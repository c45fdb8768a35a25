#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// A delimited text file as another program exports it: Debian's sqlite3
// shell runs the statements on a database in memory and writes what the last
// SELECT gives, as its options say ("-header", "-noheader"; "-csv": commas,
// quotes where needed and CR LF; "-tabs": tabs and LF; "-separator" and its
// text after "-csv": that separator, quotes where needed). Empty when the file
// was written, else why not.
inline QString ExportWithSqliteShell(const QString& path, const QStringList& options, const QString& statements)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return QStringLiteral("the sqlite3 shell is not installed");
    QProcess process;
    process.setStandardOutputFile(path);
    process.start(shell, QStringList { QStringLiteral("-batch") } + options + QStringList { QStringLiteral(":memory:"), statements });
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("sqlite3 %1 failed: %2")
            .arg(options.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAllStandardError()));
    return QString();
}

// The same with a header line, in the mode given.
inline QString ExportWithSqliteShell(const QString& path, const char* mode, const QString& statements)
{
    return ExportWithSqliteShell(path, { QStringLiteral("-header"), QLatin1String(mode) }, statements);
}

// Whether Debian's sqlite3 shell is there to write and read files as another
// program does.
inline bool SqliteShellInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(); }

// Runs statements with Debian's sqlite3 shell on a database file, as another
// program reads and writes it; what the shell writes (a row a line, cells
// between '|') goes to output. Empty when they ran, else why not.
inline QString RunSqliteShell(const QString& database, const QString& statements, QStringList* output = nullptr)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return QStringLiteral("the sqlite3 shell is not installed");
    QProcess process;
    process.start(shell, { QStringLiteral("-batch"), QStringLiteral("-bail"), database, statements });
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("sqlite3 failed: %1").arg(QString::fromLocal8Bit(process.readAllStandardError()));
    if (output) {
        *output = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        if (!output->isEmpty() && output->last().isEmpty())
            output->removeLast();
    }
    return QString();
}
