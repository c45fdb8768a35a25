#pragma once

// Data files that hold wide numbers, and texts that look like numbers, each
// written by another program: a dBASE table and an Excel workbook by
// Debian's python3 (tests/data/sources/write-wide.py), a dBASE III table
// with its memo file by Debian's XBase Perl module (tests/data/dbase-memo),
// a delimited text file
// exported by Debian's sqlite3 shell with a SCHEMA.INI that makes its columns
// memos, and an SQLite file that the shell fills with doubles. With each
// file, the text that each field of each record holds.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "database/DatabaseLink.h"
#include "tests/common/TestSupport.h"
#include "tests/common/ToolExport.h"

namespace widesources
{
struct Field {
    QString name;
    // A number of the source's own that the session writes: its '.' is the
    // session's decimal separator. Any other field's text is the file's.
    bool inSession = false;
};

struct Source {
    const char* name;
    int kind;
    QString path;
    QString table;
    QList<Field> fields;
    QList<QStringList> records; // each field's text, in the fields' order
    // Each field's type word as the link lists it in this session; empty
    // where the test does not look.
    QStringList typeWords;

    // A record's texts as the session shows them.
    QStringList Shown(int record) const
    {
        QStringList texts = records[record];
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (fields[i].inSession)
                texts[i].replace(QLatin1Char('.'), QLocale().decimalPoint());
        return texts;
    }
};

inline const QString kLongText
    = QStringLiteral("Zutaten: ") + QStringLiteral("Weizenmehl, Wasser, Salz, Hefe; ").repeated(9);
inline const QStringList kNumberLikeTexts = { QStringLiteral("00123"), QStringLiteral("000000000000000001"),
    QStringLiteral("89490200001234567890"), QStringLiteral("1.50"), QStringLiteral("+5"), QStringLiteral("1e3"),
    QStringLiteral("-0") };

inline QString RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString();
}

// Writes the files into folder and describes them; the reason when a
// program that writes them is missing (the test skips) or failed.
inline QString Write(const QString& folder, QList<Source>& sources, bool* missing)
{
    *missing = true;
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable())
        return QStringLiteral("Debian's python3 is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        return QStringLiteral("Debian's sqlite3 shell is not installed");
    *missing = false;
    const QString script = QStringLiteral(QUORVANE_TEST_DATA "/sources/write-wide.py");
    const QDir dir(folder);
    sources.clear();

    Source dbase { "dBASE", 1, dir.filePath(QStringLiteral("wide.dbf")), QStringLiteral("wide"), {}, {}, {} };
    for (const char* name : { "ICCID", "AMOUNT", "QTY", "RATE", "PRICE", "NAME" })
        dbase.fields.append({ QString::fromLatin1(name) });
    dbase.records = { { "89490200001234567890", "1234567890123.45", "42", "0.1250", "12.50", "first" },
        { "89490200001234567891", "-0.05", "7", "2.5000", "3.99", "second" } };
    // A decimal stays a number where the session writes it as the file does.
    const bool point = QLocale().decimalPoint() == QLatin1String(".");
    dbase.typeWords = { "Text", point ? "Double" : "Text", "Double", "Text", "Text", "Text" };
    if (const QString failed = RunProgram(python, { script, QStringLiteral("dbase"), dbase.path }); !failed.isEmpty())
        return failed;
    sources.append(dbase);

    // Memo fields, read from the memo file beside the table: a text over
    // several blocks, one that looks like a number, and none.
    Source memos { "dBASE memo", 1, dir.filePath(QStringLiteral("notes.dbf")), QStringLiteral("notes"), {}, {}, {} };
    for (const char* suffix : { "dbf", "dbt" })
        if (!QFile::copy(QStringLiteral(QUORVANE_TEST_DATA "/dbase-memo/memo3.") + QLatin1String(suffix),
                dir.filePath(QStringLiteral("notes.") + QLatin1String(suffix))))
            return QStringLiteral("the dBASE memo table could not be copied");
    memos.fields = { { QStringLiteral("NAME") }, { QStringLiteral("NOTE") } };
    QString lines;
    for (int i = 1; i <= 30; ++i)
        lines += QStringLiteral("Line %1 of a note that spans more than one memo block.\r\n").arg(i, 3, 10, QLatin1Char('0'));
    memos.records = { { QStringLiteral("SHORT"), QStringLiteral("Fragile \u00fc\u00e9 \u20ac handle with care") },
        { QStringLiteral("LONG"), lines }, { QStringLiteral("DIGITS"), QStringLiteral("00123") },
        { QStringLiteral("EMPTY"), QString() } };
    memos.typeWords = { "Text", "Memo" };
    sources.append(memos);

    Source workbook { "Excel", kSourceKindExcel, dir.filePath(QStringLiteral("wide.xlsx")), QStringLiteral("Wide$"), {}, {}, {} };
    workbook.fields = { { QStringLiteral("Code") }, { QStringLiteral("Sum"), true }, { QStringLiteral("Memo") },
        { QStringLiteral("Ref") } };
    const QStringList texts = kNumberLikeTexts + QStringList { kLongText };
    for (qsizetype i = 0; i < texts.size(); ++i)
        workbook.records.append({ i == 0 ? QStringLiteral("123456789012345000")
                    : i == 1 ? QStringLiteral("89490200001234600000")
                             : QString(),
            i == 0 ? QStringLiteral("0.3") : i == 1 ? QStringLiteral("2.5") : QString(), texts[i],
            i == 0 ? QStringLiteral("A-1") : i == 1 ? QStringLiteral("123456789012345000") : QString() });
    workbook.typeWords = { "Double", "Double", "Memo", "Text" };
    if (const QString failed = RunProgram(python, { script, QStringLiteral("xlsx"), workbook.path });
        !failed.isEmpty())
        return failed;
    sources.append(workbook);

    // Every column holds the texts that look like numbers; the guessed one a
    // long text too, which makes it a memo.
    Source text { "text", kSourceKindText, dir.filePath(QStringLiteral("memo.csv")), QStringLiteral("memo#csv"), {}, {}, {} };
    text.fields = { { QStringLiteral("Code") }, { QStringLiteral("Other") }, { QStringLiteral("Control") },
        { QStringLiteral("Guessed") } };
    QStringList selects;
    for (const QString& value : kNumberLikeTexts) {
        text.records.append({ value, value, value, value });
        selects << QStringLiteral("SELECT '%1' AS Code, '%1' AS Other, '%1' AS Control, '%1' AS Guessed").arg(value);
    }
    text.records.append({ QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), kLongText });
    selects << QStringLiteral("SELECT 'x', 'x', 'x', '%1'").arg(kLongText);
    text.typeWords = { "Memo", "Memo", "Text", "Memo" };
    if (const QString failed = ExportWithSqliteShell(text.path, "-csv", selects.join(QStringLiteral(" UNION ALL ")));
        !failed.isEmpty())
        return failed;
    if (WriteFileBytes(folder, QStringLiteral("SCHEMA.INI"),
            "[memo.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\nCol1=\"Code\" Memo\r\n"
            "Col2=\"Other\" LongChar\r\nCol3=\"Control\" Text\r\n")
            .isEmpty())
        return QStringLiteral("SCHEMA.INI could not be written");
    sources.append(text);

    Source doubles { "SQLite", kSourceKindAccess, dir.filePath(QStringLiteral("rates.db")), QStringLiteral("rates"), {}, {}, {} };
    doubles.fields = { { QStringLiteral("Rate"), true } };
    // A REAL's shortest decimal, every digit of it: 0.1 + 0.2 is no 0.3.
    doubles.records = { { "1234567890123.45" }, { "0.30000000000000004" }, { "2.5" } };
    if (const QString failed = RunProgram(QStandardPaths::findExecutable(QStringLiteral("sqlite3")),
            { doubles.path,
                QStringLiteral("CREATE TABLE rates (Id INTEGER PRIMARY KEY, Rate REAL); "
                               "INSERT INTO rates VALUES (1, 1234567890123.45), (2, 0.1 + 0.2), (3, 2.5);") });
        !failed.isEmpty())
        return failed;
    sources.append(doubles);
    return QString();
}

// The sources written into the folder as sources, in a test that skips where a
// program that writes them is missing.
#define QV_WIDE_SOURCES_OR_SKIP(folder, sources)                                                              \
    QList<widesources::Source> sources;                                                                       \
    {                                                                                                         \
        bool qvMissing = false;                                                                               \
        const QString qvWhy = widesources::Write(folder, sources, &qvMissing);                                \
        if (qvMissing)                                                                                        \
            GTEST_SKIP() << qvWhy.toStdString();                                                              \
        ASSERT_TRUE(qvWhy.isEmpty()) << qvWhy.toStdString();                                                  \
    }

// The link connected to the source's table, its records open.
inline bool Open(CDatabaseLink& link, const Source& source)
{
    link.Close();
    link.SetKind(source.kind);
    link.m_header = true;
    link.m_fieldSchema.clear();
    if (!link.Connect(source.path, true))
        return false;
    link.m_mode = 0;
    return link.OpenTable(source.table) && link.OpenRecordset() == source.records.size();
}
} // namespace widesources
