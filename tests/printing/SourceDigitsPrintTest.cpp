#include <QTemporaryDir>

#include "tests/common/WideSources.h"
#include "tests/printing/RecordJobFixture.h"

namespace
{
// The fields of data files that other programs wrote, printed one label a
// record, a text a field: each job's fields are the texts that the file holds,
// byte for byte (a number of the source's own in the session's form).
class SourceDigitsPrint : public RecordJobTest
{
public:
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
            MessageRecorder messages;
            QByteArray job;
            EXPECT_TRUE(PrintRecord(run, host, record, job));
            EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
            printed << JobFields(job);
        }
        run.LeavePrintMode();
        return printed;
    }
};
}

TEST_F(SourceDigitsPrint, DISABLED_InTheSession)
{
    QV_WIDE_SOURCES_OR_SKIP(m_dir.path(), sources);
    for (const widesources::Source& source : sources) {
        SCOPED_TRACE(source.name);
        QList<QStringList> expected;
        for (int record = 0; record < source.records.size(); ++record) {
            QStringList fields;
            // A text element prints each line of its text as a field.
            for (const QString& text : source.Shown(record))
                for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                    fields << PrintedField(line);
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
