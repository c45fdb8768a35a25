#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include "database/DatabaseLink.h"
#include "printing/PrintRun.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "tests/printing/PrintJobFixture.h"
#include "tests/printing/RecordFieldsHost.h"
#include "variables/DataTree.h"
#include "variables/ScriptLocale.h"
#include "variables/VariableList.h"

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
