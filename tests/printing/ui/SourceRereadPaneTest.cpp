// The print pane reads a dBASE or Access source again when it opens, if its
// file changed since it was read: a record added after the label opened is
// shown and printed; a file that no longer reads is reported and the last
// reading still prints.
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <shapefil.h>

#include "database/DatabaseLink.h"
#include "database/FilterList.h"
#include "database/ui/DbaseCtrl.h"
#include "printing/ui/DataCtrl.h"
#include "tests/platform/JetFixture.h"
#include "tests/printing/ui/PrintPaneFixture.h"

namespace sourcerereadpane
{
using Rows = QList<std::pair<QString, QString>>;

bool WriteDbaseRows(const QString& path, const Rows& rows)
{
    DBFHandle h = DBFCreate(QFile::encodeName(path).constData());
    if (!h)
        return false;
    bool ok = DBFAddNativeFieldType(h, "ARTICLE", 'C', 10, 0) == 0 && DBFAddNativeFieldType(h, "NAME", 'C', 20, 0) == 1;
    for (int i = 0; ok && i < rows.size(); ++i)
        ok = DBFWriteStringAttribute(h, i, 0, rows[i].first.toLatin1().constData())
            && DBFWriteStringAttribute(h, i, 1, rows[i].second.toLatin1().constData());
    DBFClose(h);
    return ok;
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool WriteAccessRows(const QString& path, const Rows& rows)
{
    jetfixture::Table parts { QStringLiteral("Parts"),
        { { QStringLiteral("Article"), jetfixture::kText, 20 }, { QStringLiteral("Name"), jetfixture::kText, 40 } },
        { QStringLiteral("Article") }, {} };
    for (const auto& [article, name] : rows)
        parts.rows.append({ article, name });
    return WriteFileBytes(path, jetfixture::BuildJet4File({ parts }));
}

struct PaneSource {
    const char* name;
    int kind;
    const char* file;
    const char* table;
    bool (*write)(const QString&, const Rows&);
};

class SourceRereadPaneTest : public PrintPaneFixture, public ::testing::WithParamInterface<PaneSource>
{
protected:
    void SetUp() override
    {
        PrintPaneFixture::SetUp();
        if (IsSkipped())
            return;
        g_FilterList2.RemoveAll();
        InstallDataEntryPanel();
        InstallRecordNavigator();
    }
    void TearDown() override
    {
        ReleasePane();
        g_DatabaseLink.Close();
        g_DatabaseLink.m_keyField.clear();
        PrintPaneFixture::TearDown();
    }
    CRecordPanel* Navigator() { return m_view ? m_view->GetNavigator() : nullptr; }
    QString CountText() { return Navigator()->findChild<QLabel*>(QStringLiteral("1315"))->text(); }
    // One label per record, as the navigator's button prints them.
    void PrintAll(MessageRecorder& messages)
    {
        messages.Answer(IDYES);
        Navigator()->findChild<QPushButton*>(QStringLiteral("32875"))->click();
    }
};

TEST_P(SourceRereadPaneTest, ARecordAddedAfterTheLabelOpenedPrintsAndABrokenFileKeepsTheLastReading)
{
    const PaneSource& source = GetParam();
    const QString path = m_dir.filePath(QString::fromLatin1(source.file));
    const Rows opened
        = { { QStringLiteral("A-1"), QStringLiteral("Anchor") }, { QStringLiteral("B-2"), QStringLiteral("Bolt") } };
    ASSERT_TRUE(source.write(path, opened));
    g_DatabaseLink.SetKind(source.kind);
    ASSERT_TRUE(g_DatabaseLink.Connect(path, true));
    g_DatabaseLink.m_mode = 0;
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QString::fromLatin1(source.table)));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    {
        MessageRecorder messages;
        ASSERT_NE(OpenPane(420, 800), nullptr);
        ASSERT_NE(Navigator(), nullptr);
        EXPECT_EQ(CountText(), QStringLiteral("2"));
        EXPECT_TRUE(messages.Empty());
    }
    DeletePane();

    // Another program adds a record while the label is open.
    ASSERT_TRUE(source.write(path, opened + Rows { { QStringLiteral("C-3"), QStringLiteral("Chain") } }));
    {
        MessageRecorder messages;
        ASSERT_NE(OpenPane(420, 800), nullptr);
        EXPECT_EQ(CountText(), QStringLiteral("3"));
        PrintAll(messages);
        EXPECT_EQ(messages.Ids(), std::vector<int> { 63109 });
    }
    std::vector<QByteArray> received = Received(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].contains("Chain")) << received[0].toStdString();
    DeletePane();

    // Then the file is spoilt: the pane says so and prints the last reading.
    ASSERT_TRUE(WriteFileBytes(path, QByteArray("no table in here\n").repeated(64)));
    {
        MessageRecorder messages;
        ASSERT_NE(OpenPane(420, 800), nullptr);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_TRUE(messages.Messages()[0].text.contains(QString::fromLatin1(source.file)))
            << messages.Messages()[0].text.toStdString();
        EXPECT_EQ(CountText(), QStringLiteral("3"));
        PrintAll(messages);
    }
    received = Received(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[1].contains("Anchor"));
    EXPECT_TRUE(received[1].contains("Chain")) << received[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SourceRereadPaneTest,
    ::testing::Values(PaneSource { "dBASE", 2, "stock.dbf", "stock", WriteDbaseRows },
        PaneSource { "Access", kSourceKindAccess, "stock.mdb", "Parts", WriteAccessRows }),
    [](const ::testing::TestParamInfo<PaneSource>& info) { return std::string(info.param.name); });
} // namespace sourcerereadpane
