#include <QTemporaryDir>

#include "database/DatabaseLink.h"
#include "printing/PrintRun.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "tests/common/WideSources.h"
#include "tests/printing/PrintJobFixture.h"
#include "tests/printing/RecordFieldsHost.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"

namespace
{
// The fields of data files that other programs wrote, printed one label a
// record, a text a field: each job's fields are the texts that the file holds,
// byte for byte (a number of the source's own in the session's form).
class SourceDigitsPrint : public PrintJobTest
{
public:
    void SetUp() override
    {
        if (SessionChildLocale().isEmpty())
            GTEST_SKIP() << "started only by the session tests of SourceDigitsPrintTest";
        PrintJobTest::SetUp();
        if (IsSkipped())
            return;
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
        PrintJobTest::TearDown();
    }

    // The fields each record's job printed, in the order of the elements.
    QList<QStringList> PrintEachRecord(const widesources::Source& source)
    {
        g_ElementList.DeleteAll();
        for (qsizetype i = 0; i < source.fields.size(); ++i)
            AddPrinterText(100 + 60 * int(i), kSourceDatabase, source.fields[i].name, source.fields[i].name);
        g_DataTree.Rebuild();
        QList<QStringList> printed;
        if (!widesources::Open(g_DatabaseLink, source)) {
            ADD_FAILURE() << "not connected";
            return printed;
        }
        RecordFieldsHost host;
        host.m_fileOutput = true;
        CPrintRun run(&m_doc, &host);
        run.EnterPrintMode();
        for (int record = 1; record <= source.records.size(); ++record) {
            g_DatabaseLink.MoveTo(record);
            host.ShowRecord(true);
            QFile::remove(m_output);
            MessageRecorder messages;
            EXPECT_TRUE(run.AskOutputFile());
            EXPECT_TRUE(run.PrintRun());
            EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
            QStringList fields;
            for (const QString& field : JobFields(ReadFileBytes(m_output)))
                if (!field.trimmed().isEmpty()) // the job's own blank field, and fields without a value
                    fields << field;
            printed << fields;
        }
        run.LeavePrintMode();
        return printed;
    }

    QString m_output;
};
}

TEST_F(SourceDigitsPrint, DISABLED_InTheSession)
{
    QList<widesources::Source> sources;
    bool missing = false;
    const QString why = widesources::Write(m_dir.path(), sources, &missing);
    if (missing)
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    for (const widesources::Source& source : sources) {
        SCOPED_TRACE(source.name);
        QList<QStringList> expected;
        for (int record = 0; record < source.records.size(); ++record) {
            QStringList fields;
            for (const QString& text : source.Shown(record))
                if (!text.isEmpty())
                    fields << PrintedField(text);
            expected << fields;
        }
        EXPECT_EQ(PrintEachRecord(source), expected);
    }
}

// In sessions whose locales come from LANG, each in a child of its own.
TEST(SourceDigitsPrintTest, InACSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("C.UTF-8"), QStringLiteral("SourceDigitsPrint.DISABLED_InTheSession")));
}

TEST(SourceDigitsPrintTest, InAGermanSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("de_DE.UTF-8"), QStringLiteral("SourceDigitsPrint.DISABLED_InTheSession")));
}
