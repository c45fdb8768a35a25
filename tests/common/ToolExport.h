#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// A delimited text file as another program exports it: Debian's sqlite3
// shell runs the statements on a database in memory and writes what the last
// SELECT gives, with a header line, in the mode given ("-csv": commas,
// quotes where needed and CR LF; "-tabs": tabs and LF). Empty when the file
// was written, else why not.
inline QString ExportWithSqliteShell(const QString& path, const char* mode, const QString& statements)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return QStringLiteral("the sqlite3 shell is not installed");
    QProcess process;
    process.setStandardOutputFile(path);
    process.start(shell,
        { QStringLiteral("-batch"), QStringLiteral("-header"), QLatin1String(mode), QStringLiteral(":memory:"),
            statements });
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("sqlite3 %1 failed: %2")
            .arg(QLatin1String(mode), QString::fromLocal8Bit(process.readAllStandardError()));
    return QString();
}
