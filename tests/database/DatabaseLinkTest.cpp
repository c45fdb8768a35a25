/*
 * Drives CDatabaseLink against real files built on the spot: SQLite stores that carry an .mdb
 * name, dBASE tables, and zipped and binary Excel workbooks. The usual path is SetKind, Connect,
 * OpenTable and OpenRecordset, followed by reads of fields. Serialize is exercised in both
 * directions, with Store giving the written bytes and an archive built over bytes reading them
 * back. Much of the state is global (the shared link, the session's passwords, the prompt and
 * search hooks, the load state, the file version), so the fixture resets it around each test. A
 * MessageRecorder in scope collects what the user would see and supplies the answers.
 */
#include <QDate>
#include <QDir>
#include <QLocale>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/core/Preferences.h"
#include "database/DatabaseLink.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/DbConnection.h"
#include "platform/ProgressDialog.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"

namespace {
QString SqliteOdbcDriver()
{
    return InstalledOdbcDriver(QStringLiteral("libsqlite3odbc.so"));
}

// Writes an SQLite database whatever the extension of the path says; the link opens it under an
// .mdb name all the same. The rows go in with B-2 before A-1, so a test that sees Anchor first
// knows that the records were sorted by key and not read in the order of insertion. The path is
// returned so that the call can stand inside an expression.
QString MakeStore(const QString& path)
{
    {
        // The database handle and the query live in an inner block because Qt wants no object to
        // refer to a connection when removeDatabase is called on its name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("linkfixture"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* sql : {"CREATE TABLE Parts (Article VARCHAR(20) PRIMARY KEY, Name VARCHAR(40), Price DOUBLE)",
                                "INSERT INTO Parts VALUES ('B-2', 'Bolt', 2.5)",
                                "INSERT INTO Parts VALUES ('A-1', 'Anchor', 100.0)"})
            EXPECT_TRUE(q.exec(QString::fromLatin1(sql)));
        db.close();
    }
    // Frees the fixed connection name, so that the next call can register it again.
    QSqlDatabase::removeDatabase(QStringLiteral("linkfixture"));
    return path;
}

// Gives every test a closed link of kind 0 and no leftovers of an earlier one. The temporary
// folder is a member, so it outlives TearDown, where the link lets go of the files in it.
class DatabaseLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        CDatabaseLink::ForgetPasswords();
        CDatabaseLink::SetPasswordPrompt(nullptr);
        CDatabaseLink::SetFileSearch(nullptr);
        // Kind 0 is Access: tests that never call SetKind rely on this when they connect to an
        // .mdb file.
        g_DatabaseLink.SetKind(0);
    }
    void TearDown() override
    {
        g_DatabaseLink.Close();
        // The hooks that tests install capture local variables by reference, and those are gone
        // once the test body has ended, so no hook may stay installed past this point.
        CDatabaseLink::SetPasswordPrompt(nullptr);
        CDatabaseLink::SetFileSearch(nullptr);
        ResetLabelState();
    }
    // Values read back in the C locale's form whatever the session's LANG.
    ScopedLocale m_locale{QLocale::c()};
    QTemporaryDir m_dir;
};

// An archive made without bytes is a storing one, so Serialize writes the link's part of a label
// into it; an archive made from bytes makes the same method read.
QByteArray Store(CDatabaseLink& link)
{
    CArchive ar;
    link.Serialize(ar);
    return ar.Buffer();
}
}

TEST_F(DatabaseLinkTest, KindsTableHoldsItsTextsExactly)
{
    // The position in this list is the kind number used throughout these tests: 0 is Access, 1 to
    // 3 are dBASE, 7 is Excel, 8 to 11 are Lotus, 12 is text and 13 is OLE DB. Label files store
    // these numbers, so the order matters as much as the texts.
    const QStringList expected = {
        "Access      (*.mdb;*.accdb)", "dBASE III   (*.dbf)", "dBASE IV   (*.dbf)", "dBASE 5     (*.dbf)",
        "Paradox 3.x (*.db)", "Paradox 4.x (*.db)", "Paradox 5.x (*.db)", "Excel       (*.xls;*.xlsx;*.xlsm)",
        "Lotus WKS   (*.wks)", "Lotus WK1   (*.wk1)", "Lotus WK3   (*.wk3)", "Lotus WK4   (*.wk4)",
        "Text File   (*.txt;*.csv)", "OLE DB"};
    EXPECT_EQ(g_DatabaseLink.GetKindDescriptions(), expected);
    // Kind 8 is shown to the user as WKS but is opened under the WK1 name, as its connection
    // string in the next test confirms.
    EXPECT_EQ(QString::fromLatin1(g_DataSourceKinds[8].isamName), QStringLiteral("Lotus WK1"));
    // The filter is a run of NUL-terminated texts closed by an empty one, as the Windows file
    // dialog expects: the description, its patterns, then the end.
    EXPECT_EQ(g_DataSourceKinds[7].FileDialogFilter(),
              QStringLiteral("Excel       (*.xls;*.xlsx;*.xlsm)") + QChar(0) + QStringLiteral("*.xls;*.xlsx;*.xlsm") + QChar(0) + QChar(0));
    // Kind 13 takes a connection string and no file, so there is nothing to filter.
    EXPECT_TRUE(g_DataSourceKinds[13].FileDialogFilter().isEmpty());
}

TEST_F(DatabaseLinkTest, ConnectionStringsOfEveryKind)
{
    CDatabaseLink link;
    // The extension picks the provider whatever its case: .ACCDB and .XLSM lead to ACE, .mdb and
    // .xls to Jet. The dBASE and text kinds name the folder as the data source, so
    // C:\Data\parts.dbf becomes C:\Data and the file itself is later opened as a table. For Excel
    // the header flag becomes HDR=YES or HDR=NO. Kind 13 passes its text through unchanged.
    struct Case {
        int kind;
        bool header;
        const char* path;
        const char* text;
        const char* provider;
    } cases[] = {
        {0, true, "C:\\Data\\Stock.ACCDB", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\Data\\Stock.ACCDB;", "Microsoft.ACE.OLEDB.12.0"},
        {0, true, "C:\\Data\\Stock.mdb", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Data\\Stock.mdb;", "Microsoft.Jet.OLEDB.4.0"},
        {2, true, "C:\\Data\\parts.dbf", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Data;Extended Properties=dBASE IV;", "Microsoft.Jet.OLEDB.4.0"},
        {7, false, "C:\\x.XLSM", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\x.XLSM;Extended Properties=\"Excel 12.0;HDR=NO;IMEX=1\"", "Microsoft.ACE.OLEDB.12.0"},
        {7, true, "C:\\x.xls", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\x.xls;Extended Properties=\"Excel 8.0;HDR=YES;IMEX=1\"", "Microsoft.Jet.OLEDB.4.0"},
        {8, true, "C:\\a.wks", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a.wks;Extended Properties=Lotus WK1;", "Microsoft.Jet.OLEDB.4.0"},
        {12, true, "C:\\t\\a.csv", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\t;Extended Properties=Text;", "Microsoft.Jet.OLEDB.4.0"},
        {13, true, "DSN=x;", "DSN=x;", ""},
    };
    for (const auto& c : cases) {
        link.SetKind(c.kind);
        link.m_excelHeader = c.header;
        // Starts as a text no case expects, so the empty provider of kind 13 shows that the method
        // really set it.
        QString provider = QStringLiteral("?");
        EXPECT_EQ(link.BuildConnectionString(QString::fromLatin1(c.path), &provider), QString::fromLatin1(c.text));
        EXPECT_EQ(provider, QString::fromLatin1(c.provider));
    }
}

TEST_F(DatabaseLinkTest, ConnectKeepsTheSamePathAndReconnectsOnAnother)
{
    const QString file = MakeStore(m_dir.path() + QStringLiteral("/store.mdb"));
    MessageRecorder messages;
    CDatabaseLink& link = g_DatabaseLink;
    ASSERT_TRUE(link.Connect(file, true));
    // The table is asked for in lower case; the link must keep the spelling of the database, which
    // is what the next check compares.
    ASSERT_TRUE(link.OpenTable(QStringLiteral("parts")));
    EXPECT_EQ(link.GetCurrentTable(), QStringLiteral("Parts"));
    // Compared by address: a second Connect to the same path must not replace the connection
    // object, since that would also lose the open table.
    const CDbConnection* first = link.GetCatalog();
    EXPECT_TRUE(link.Connect(file, true));
    EXPECT_EQ(link.GetCatalog(), first) << "the same path keeps the connection";
    EXPECT_EQ(link.GetCurrentTable(), QStringLiteral("Parts"));

    link.m_mode = 0;
    // Reconnecting must bring back the same file and table without the caller naming either again.
    ASSERT_TRUE(link.Reconnect());
    EXPECT_EQ(link.m_fileName, file);
    EXPECT_EQ(link.GetCurrentTable(), QStringLiteral("Parts"));
    EXPECT_EQ(link.OpenRecordset(), 2);
    // Nobody set a key field, so the name comes from the table's primary key, and the records are
    // sorted by it.
    EXPECT_EQ(link.GetKeyFieldName(), QStringLiteral("Article"));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Name")), QStringLiteral("Anchor")) << "sorted by the key";
    EXPECT_TRUE(link.MoveNext());
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Price")), QStringLiteral("2.5"));
    EXPECT_FALSE(link.MoveNext());
    // A failed MoveNext leaves the position on the last record: with two records, counted from
    // one, it stays 2.
    EXPECT_EQ(link.GetPosition(), 2);
    EXPECT_TRUE(link.TableHasColumn(QStringLiteral("price")));
    EXPECT_FALSE(link.TableHasColumn(QStringLiteral("Weight")));
    EXPECT_TRUE(messages.Empty());

    CDatabaseLink copy;
    // Assignment has to give a link that can be used at once, with its mode, its open table and a
    // read-only connection, and without a Connect call on the copy.
    copy = link;
    EXPECT_EQ(copy.m_mode, 0);
    EXPECT_TRUE(copy.IsConnected());
    EXPECT_EQ(copy.GetCurrentTable(), QStringLiteral("Parts"));
    EXPECT_TRUE(copy.GetCatalog()->IsReadOnly());

    link.SetKind(0);
    EXPECT_TRUE(link.IsConnected()) << "the same kind keeps the connection";
    // A file name of one kind means nothing to another, so a real change of kind closes the
    // connection, clears the name and puts the mode back to -1, where the same kind given again
    // changes nothing.
    link.SetKind(13);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(link.m_mode, -1);
    EXPECT_TRUE(link.m_fileName.isEmpty());
    EXPECT_EQ(link.m_sourceKind, 13);
}

TEST_F(DatabaseLinkTest, FailedConnectionsWarnAndLeaveTheLinkClosed)
{
    CDatabaseLink& link = g_DatabaseLink;
    {
        // Each block has its own recorder, so the count of one message holds for that failure
        // alone.
        MessageRecorder messages;
        link.SetKind(0);
        EXPECT_FALSE(link.Connect(m_dir.path() + QStringLiteral("/missing.mdb"), true));
        EXPECT_FALSE(link.IsConnected());
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("Microsoft.Jet.OLEDB.4.0")));
        // The path that failed stays in the link although nothing is connected.
        EXPECT_EQ(link.m_fileName, m_dir.path() + QStringLiteral("/missing.mdb"));
    }
    {
        MessageRecorder messages;
        link.SetKind(7);
        EXPECT_FALSE(link.Connect(m_dir.path() + QStringLiteral("/sheet.xlsx"), true));
        ASSERT_EQ(messages.Messages().size(), 1u);
        // The provider named in the warning follows the file's extension, .xlsx here, just as in
        // the connection string; the sheet does not have to exist for that.
        EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("Microsoft.ACE.OLEDB.12.0")));
    }
    {
        MessageRecorder messages;
        link.SetKind(13);
        // A connection string that names an unknown provider is answered with the error's own
        // description, not with the warning about a file's provider.
        EXPECT_FALSE(link.Connect(QStringLiteral("Provider=SQLOLEDB;Data Source=server;"), true));
        EXPECT_FALSE(link.IsConnected());
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, QStringLiteral("Desc: Provider cannot be found: SQLOLEDB. Error: Provider cannot be "
                                                              "found. It may not be properly installed."));
    }
    {
        MessageRecorder messages;
        // SQLite creates a missing file but not a missing folder, so this fails while opening and
        // not for want of a driver. The wording comes from the driver, which is why just the
        // number of messages is checked.
        EXPECT_FALSE(link.Connect(QStringLiteral("Driver=%1;Database=%2/nofolder/x.db;").arg(SqliteOdbcDriver(), m_dir.path()), true));
        EXPECT_FALSE(link.IsConnected());
        EXPECT_EQ(messages.Messages().size(), 1u);
    }
}

TEST_F(DatabaseLinkTest, WithoutBackEndsNothingConnectsAndNothingIsShown)
{
    const QString file = MakeStore(m_dir.path() + QStringLiteral("/c.mdb"));
    MessageRecorder messages;
    CDatabaseLink link;
    EXPECT_TRUE(link.m_jet);
    // The file exists and is a readable store, so nothing but this flag can make the three kinds
    // fail. It turns the connection down before any warning is raised, for the ODBC string as well
    // as for the files.
    link.m_jet = false;
    for (int kind : {0, 7, 13}) {
        link.SetKind(kind);
        EXPECT_FALSE(link.Connect(kind == 13 ? QStringLiteral("Driver=%1;Database=%2;").arg(SqliteOdbcDriver(), file) : file, true));
        EXPECT_FALSE(link.IsConnected());
    }
    EXPECT_TRUE(messages.Empty());
}

TEST_F(DatabaseLinkTest, ConnectionStringPasswordIsAskedKeptForTheSessionAndNeverStored)
{
    EXPECT_EQ(CDatabaseLink::StripConnectionPassword(QStringLiteral("DSN=a;UID=me;PWD=s3cr;et;")),
              QStringLiteral("DSN=a;UID=me;PWD=;et;"));
    QString found;
    // A value in braces runs to its closing brace, with }} standing for one brace, so the ';'
    // inside belongs to the password. Both password keys are emptied, and of the two values found
    // the last one, q, is handed back.
    EXPECT_EQ(CDatabaseLink::StripConnectionPassword(QStringLiteral("Driver={X};Password={a;b}}c};Jet OLEDB:Database Password=q"), &found),
              QStringLiteral("Driver={X};Password=;Jet OLEDB:Database Password="));
    EXPECT_EQ(found, QStringLiteral("q"));

    const QString file = MakeStore(m_dir.path() + QStringLiteral("/odbc.db"));
    // The store has no password of its own, so the connection opens with this one; what is tested
    // is where the text of the password ends up.
    const QString withPassword = QStringLiteral("Driver=%1;Database=%2;PWD=hunter2;").arg(SqliteOdbcDriver(), file);
    CDatabaseLink& link = g_DatabaseLink;
    link.SetKind(13);
    ASSERT_TRUE(link.Connect(withPassword, true));
    link.m_mode = 0;
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Parts")));
    EXPECT_FALSE(link.m_fileName.contains(QStringLiteral("hunter2")));
    const QByteArray bytes = Store(link);
    EXPECT_FALSE(bytes.contains("hunter2"));
    // The key stays in the stored string with an empty value; just the value is taken out.
    EXPECT_TRUE(bytes.contains("PWD=;"));
    // A zip export stores a connection string as it is: it names no file.
    g_ZipExportMode = true;
    // The prefix is set to a text that would show in the bytes if it were applied, so equal bytes
    // prove that a connection string is left alone.
    g_ZipDatabasePrefix = QStringLiteral(".\\data\\");
    const QByteArray exported = Store(link);
    g_ZipExportMode = false;
    g_ZipDatabasePrefix.clear();
    EXPECT_EQ(exported, bytes);

    // Read back in the same session: the password is known, nobody is asked.
    int asked = 0;
    // Counts its calls, which lets the steps below tell a remembered password from one that was
    // asked for again.
    CDatabaseLink::SetPasswordPrompt([&](const QString&, QString& password) {
        ++asked;
        password = QStringLiteral("hunter2");
        return true;
    });
    {
        // The stored bytes hold no password; this works because the first Connect of this test
        // remembered it for the session.
        CArchive in(bytes);
        g_DatabaseLink.Serialize(in);
        EXPECT_TRUE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(asked, 0);
    }
    // A new session asks once, then keeps it.
    CDatabaseLink::ForgetPasswords();
    // The link is closed first because a Connect to the name that is already open keeps its
    // connection and would never get as far as the password.
    g_DatabaseLink.Close();
    g_DatabaseLink.SetKind(13);
    const QString stored = CDatabaseLink::StripConnectionPassword(withPassword);
    // The stripped string is exactly what the label holds, so connecting with it below stands for
    // opening that label in a new session.
    EXPECT_TRUE(bytes.contains(stored.toLatin1()));
    ASSERT_TRUE(g_DatabaseLink.Connect(stored, true));
    EXPECT_EQ(asked, 1);
    g_DatabaseLink.Close();
    g_DatabaseLink.SetKind(13);
    ASSERT_TRUE(g_DatabaseLink.Connect(stored, true));
    EXPECT_EQ(asked, 1);
    // Refused at the prompt: not connected.
    CDatabaseLink::ForgetPasswords();
    g_DatabaseLink.Close();
    g_DatabaseLink.SetKind(13);
    // Returning false stands for a cancelled prompt; the link must then stay closed rather than
    // try an empty password.
    CDatabaseLink::SetPasswordPrompt([](const QString&, QString&) { return false; });
    EXPECT_FALSE(g_DatabaseLink.Connect(stored, true));
    EXPECT_FALSE(g_DatabaseLink.IsConnected());
}

TEST_F(DatabaseLinkTest, LabelFilePartBytesAndRoundTrip)
{
    // A link without a source is stored as a single zero number, and reading that number back must
    // leave the link closed.
    EXPECT_EQ(Hex(Store(g_DatabaseLink)), QStringLiteral("00 00 00 00"));
    {
        CArchive in(QByteArray::fromHex("00000000"));
        g_DatabaseLink.Serialize(in);
        EXPECT_FALSE(g_DatabaseLink.IsConnected());
    }

    const QString file = MakeStore(m_dir.path() + QStringLiteral("/a.mdb"));
    CDatabaseLink& link = g_DatabaseLink;
    link.SetKind(0);
    ASSERT_TRUE(link.Connect(file, true));
    link.m_mode = 0;
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Parts")));
    link.m_keyField = QStringLiteral("Name");
    link.m_firstFieldCopies = true;
    CProgressDialog progress;
    g_ProgressDlg = &progress;
    // The layout for a file source, spelled out by hand: a 1 for a linked label, the mode, the
    // kind, five strings (path, table, query, one empty here, key field), three numbers and the
    // delimiter characters. Label files depend on this order, so a difference here means that
    // existing labels would be read wrongly.
    CArchive expected;
    expected.WriteUInt32(1);
    expected.WriteUInt32(0);
    expected.WriteUInt32(0);
    expected.WriteString(file);
    expected.WriteString(QStringLiteral("Parts"));
    expected.WriteString(QString());
    expected.WriteString(QString());
    expected.WriteString(QStringLiteral("Name"));
    expected.WriteUInt32(1);
    expected.WriteUInt32(1);
    expected.WriteUInt32(0);
    expected.WriteRaw("[]\"\"##%");
    const QByteArray bytes = Store(link);
    EXPECT_EQ(Hex(bytes), Hex(expected.Buffer()));
    // Serialize moves the progress dialog on by one step per call, in either direction: one after
    // the storing, two after the reading below.
    EXPECT_EQ(progress.StepsTaken(), 1);

    link.Close();
    MessageRecorder messages;
    CArchive in(bytes);
    link.Serialize(in);
    EXPECT_TRUE(messages.Empty());
    // The part must use up exactly its own bytes, because whatever follows it in an archive is
    // read from where it stops.
    EXPECT_EQ(in.BytesLeft(), 0);
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(link.m_mode, 0);
    EXPECT_EQ(link.GetCurrentTable(), QStringLiteral("Parts"));
    EXPECT_EQ(link.m_keyField, QStringLiteral("Name"));
    EXPECT_TRUE(link.m_firstFieldCopies);
    // Zero is a plain open; the tests further down meet 1 (opened without the data), 3 (source
    // located elsewhere) and 4 (label not opened).
    EXPECT_EQ(g_LoadState, 0);
    EXPECT_EQ(progress.StepsTaken(), 2);
}

TEST_F(DatabaseLinkTest, RelativePathsFollowTheLabel)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("labels"));
    const QString file = MakeStore(m_dir.path() + QStringLiteral("/labels/data.mdb"));
    // The label's folder is given with its closing slash, and the data file lies directly in it.
    g_LabelFolder = m_dir.path() + QStringLiteral("/labels/");
    g_StoreRelativePaths = 1;
    CDatabaseLink& link = g_DatabaseLink;
    ASSERT_TRUE(link.Connect(file, true));
    link.m_mode = 0;
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Parts")));
    const QByteArray bytes = Store(link);
    // The stored path begins with "..\", which here stands for the label's own folder, since
    // data.mdb lies beside the label. The byte before it is the string's length: two dots, a
    // backslash and the eight characters of data.mdb make 11, or 0x0b.
    EXPECT_TRUE(bytes.contains("\x0b..\\data.mdb")) << Hex(bytes).toStdString();

    // The label copied with its data file to another folder opens the copy.
    QDir(m_dir.path()).mkpath(QStringLiteral("moved"));
    // The file is copied, not moved, so the original could still be opened; the path checked at
    // the end shows that the label's new folder decided, not the old location.
    ASSERT_TRUE(QFile::copy(file, m_dir.path() + QStringLiteral("/moved/data.mdb")));
    link.Close();
    g_LabelFolder = m_dir.path() + QStringLiteral("/moved/");
    CArchive in(bytes);
    link.Serialize(in);
    ASSERT_TRUE(link.IsConnected());
    EXPECT_EQ(link.m_fileName, m_dir.path() + QStringLiteral("/moved/data.mdb"));
    g_StoreRelativePaths = 0;
}

TEST_F(DatabaseLinkTest, ReadingMissingOrBrokenSourcesSetsTheLoadState)
{
    // Builds a linked part by hand in the current layout, so that a test can name a missing file,
    // a query or a mode without a link that was ever connected to it.
    auto part = [](int mode, int kind, const QString& path, const QString& sql = QString()) {
        CArchive ar;
        ar.WriteUInt32(1);
        ar.WriteUInt32(quint32(mode));
        ar.WriteUInt32(quint32(kind));
        ar.WriteString(path);
        ar.WriteString(QStringLiteral("Parts"));
        ar.WriteString(sql);
        ar.WriteString(QString());
        ar.WriteString(QString());
        ar.WriteUInt32(0);
        ar.WriteUInt32(1);
        ar.WriteUInt32(0);
        ar.WriteRaw("[]\"\"##%");
        return ar.Buffer();
    };
    const QString file = MakeStore(m_dir.path() + QStringLiteral("/b.mdb"));
    const QString missing = m_dir.path() + QStringLiteral("/gone.mdb");
    {
        // Given up in the file search: the label is not opened.
        MessageRecorder messages;
        // SetUp left no file search installed, and the missing path then counts as given up: state
        // 4, with the mode back at -1.
        CArchive in(part(0, 0, missing));
        g_DatabaseLink.Serialize(in);
        EXPECT_EQ(g_LoadState, 4);
        EXPECT_FALSE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(g_DatabaseLink.m_mode, -1);
    }
    {
        // Located elsewhere: connected and marked modified.
        g_LoadState.Reset();
        // The hook replaces the path in place, and IDOK tells the link to try the new one.
        CDatabaseLink::SetFileSearch([&](QString& path) {
            path = file;
            return IDOK;
        });
        MessageRecorder messages;
        CArchive in(part(0, 0, missing));
        g_DatabaseLink.Serialize(in);
        // The label now names another file than the one stored in it, hence its own state and not
        // 0.
        EXPECT_EQ(g_LoadState, 3);
        EXPECT_TRUE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(g_DatabaseLink.m_fileName, file);
    }
    {
        // A query without records asks whether to go on; Yes opens without the data.
        g_LoadState.Reset();
        MessageRecorder messages;
        messages.Answer(IDYES);
        // The store's prices are 2.5 and 100, so this condition matches no record although the
        // file and the table are fine.
        CArchive in(part(0, 0, file, QStringLiteral("[Price] > 1000")));
        g_DatabaseLink.Serialize(in);
        EXPECT_EQ(g_LoadState, 1);
        EXPECT_FALSE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(g_DatabaseLink.m_mode, -1);
        ASSERT_FALSE(messages.Messages().empty());
        // The question is looked for as the last message, whatever was shown before it.
        EXPECT_EQ(messages.Messages().back().stringId, 63063);
        EXPECT_TRUE(messages.Messages().back().text.contains(file));
    }
    {
        // The store's table is gone; No stops the opening.
        g_LoadState.Reset();
        MessageRecorder messages;
        // Answers are used in the order given: OK closes the warning about the table, No then
        // answers the question.
        messages.Answer(IDOK);
        messages.Answer(IDNO);
        QByteArray bytes = part(1, 0, file);
        // "Nopes" has the same five letters' length as "Parts", so the length byte in front of the
        // string stays right and the rest of the part still lines up.
        bytes.replace("Parts", "Nopes");
        CArchive in(bytes);
        g_DatabaseLink.Serialize(in);
        EXPECT_EQ(g_LoadState, 4);
        EXPECT_FALSE(g_DatabaseLink.IsConnected());
        // This mode 1 part gets question 63064, where the mode 0 part above got 63063.
        EXPECT_EQ(messages.Ids().back(), 63064);
    }
    {
        // Old numbering: version 100 files carry Excel as 9 and text as 16.
        g_FileVersion = 100;
        // Each pair holds the number in the file and the kind it must become. Low numbers such as
        // 5 keep their meaning, while 9, 16 and 17 move down to 7, 12 and 13.
        for (const auto& [stored, mapped] : {std::pair{9, 7}, std::pair{16, 12}, std::pair{17, 13}, std::pair{5, 5}}) {
            CArchive ar;
            ar.WriteUInt32(1);
            ar.WriteUInt32(0);
            ar.WriteUInt32(quint32(stored));
            ar.WriteString(QStringLiteral("C:\\nowhere\\x"));
            ar.WriteString(QString());
            ar.WriteString(QString());
            // A text source carries more: its separator, two numbers, then a count of columns, one
            // here, followed by that many pairs of a name and a type. The reader has to use the
            // mapped kind to know that this block is there; going by the stored 16 it would lose
            // its place.
            if (mapped == 12) {
                ar.WriteByte(';');
                ar.WriteUInt32(0);
                ar.WriteUInt32(1);
                ar.WriteUInt32(1);
                ar.WriteString(QStringLiteral("Name"));
                ar.WriteString(QStringLiteral("Text"));
            }
            ar.WriteUInt32(0);
            ar.WriteRaw("[]\"\"##%");
            MessageRecorder messages;
            CArchive in(ar.Buffer());
            g_DatabaseLink.Serialize(in);
            EXPECT_EQ(g_DatabaseLink.m_sourceKind, mapped) << stored;
            // The file does not exist, so nothing connects, yet the whole part must still be
            // consumed in this older and shorter layout.
            EXPECT_EQ(in.BytesLeft(), 0);
        }
        // Put back before the next part, which is written for the current layout.
        g_FileVersion = kCurrentFileVersion;
    }
    {
        CArchive ar;
        ar.WriteUInt32(1);
        ar.WriteUInt32(0);
        // The table of kinds ends at 13, so 44 can stand for no source; the read must throw rather
        // than go on with it.
        ar.WriteUInt32(44);
        for (int i = 0; i < 4; ++i)
            ar.WriteString(QString());
        ar.WriteUInt32(0);
        ar.WriteUInt32(0);
        ar.WriteUInt32(0);
        ar.WriteRaw("[]\"\"##%");
        CArchive in(ar.Buffer());
        EXPECT_THROW(g_DatabaseLink.Serialize(in), CArchiveException);
    }
}

// A dBASE table whose memo file is missing, empty or cut short (a copy of
// one that another program wrote, tests/data/dbase-memo) is refused in the
// reader's own words, which name the memo file, never as a provider that is
// not there: once when it is linked, and at a label's open before the
// question whether to open the label without it.
TEST_F(DatabaseLinkTest, ATableWithoutItsMemosIsRefusedInTheReadersWords)
{
    const auto fixture = [](const char* name) { return ReadFileBytes(TestDataPath(QStringLiteral("dbase-memo/") + QLatin1String(name))); };
    const QByteArray dbt = fixture("memo3.dbt");
    // Makes sure that cutting the memo file to 700 bytes below really shortens it.
    ASSERT_GT(dbt.size(), 1024);
    const QString table = m_dir.filePath(QStringLiteral("STOCK.DBF"));
    const QString memo = m_dir.filePath(QStringLiteral("STOCK.DBT"));
    ASSERT_FALSE(WriteFileBytes(m_dir.path(), QStringLiteral("STOCK.DBF"), fixture("memo3.dbf")).isEmpty());
    ASSERT_FALSE(WriteFileBytes(m_dir.path(), QStringLiteral("STOCK.DBT"), dbt).isEmpty());
    QByteArray label;
    {
        // The label is stored while table and memo are both whole, so every later open fails
        // because of the memo file and not because of the label.
        MessageRecorder messages;
        CDatabaseLink good;
        good.SetKind(1);
        ASSERT_TRUE(good.Connect(table, true));
        ASSERT_TRUE(good.OpenTable(QStringLiteral("STOCK")));
        good.m_mode = 0;
        label = Store(good);
        ASSERT_TRUE(messages.Empty());
    }
    // The 700 bytes of the last case keep the first 512-byte block of a dBASE III memo file, which
    // holds its header, and end inside the next one. The empty file fails earlier, at the header,
    // so these two cases reach different messages.
    const struct {
        const char* name;
        const char* memo; // nullptr: none beside the table
        QByteArray bytes;
        QString says;
    } cases[] = {
        { "missing", nullptr, {}, LoadResString(65460).arg(table, memo) },
        { "empty", "STOCK.DBT", {}, QStringLiteral("cannot be read: it is shorter than its header") },
        { "cut short", "STOCK.DBT", dbt.left(700), QStringLiteral("the memo file's end") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before left, so that "missing" means that no memo file lies beside
        // the table.
        QFile::remove(memo);
        if (c.memo) {
            ASSERT_FALSE(WriteFileBytes(m_dir.path(), QLatin1String(c.memo), c.bytes).isEmpty());
        }
        MessageRecorder linked;
        CDatabaseLink link;
        link.SetKind(1);
        EXPECT_FALSE(link.Connect(table, true));
        EXPECT_FALSE(link.IsConnected());
        ASSERT_EQ(linked.Messages().size(), 1u);
        const QString reason = linked.Messages()[0].text;
        // 63470 is the warning about a provider that cannot be found, which would send the user
        // looking in the wrong place.
        EXPECT_NE(linked.Messages()[0].stringId, 63470);
        EXPECT_TRUE(reason.contains(memo)) << reason.toStdString();
        EXPECT_TRUE(reason.contains(c.says)) << reason.toStdString();

        g_LoadState.Reset();
        MessageRecorder opened;
        // OK closes the reader's message, and No then declines to open the label without its data,
        // which gives state 4.
        opened.Answer(IDOK);
        opened.Answer(IDNO);
        CArchive in(label);
        g_DatabaseLink.Serialize(in);
        EXPECT_EQ(g_LoadState, 4);
        // The reader's own text has no string number and is recorded as 0; it must come before the
        // question, so that the user knows the reason when answering.
        ASSERT_EQ(opened.Ids(), std::vector<int>({ 0, 63063 }));
        EXPECT_EQ(opened.Messages()[0].text, reason);
    }
}

#include <shapefil.h>

TEST_F(DatabaseLinkTest, DbaseKindsReadTheFileAsATableOfItsFolder)
{
    const QString path = m_dir.path() + QStringLiteral("/stock.dbf");
    DBFHandle h = DBFCreate(QFile::encodeName(path).constData());
    ASSERT_NE(h, nullptr);
    DBFAddNativeFieldType(h, "NAME", 'C', 12, 0);
    DBFWriteStringAttribute(h, 0, 0, "Bolt");
    // The close completes the file's header, so it has to come before the link opens the table.
    DBFClose(h);
    MessageRecorder messages;
    // The three dBASE kinds must all read the same file. The table is the file's name without its
    // extension, and the field NAME is found by its lower-case name.
    for (int kind : {1, 2, 3}) {
        CDatabaseLink link;
        link.SetKind(kind);
        ASSERT_TRUE(link.Connect(path, true)) << kind;
        ASSERT_TRUE(link.OpenTable(QStringLiteral("stock")));
        EXPECT_EQ(link.GetFieldText(QStringLiteral("name")), QStringLiteral("Bolt"));
    }
    EXPECT_TRUE(messages.Empty());
}

#include <zip.h>

namespace {
// A workbook as a spreadsheet program writes it: shared strings, a date style
// and cells given by reference, one sheet with a gap row and one empty sheet.
void WriteWorkbook(const QString& path)
{
    // The first sheet starts at B2 and has no row 5, so neither columns nor rows may be counted
    // from A1 or by order of appearance. A-1 is split over two text runs that must be joined. E3
    // and E4 both hold 7, but E3 is marked as a shared string and means "x & y", while E4 is the
    // number 7. Style 1 leads to the date format, which turns 45292 into 1 January 2024. The two
    // sheets are reached by a relative and an absolute target.
    const std::pair<const char*, const char*> parts[] = {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"Parts\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Blank\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml",
         "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<si><t>Article</t></si><si><t>Qty</t></si><si><t>Made</t></si><si><t>Note</t></si>"
         "<si><t>B-2</t></si><si><r><t>A</t></r><r><t>-1</t></r></si><si><t>C-3</t></si><si><t>x &amp; y</t></si></sst>"},
        {"xl/styles.xml",
         "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
         "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
         "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"C2\" t=\"s\"><v>1</v></c><c r=\"D2\" t=\"s\"><v>2</v></c><c r=\"E2\" t=\"s\"><v>3</v></c></row>"
         "<row r=\"3\"><c r=\"B3\" t=\"s\"><v>4</v></c><c r=\"C3\"><v>12</v></c><c r=\"D3\" s=\"1\"><v>45352.5</v></c><c r=\"E3\" t=\"s\"><v>7</v></c></row>"
         "<row r=\"4\"><c r=\"B4\" t=\"s\"><v>5</v></c><c r=\"C4\"><v>3</v></c><c r=\"D4\" s=\"1\"><v>45292</v></c><c r=\"E4\"><v>7</v></c></row>"
         "<row r=\"6\"><c r=\"B6\" t=\"inlineStr\"><is><t>C-3</t></is></c><c r=\"C6\"><v>2.5</v></c></row>"
         "</sheetData></worksheet>"},
        {"xl/worksheets/sheet2.xml",
         "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>"},
    };
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, text] : parts) {
        // The last argument, 0, leaves the buffer with the caller, and libzip may read it as late
        // as zip_close; the string literals live that long.
        zip_source_t* src = zip_source_buffer(z, text, strlen(text), 0);
        ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE), 0);
    }
    // The archive is written at this point, so a failure here means that there is no workbook to
    // test with.
    ASSERT_EQ(zip_close(z), 0);
}
}

TEST_F(DatabaseLinkTest, ExcelWorkbooksReadTheirSheetsAsTables)
{
    const QString path = m_dir.path() + QStringLiteral("/parts.xlsx");
    WriteWorkbook(path);
    MessageRecorder messages;
    CDatabaseLink link;
    link.SetKind(7);
    ASSERT_TRUE(link.Connect(path, true));
    QStringList tables;
    ASSERT_TRUE(link.GetTableNames(tables));
    // A sheet is listed under its name with a '$' added, and the sheet without cells is left out.
    EXPECT_EQ(tables, QStringList({"Parts$"}));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Parts$")));
    QList<DbColumn> columns;
    ASSERT_TRUE(link.GetColumns(columns));
    QStringList described;
    for (const auto& c : columns)
        described << c.name + QLatin1Char(':') + link.GetTypeName(c.type);
    // Note holds a text in one row and a number in another and so becomes Text, which is why its 7
    // reads back as "7".
    EXPECT_EQ(described, QStringList({"Article:Text", "Qty:Double", "Made:Date", "Note:Text"}));
    EXPECT_EQ(link.OpenRecordset(), 4) << "the gap row is a row of the sheet";
    link.m_keyField = QStringLiteral("Article");
    // Closed so that the next OpenRecordset builds the records anew with the key field just set.
    link.CloseRecordset();
    // Rows 3, 4 and 6 have an article; row 5, which is absent from the file, counts above but has
    // no key and drops out here.
    EXPECT_EQ(link.OpenRecordset(), 3) << "with a key field only rows that have a key";
    ASSERT_TRUE(link.FindRecordByKey(QStringLiteral("A-1")));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Note")), QStringLiteral("7"));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Made")), QLocale().toString(QDate(2024, 1, 1), DbDateFormat(QLocale())));
    ASSERT_TRUE(link.FindRecordByKey(QStringLiteral("B-2")));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Note")), QStringLiteral("x & y"));
    EXPECT_TRUE(messages.Empty());

    CDatabaseLink noHeader;
    noHeader.SetKind(7);
    noHeader.m_excelHeader = false;
    ASSERT_TRUE(noHeader.Connect(path, true));
    ASSERT_TRUE(noHeader.OpenTable(QStringLiteral("Parts$")));
    ASSERT_TRUE(noHeader.GetColumns(columns));
    ASSERT_EQ(columns.size(), 4);
    // Without a header the columns are named by their place in the used range: F2 is the second
    // one, sheet column C, because the range starts at B.
    EXPECT_EQ(columns[1].name, QStringLiteral("F2"));
    EXPECT_EQ(noHeader.GetTypeName(columns[1].type), QStringLiteral("Text")) << "the names row mixes text into numbers";
    // Rows 2 to 6: the names row is now data, which makes one more than the four above.
    EXPECT_EQ(noHeader.OpenRecordset(), 5);

    // A damaged workbook fails like a missing provider: the provider warning.
    CDatabaseLink xls;
    xls.SetKind(7);
    QFile old(m_dir.path() + QStringLiteral("/old.xls"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The file consists of these four bytes alone, so there is no workbook to read in it.
    old.write("\xd0\xcf\x11\xe0");
    old.close();
    EXPECT_FALSE(xls.Connect(old.fileName(), true));
    // The recorder has been in place since the start of the test, so this one message also shows
    // that the link without a header warned about nothing.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].stringId, 63470);
}

#include "tests/database/XlsFixture.h"

TEST_F(DatabaseLinkTest, BinaryExcelWorkbooksReadLikeTheNewerOnes)
{
    using namespace xlsfixture;
    // Each cell is a row, a column and a value, counted from zero. The value's C++ type decides
    // what is written, so the column types checked below come from the cells themselves.
    SheetDef sheet{QStringLiteral("Stock"),
                   {{0, 0, QStringLiteral("Article")}, {0, 1, QStringLiteral("Qty")}, {0, 2, QStringLiteral("Made")},
                    {1, 0, QStringLiteral("B-2")}, {1, 1, 12.0}, {1, 2, QDate(2024, 3, 1)},
                    {2, 0, QStringLiteral("A-1")}, {2, 1, 2.5}, {2, 2, QDate(2024, 1, 1)}}};
    const QString path = m_dir.path() + QStringLiteral("/stock.xls");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(BuildXlsFile({sheet}));
    f.close();
    MessageRecorder messages;
    CDatabaseLink link;
    link.SetKind(7);
    ASSERT_TRUE(link.Connect(path, true));
    // The sheet is called Stock; table names are matched without regard to case here too.
    ASSERT_TRUE(link.OpenTable(QStringLiteral("stock$")));
    QList<DbColumn> columns;
    ASSERT_TRUE(link.GetColumns(columns));
    QStringList described;
    for (const auto& c : columns)
        described << c.name + QLatin1Char(':') + link.GetTypeName(c.type);
    EXPECT_EQ(described, QStringList({"Article:Text", "Qty:Double", "Made:Date"}));
    link.m_keyField = QStringLiteral("Article");
    // Dates stand between '#' signs as in Access. Of 1 March and 1 January 2024 just the second
    // lies before 1 February, so A-1 with its 2.5 is the one record left.
    EXPECT_EQ(link.OpenRecordset(QStringLiteral("[Made] < #2024-02-01#")), 1);
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Qty")), QStringLiteral("2.5"));
    EXPECT_TRUE(messages.Empty());
}

TEST_F(DatabaseLinkTest, KindsWithoutAReaderAnswerWithTheProviderWarning)
{
    const QString path = m_dir.path() + QStringLiteral("/data.wk1");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists and has content, so it is the kind and not a missing file that makes Connect
    // fail.
    f.write("Article,Qty\nB-2,12\n");
    f.close();
    // The four Lotus kinds have names and connection strings but nothing that reads them, so they
    // end in the same warning as a provider that is not installed, once per attempt.
    for (int kind : {8, 9, 10, 11}) {
        MessageRecorder messages;
        CDatabaseLink link;
        link.SetKind(kind);
        EXPECT_FALSE(link.Connect(path, true)) << kind;
        EXPECT_FALSE(link.IsConnected());
        ASSERT_EQ(messages.Messages().size(), 1u) << kind;
        EXPECT_EQ(messages.Messages()[0].stringId, 63470);
        EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("Microsoft.Jet.OLEDB.4.0")));
    }
}
