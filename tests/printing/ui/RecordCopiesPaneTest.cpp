// A record's copies on every print path of the real print pane, on the
// private queue: the quantity field takes them as the navigator brings up
// their record, a single Print of the record prints that many labels or
// says why it printed none, naming the record and its copies as written, and
// Print All Records over the same records prints the same labels and names
// the same records at its end. Copies are read as their source writes
// numbers, so each source gives the same labels in a C and in a German
// session, each run in a child of its own.
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <shapefil.h>

#include "database/DatabaseLink.h"
#include "database/FilterList.h"
#include "database/ui/DbaseCtrl.h"
#include "platform/Clock.h"
#include "printing/ui/DataCtrl.h"
#include "tests/common/TextSource.h"
#include "tests/database/RecordSource.h"
#include "tests/printing/ui/PrintPaneFixture.h"
#include "variables/DateTime.h"
#include "variables/ScriptLocale.h"

namespace
{

// A record, the first field its copies, and what they come to.
struct Record {
    const char* name;
    // The labels its print makes (^PQ); 0: it prints none, and is named.
    int copies;
    // What the quantity field shows of them: a whole count as its digits,
    // any other as the record writes it; none for a date, which shows in
    // the session's form.
    const char* shown;
};

class RecordCopiesPane : public PrintPaneFixture
{
protected:
    void SetUp() override
    {
        if (SessionChildLocale().isEmpty())
            GTEST_SKIP() << "started only by a session test in a child of its own";
        PrintPaneFixture::SetUp();
        if (IsSkipped())
            return;
        CScriptLocale::Reset();
        InstallDataEntryPanel();
        InstallRecordNavigator();
    }
    void TearDown() override
    {
        ReleasePane();
        g_DatabaseLink.Close();
        g_DatabaseLink.m_mode = -1;
        g_DatabaseLink.m_firstFieldCopies = false;
        m_source.reset();
        PrintPaneFixture::TearDown();
    }

    // The label's text prints the record's Name; its first field gives the
    // copies. The link is made by the caller.
    void OpenOverRecords()
    {
        g_DatabaseLink.m_firstFieldCopies = true;
        AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
        OpenPane(420, 800);
        ASSERT_NE(m_view->GetNavigator(), nullptr);
    }
    QPushButton* Button(int id) const { return m_view->GetPrintCtrl()->findChild<QPushButton*>(QString::number(id)); }
    QLineEdit* Quantity() const
    {
        return m_view->GetPrintCtrl()->findChild<QComboBox*>(QStringLiteral("1751"))->lineEdit();
    }
    // Brings up the record of that place, as the operator types its number
    // into the navigator.
    void GoTo(int place)
    {
        QLineEdit* number = m_view->GetNavigator()->findChild<QLineEdit*>(QStringLiteral("1116"));
        number->selectAll();
        QTest::keyClicks(number, QString::number(place));
    }
    // The next document the queue receives: it holds the record's name and
    // its copies.
    void ExpectPrinted(const char* name, int copies)
    {
        const std::vector<QByteArray> documents = Received(++m_documents);
        ASSERT_GE(documents.size(), m_documents);
        const QByteArray& job = documents[m_documents - 1];
        EXPECT_TRUE(job.contains(name)) << job.toStdString();
        EXPECT_EQ(job.count(QStringLiteral("^PQ%1,").arg(copies).toLatin1()), 1) << job.toStdString();
    }
    // A record as the messages name it, by its place and its name field.
    QString Named(int place, const char* name) const
    {
        return QStringLiteral("Record %1 (%2: %3)").arg(place).arg(m_nameField, QLatin1String(name));
    }
    // Why a record printed none, as a single Print says it and as the end
    // of a run over records names it, with its copies as shown.
    QString Why(const Record& record, int place, const QString& shown) const
    {
        return IsCount(shown)
            ? QStringLiteral("%1 was not printed.\n\nIts copy quantity is %2, so no label of it is printed.")
                  .arg(Named(place, record.name), shown)
            : QStringLiteral("%1 was not printed.\n\nIts copy quantity \"%2\" is no whole number of labels.")
                  .arg(Named(place, record.name), shown);
    }
    QString Skipped(const Record& record, int place, const QString& shown) const
    {
        return IsCount(shown) ? QStringLiteral("%1: skipped, its copy quantity is %2").arg(Named(place, record.name), shown)
                              : QStringLiteral("%1: skipped, its copy quantity \"%2\" is no whole number")
                                    .arg(Named(place, record.name), shown);
    }
    static bool IsCount(const QString& shown)
    {
        bool whole = false;
        shown.toLongLong(&whole);
        return whole;
    }

    // Each record (in the source's order) by a single Print, then all of
    // them by Print All Records: the same labels, the same records named.
    void CheckEveryPath(const std::vector<Record>& records)
    {
        ASSERT_NO_FATAL_FAILURE(OpenOverRecords());
        MessageRecorder messages;
        QStringList shown;
        for (size_t i = 0; i < records.size(); ++i) {
            const Record& record = records[i];
            const int place = int(i) + 1;
            SCOPED_TRACE(Named(place, record.name).toStdString());
            messages.Clear();
            GoTo(place);
            EXPECT_EQ(g_DatabaseLink.GetFieldText(QStringLiteral("Name")), QLatin1String(record.name));
            shown << Quantity()->text();
            if (record.shown) {
                EXPECT_EQ(shown.back(), QLatin1String(record.shown));
            }
            Button(32807)->click();
            if (record.copies > 0) {
                EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
                ASSERT_NO_FATAL_FAILURE(ExpectPrinted(record.name, record.copies));
            } else {
                ASSERT_EQ(messages.Ids().size(), 1u);
                EXPECT_EQ(messages.Ids()[0], IsCount(shown.back()) ? 65406 : 65405);
                EXPECT_TRUE(messages.Messages()[0].text.startsWith(Why(record, place, shown.back())))
                    << messages.Messages()[0].text.toStdString();
            }
        }

        messages.Clear();
        messages.Answer(IDYES);
        Button(1752)->click();
        QStringList skipped;
        int printed = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].copies > 0) {
                SCOPED_TRACE(records[i].name);
                ASSERT_NO_FATAL_FAILURE(ExpectPrinted(records[i].name, records[i].copies));
                ++printed;
            } else {
                skipped << Skipped(records[i], int(i) + 1, shown[qsizetype(i)]);
            }
        }
        std::vector<int> ids { 63440 };
        if (!skipped.isEmpty())
            ids.push_back(64211);
        ASSERT_EQ(messages.Ids(), ids);
        if (!skipped.isEmpty()) {
            EXPECT_EQ(messages.Messages()[1].text,
                QStringLiteral("%1 of the %2 records were printed. These were not:\n%3")
                    .arg(printed)
                    .arg(records.size())
                    .arg(skipped.join(QLatin1Char('\n'))));
        }

        // Nothing else went out: the label the operator prints next, of the
        // first record and one copy typed, is the next document.
        messages.Clear();
        GoTo(1);
        Quantity()->selectAll();
        QTest::keyClicks(Quantity(), QStringLiteral("1"));
        Button(32807)->click();
        ASSERT_NO_FATAL_FAILURE(ExpectPrinted(records.front().name, 1));
        EXPECT_EQ(Received(m_documents).size(), m_documents);
        EXPECT_TRUE(messages.Empty());
    }

    // Links a delimited text file of the folder, with its SCHEMA.INI section.
    void LinkText(const QByteArray& rows, const QByteArray& section = QByteArray())
    {
        int records = 0;
        const QString name = QStringLiteral("copies.csv");
        WriteFileBytes(m_dir.path(), name, rows);
        WriteFileBytes(m_dir.path(), QStringLiteral("SCHEMA.INI"),
            "[copies.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\n" + section);
        ASSERT_NO_FATAL_FAILURE(LinkTextSource(m_dir.filePath(name), true));
        records = g_DatabaseLink.OpenRecordset();
        ASSERT_GT(records, 0);
    }
    // Links the table "copies" (Copies, then Name, its key) of a database;
    // its rows in the order of their names, which the key sorts them by.
    void LinkDatabase(RecordSource::Backend backend, const QString& copiesType, const QStringList& rows)
    {
        m_source = std::make_unique<RecordSource>(backend);
        QStringList sql { QStringLiteral("CREATE TABLE copies (\"Copies\" %1, \"Name\" VARCHAR(20) PRIMARY KEY)").arg(copiesType) };
        QList<QPair<QString, QVariantList>> bound;
        for (qsizetype i = 0; i + 1 < rows.size(); i += 2)
            bound.append({ QStringLiteral("INSERT INTO copies VALUES (?, ?)"), { rows[i], rows[i + 1] } });
        ASSERT_TRUE(m_source->Create(QStringLiteral("copies"), sql, bound));
        ASSERT_TRUE(m_source->Connect(g_DatabaseLink, true));
        g_DatabaseLink.m_mode = 0;
        ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("copies")));
    }
    // Links a dBASE table whose character field COPIES comes before NAME,
    // written by the library the reader reads dBASE with.
    void LinkDbase(const QStringList& rows)
    {
        const QString path = m_dir.filePath(QStringLiteral("copies.dbf"));
        DBFHandle h = DBFCreate(QFile::encodeName(path).constData());
        ASSERT_NE(h, nullptr);
        bool ok = DBFAddNativeFieldType(h, "COPIES", 'C', 12, 0) == 0 && DBFAddNativeFieldType(h, "NAME", 'C', 20, 0) == 1;
        for (qsizetype i = 0; ok && i + 1 < rows.size(); i += 2)
            ok = DBFWriteStringAttribute(h, int(i / 2), 0, rows[i].toLatin1().constData())
                && DBFWriteStringAttribute(h, int(i / 2), 1, rows[i + 1].toLatin1().constData());
        DBFClose(h);
        ASSERT_TRUE(ok);
        g_DatabaseLink.SetKind(2);
        m_nameField = QStringLiteral("NAME");
        ASSERT_TRUE(g_DatabaseLink.Connect(path, true));
        g_DatabaseLink.m_mode = 0;
        ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("copies")));
    }

    std::unique_ptr<RecordSource> m_source;
    size_t m_documents = 0;
    // The field that names a record: a dBASE file's names are in capitals.
    QString m_nameField = QStringLiteral("Name");
};

} // namespace

// The copies a file writes in its own form, declared or shown by its
// numbers, and those of a number column: each the same in every session.
TEST_F(RecordCopiesPane, DISABLED_ACountInTheFormOfItsSource)
{
    {
        SCOPED_TRACE("a file that declares the comma its decimal separator");
        ASSERT_NO_FATAL_FAILURE(LinkText("Copies;Name\r\n3,00;Rope\r\n77,777;Chain\r\n2,50;Hook\r\n;Bolt\r\n0;Wire\r\n"
                                         "-2;Nail\r\n5E+00;Pin\r\n2026-07-05;Clip\r\n",
            "DecimalSymbol=,\r\n"));
        CheckEveryPath({ { "Rope", 3, "3" }, { "Chain", 0, "77,777" }, { "Hook", 0, "2,50" }, { "Bolt", 0, "" },
            { "Wire", 0, "0" }, { "Nail", 0, "-2" }, { "Pin", 5, "5" }, { "Clip", 0, "2026-07-05" } });
        DeletePane();
        g_ElementList.DeleteAll();
    }
    {
        SCOPED_TRACE("a file whose numbers show the point as their decimal separator");
        ASSERT_NO_FATAL_FAILURE(LinkText("Copies;Name;Weight\r\n3.00;Rope;2.50\r\n77.777;Chain;1.25\r\n7;Hook;3\r\n"));
        CheckEveryPath({ { "Rope", 3, "3" }, { "Chain", 0, "77.777" }, { "Hook", 7, "7" } });
        DeletePane();
        g_ElementList.DeleteAll();
    }
    {
        SCOPED_TRACE("a file of dates");
        ASSERT_NO_FATAL_FAILURE(LinkText("Copies;Name\r\n2026-07-05;Clip\r\n2026-12-17;Tag\r\n"));
        CheckEveryPath({ { "Clip", 0, nullptr }, { "Tag", 0, nullptr } });
        DeletePane();
        g_ElementList.DeleteAll();
    }
    {
        SCOPED_TRACE("an SQLite INTEGER column");
        ASSERT_NO_FATAL_FAILURE(LinkDatabase(RecordSource::kSqlite, QStringLiteral("INTEGER"),
            { QStringLiteral("-2"), QStringLiteral("Nail"), QStringLiteral("3"), QStringLiteral("Rope"),
                QStringLiteral("0"), QStringLiteral("Wire") }));
        CheckEveryPath({ { "Nail", 0, "-2" }, { "Rope", 3, "3" }, { "Wire", 0, "0" } });
    }
}

// A record's copies that the operator replaces in the quantity field are
// read as the operator types, no longer as the record's: the file's
// "77,777", no whole count, and the "4" typed over it, which prints.
TEST_F(RecordCopiesPane, DISABLED_CopiesTypedOverTheRecordsAreTheOperators)
{
    ASSERT_NO_FATAL_FAILURE(LinkText("Copies;Name\r\n77,777;Chain\r\n3,00;Rope\r\n", "DecimalSymbol=,\r\n"));
    ASSERT_NO_FATAL_FAILURE(OpenOverRecords());
    MessageRecorder messages;
    EXPECT_EQ(Quantity()->text(), QStringLiteral("77,777"));
    Button(32807)->click();
    EXPECT_EQ(messages.Ids(), std::vector<int> { 65405 });
    messages.Clear();
    Quantity()->selectAll();
    QTest::keyClicks(Quantity(), QStringLiteral("4"));
    Button(32807)->click();
    EXPECT_TRUE(messages.Empty());
    ASSERT_NO_FATAL_FAILURE(ExpectPrinted("Chain", 4));
    // The next record brings its own copies, in their form again.
    GoTo(2);
    EXPECT_EQ(Quantity()->text(), QStringLiteral("3"));
    GoTo(1);
    Button(32807)->click();
    EXPECT_EQ(messages.Ids(), std::vector<int> { 65405 });
}

// A date moved by a field of its record: the offset is a count in the form
// of its field, as a record's copies are ("3,00" of a file whose decimal is
// the comma is three days, "1.000" a thousand), and a date there is no
// count, never its year: the record is refused with its value named, by a
// single Print and over the records alike.
TEST_F(RecordCopiesPane, DISABLED_ADatesOffsetFromItsRecord)
{
    SetClockSource([] { return QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch(); });
    ASSERT_NO_FATAL_FAILURE(
        LinkText("Name;Days\r\nRope;3,00\r\nChain;1.000\r\nHook;2026-07-05\r\n", "DecimalSymbol=,\r\n"));
    auto* best = static_cast<CDateTime*>(g_VariableList.CreateVariable(kTypeDateTime, QStringLiteral("Best")));
    best->m_format = QStringLiteral("%Y-%m-%d");
    best->m_offsetInput = 1;
    best->m_inputKind = 2;
    best->m_inputName = QStringLiteral("Days");
    AddText(200, kSourceDateTime, QStringLiteral("Date"), QStringLiteral("Best"));
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    OpenPane(420, 800);
    ASSERT_NE(m_view->GetNavigator(), nullptr);
    MessageRecorder messages;
    const QString refusal = QStringLiteral("Record 3 (Name: Hook) was not printed.\n\nThe label was not printed: the date "
                                           "and time Best is moved by \"2026-07-05\", which is no whole number.");
    const std::pair<const char*, const char*> printed[] = { { "Rope", "2026-07-04" }, { "Chain", "2029-03-27" } };
    for (int place = 1; place <= 3; ++place) {
        SCOPED_TRACE(place);
        GoTo(place);
        Button(32807)->click();
        if (place <= 2) {
            EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
            const std::vector<QByteArray> documents = Received(++m_documents);
            ASSERT_GE(documents.size(), m_documents);
            EXPECT_EQ(JobFields(documents[m_documents - 1]),
                QStringList({ QLatin1String(printed[place - 1].second), QLatin1String(printed[place - 1].first) }));
        } else {
            ASSERT_EQ(messages.Ids(), std::vector<int> { 64213 });
            EXPECT_TRUE(messages.Messages()[0].text.startsWith(refusal)) << messages.Messages()[0].text.toStdString();
        }
    }
    messages.Clear();
    messages.Answer(IDYES);
    Button(1752)->click();
    ASSERT_EQ(messages.Ids(), (std::vector<int> { 63440, 64213, 64211 }));
    EXPECT_TRUE(messages.Messages()[1].text.startsWith(refusal)) << messages.Messages()[1].text.toStdString();
    const std::vector<QByteArray> documents = Received(m_documents + 2);
    ASSERT_EQ(documents.size(), m_documents + 2);
    EXPECT_EQ(JobFields(documents[m_documents]), QStringList({ QStringLiteral("2026-07-04"), QStringLiteral("Rope") }));
    EXPECT_EQ(JobFields(documents[m_documents + 1]), QStringList({ QStringLiteral("2029-03-27"), QStringLiteral("Chain") }));
    SetClockSource({});
}

// The copies of a text column of a database, read as the text column's
// values show their decimal separator, as a text file's are.
TEST_F(RecordCopiesPane, DISABLED_ACountInATextColumnOfADatabase)
{
    const std::vector<Record> point { { "Chain", 0, "77.777" }, { "Hook", 0, "2.50" }, { "Rope", 3, "3" } };
    const std::vector<Record> comma { { "Chain", 0, "77,777" }, { "Hook", 0, "2,50" }, { "Rope", 3, "3" } };
    const QStringList pointRows { QStringLiteral("77.777"), QStringLiteral("Chain"), QStringLiteral("2.50"),
        QStringLiteral("Hook"), QStringLiteral("3.00"), QStringLiteral("Rope") };
    const QStringList commaRows { QStringLiteral("77,777"), QStringLiteral("Chain"), QStringLiteral("2,50"),
        QStringLiteral("Hook"), QStringLiteral("3,00"), QStringLiteral("Rope") };
    for (const RecordSource::Backend backend : { RecordSource::kSqlite, RecordSource::kPostgres }) {
        if (backend == RecordSource::kPostgres) {
            QV_POSTGRES_OR_SKIP(server);
            (void)server;
        }
        for (const auto& [rows, records] : { std::pair { pointRows, point }, std::pair { commaRows, comma } }) {
            SCOPED_TRACE((backend == RecordSource::kSqlite ? "SQLite TEXT " : "PostgreSQL text ") + rows.front().toStdString());
            ASSERT_NO_FATAL_FAILURE(LinkDatabase(backend, QStringLiteral("TEXT"), rows));
            CheckEveryPath(records);
            DeletePane();
            g_ElementList.DeleteAll();
            g_DatabaseLink.Close();
        }
    }
    SCOPED_TRACE("dBASE C");
    ASSERT_NO_FATAL_FAILURE(LinkDbase(commaRows));
    CheckEveryPath(comma);
}

const QString kOnEveryPath
    = QStringLiteral("RecordCopiesPane.DISABLED_ACountInTheFormOfItsSource:"
                     "RecordCopiesPane.DISABLED_CopiesTypedOverTheRecordsAreTheOperators:"
                     "RecordCopiesPane.DISABLED_ADatesOffsetFromItsRecord");

TEST(RecordCopiesPaneSession, InACSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("C.UTF-8"), kOnEveryPath));
}

TEST(RecordCopiesPaneSession, InAGermanSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("de_DE.UTF-8"), kOnEveryPath));
}

TEST(RecordCopiesPaneSession, TextColumnsOfDatabasesInACSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("C.UTF-8"), QStringLiteral("RecordCopiesPane.DISABLED_ACountInATextColumnOfADatabase")));
}

TEST(RecordCopiesPaneSession, TextColumnsOfDatabasesInAGermanSession)
{
    EXPECT_TRUE(
        PassInSession(QStringLiteral("de_DE.UTF-8"), QStringLiteral("RecordCopiesPane.DISABLED_ACountInATextColumnOfADatabase")));
}
