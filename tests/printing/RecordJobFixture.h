#pragma once

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "database/DatabaseLink.h"
#include "platform/StringTable.h"
#include "printing/PrintRun.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "tests/printing/PrintJobFixture.h"
#include "tests/printing/RecordFieldsHost.h"
#include "variables/DataTree.h"
#include "variables/ScriptLocale.h"
#include "variables/VariableList.h"

// The refusal a message tells of: a record's label refused names the record
// before the refusal's own words, which are told by the string they were
// made from.
inline int RecordRefusalId(const MessageRequest& message)
{
    if (message.stringId != 64213)
        return message.stringId;
    const QString refusal = message.text.section(QStringLiteral("\n\n"), 1);
    for (int id : { 65322, 65321, 65320, 65340, 64209, 64208 }) {
        const QString pattern
            = QRegularExpression::escape(LoadResString(id)).replace(QLatin1String("\\%s"), QLatin1String(".*"));
        if (QRegularExpression(
                QLatin1Char('^') + pattern + QLatin1Char('$'), QRegularExpression::DotMatchesEverythingOption)
                .match(refusal)
                .hasMatch())
            return id;
    }
    return message.stringId;
}

// Lines "what the field gave -> what printed", the printed amounts written
// with '.', in the session's form: the field as the source writes it stays,
// the amounts the formats make follow the session.
inline QStringList AmountsInSession(QStringList lines)
{
    const QString decimal = QLocale::system().decimalPoint();
    static const QRegularExpression amount(QStringLiteral("(EUR -?\\d+|\\d+)\\.(\\d\\d)(?= \u2223|$)"));
    for (QString& line : lines) {
        const qsizetype arrow = line.indexOf(QStringLiteral(" -> "));
        QString printed = line.mid(arrow);
        const qsizetype first = printed.indexOf(QChar(0x2223));
        if (first >= 0)
            printed = printed.left(first)
                + printed.mid(first).replace(amount, QStringLiteral("\\1") + decimal + QStringLiteral("\\2"));
        line = line.left(arrow) + printed;
    }
    return lines;
}

// Labels of the records of the label's data source, printed one a record into
// a file, in a child whose session locale its tests set (PassInSession).
class RecordJobTest : public PrintJobTest
{
protected:
    void SetUp() override
    {
        if (SessionChildLocale().isEmpty())
            GTEST_SKIP() << "started only by a session test in a child of its own";
        PrintJobTest::SetUp();
        if (IsSkipped())
            return;
        CScriptLocale::Reset();
        m_output = m_dir.filePath(QStringLiteral("job.prn"));
        CPrinterBase::SetOutputFileDialog([this](QString& path) {
            path = m_output;
            return true;
        });
    }
    void TearDown() override
    {
        CPrinterBase::SetOutputFileDialog(nullptr);
        g_VariableList.DeleteAll();
        g_DataTree.RemoveAll();
        g_DatabaseLink.Close();
        g_DatabaseLink.m_mode = -1;
        g_DatabaseLink.m_fieldSchema.clear();
        PrintJobTest::TearDown();
    }

    // Prints the label of the record at that place (from 1) into the file:
    // whether the run printed, and the job it wrote. messages, made by the
    // caller, hears what the run said.
    bool PrintRecord(CPrintRun& run, RecordFieldsHost& host, int record, QByteArray& job)
    {
        g_DatabaseLink.MoveTo(record);
        host.ShowRecord(true);
        QFile::remove(m_output);
        EXPECT_TRUE(run.AskOutputFile());
        const bool printed = run.PrintRun();
        job = ReadFileBytes(m_output);
        return printed;
    }

    QString m_output;
};
