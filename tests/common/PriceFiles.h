#pragma once

// A shop's price lists as other programs write them: a dBASE table with its
// memo file and a workbook written byte by byte by Debian's python3, an
// SQLite file by its sqlite3 module (tests/data/sources/write-prices.py,
// which says what each holds).

#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace pricefiles
{
inline const QString kPython = QStringLiteral("/usr/bin/python3");

// Writes the file of that kind ("dbase", "xlsx", "sqlite") at path: empty,
// or why it could not.
inline QString Write(const QString& kind, const QString& path)
{
    QProcess python;
    python.start(kPython, { QStringLiteral(QUORVANE_TEST_DATA "/sources/write-prices.py"), kind, path });
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return QStringLiteral("write-prices.py %1 failed: %2").arg(kind, QString::fromLocal8Bit(python.readAllStandardError()));
    return QString();
}
} // namespace pricefiles

// Writes the file in a test that skips where python3 is missing.
#define QV_PRICE_FILE_OR_SKIP(kind, path)                                                                     \
    do {                                                                                                      \
        if (!QFileInfo(pricefiles::kPython).isExecutable())                                                   \
            GTEST_SKIP() << "Debian's python3 is not installed";                                              \
        const QString qvFailed = pricefiles::Write(QStringLiteral(kind), path);                               \
        ASSERT_TRUE(qvFailed.isEmpty()) << qvFailed.toStdString();                                            \
    } while (false)
