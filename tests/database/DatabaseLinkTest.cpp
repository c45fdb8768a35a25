#include <QDir>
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
#include "tests/common/TestSupport.h"

namespace {
QString SqliteOdbcDriver()
{
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc"}) {
        const QString path = QString::fromLatin1(dir) + QStringLiteral("/libsqlite3odbc.so");
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

QString MakeStore(const QString& path)
{
    {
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
    QSqlDatabase::removeDatabase(QStringLiteral("linkfixture"));
    return path;
}

class DatabaseLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        CDatabaseLink::ForgetPasswords();
        CDatabaseLink::SetPasswordPrompt(nullptr);
        CDatabaseLink::SetFileSearch(nullptr);
        g_DatabaseLink.SetKind(0);
    }
    void TearDown() override
    {
        g_DatabaseLink.Close();
        CDatabaseLink::SetPasswordPrompt(nullptr);
        CDatabaseLink::SetFileSearch(nullptr);
        ResetLabelState();
    }
    QTemporaryDir m_dir;
};

QByteArray Store(CDatabaseLink& link)
{
    CArchive ar;
    link.Serialize(ar);
    return ar.Buffer();
}
}

TEST_F(DatabaseLinkTest, KindsTableHoldsItsTextsExactly)
{
    const QStringList expected = {
        "Access      (*.mdb;*.accdb)", "dBASE III   (*.dbf)", "dBASE IV   (*.dbf)", "dBASE 5     (*.dbf)",
        "Paradox 3.x (*.db)", "Paradox 4.x (*.db)", "Paradox 5.x (*.db)", "Excel       (*.xls;*.xlsx;*.xlsm)",
        "Lotus WKS   (*.wks)", "Lotus WK1   (*.wk1)", "Lotus WK3   (*.wk3)", "Lotus WK4   (*.wk4)",
        "Text File   (*.txt;*.csv)", "OLE DB"};
    EXPECT_EQ(g_DatabaseLink.GetKindDescriptions(), expected);
    EXPECT_EQ(QString::fromLatin1(g_DataSourceKinds[8].isamName), QStringLiteral("Lotus WK1"));
    EXPECT_EQ(g_DataSourceKinds[7].FileDialogFilter(),
              QStringLiteral("Excel       (*.xls;*.xlsx;*.xlsm)") + QChar(0) + QStringLiteral("*.xls;*.xlsx;*.xlsm") + QChar(0) + QChar(0));
    EXPECT_TRUE(g_DataSourceKinds[13].FileDialogFilter().isEmpty());
}

TEST_F(DatabaseLinkTest, ConnectionStringsOfEveryKind)
{
    CDatabaseLink link;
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
    ASSERT_TRUE(link.OpenTable(QStringLiteral("parts")));
    EXPECT_EQ(link.GetCurrentTable(), QStringLiteral("Parts"));
    const CDbConnection* first = link.GetCatalog();
    EXPECT_TRUE(link.Connect(file, true));
    EXPECT_EQ(link.GetCatalog(), first) << "the same path keeps the connection";
    EXPECT_EQ(link.GetCurrentTable(), QStringLiteral("Parts"));

    link.m_mode = 0;
    ASSERT_TRUE(link.Reconnect());
    EXPECT_EQ(link.m_fileName, file);
    EXPECT_EQ(link.GetCurrentTable(), QStringLiteral("Parts"));
    EXPECT_EQ(link.OpenRecordset(), 2);
    EXPECT_EQ(link.GetKeyFieldName(), QStringLiteral("Article"));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Name")), QStringLiteral("Anchor")) << "sorted by the key";
    EXPECT_TRUE(link.MoveNext());
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Price")), QStringLiteral("2.5"));
    EXPECT_FALSE(link.MoveNext());
    EXPECT_EQ(link.GetPosition(), 2);
    EXPECT_TRUE(link.TableHasColumn(QStringLiteral("price")));
    EXPECT_FALSE(link.TableHasColumn(QStringLiteral("Weight")));
    EXPECT_TRUE(messages.Empty());

    CDatabaseLink copy;
    copy = link;
    EXPECT_EQ(copy.m_mode, 0);
    EXPECT_TRUE(copy.IsConnected());
    EXPECT_EQ(copy.GetCurrentTable(), QStringLiteral("Parts"));
    EXPECT_TRUE(copy.GetCatalog()->IsReadOnly());

    link.SetKind(0);
    EXPECT_TRUE(link.IsConnected()) << "the same kind keeps the connection";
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
        MessageRecorder messages;
        link.SetKind(0);
        EXPECT_FALSE(link.Connect(m_dir.path() + QStringLiteral("/missing.mdb"), true));
        EXPECT_FALSE(link.IsConnected());
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("Microsoft.Jet.OLEDB.4.0")));
        EXPECT_EQ(link.m_fileName, m_dir.path() + QStringLiteral("/missing.mdb"));
    }
    {
        MessageRecorder messages;
        link.SetKind(7);
        EXPECT_FALSE(link.Connect(m_dir.path() + QStringLiteral("/sheet.xlsx"), true));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("Microsoft.ACE.OLEDB.12.0")));
    }
    {
        MessageRecorder messages;
        link.SetKind(13);
        EXPECT_FALSE(link.Connect(QStringLiteral("Provider=SQLOLEDB;Data Source=server;"), true));
        EXPECT_FALSE(link.IsConnected());
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_TRUE(messages.Messages()[0].text.startsWith(QStringLiteral("Desc: Provider cannot be found")));
    }
    {
        MessageRecorder messages;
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
    EXPECT_EQ(CDatabaseLink::StripConnectionPassword(QStringLiteral("Driver={X};Password={a;b}}c};Jet OLEDB:Database Password=q"), &found),
              QStringLiteral("Driver={X};Password=;Jet OLEDB:Database Password="));
    EXPECT_EQ(found, QStringLiteral("q"));

    const QString file = MakeStore(m_dir.path() + QStringLiteral("/odbc.db"));
    const QString withPassword = QStringLiteral("Driver=%1;Database=%2;PWD=hunter2;").arg(SqliteOdbcDriver(), file);
    CDatabaseLink& link = g_DatabaseLink;
    link.SetKind(13);
    ASSERT_TRUE(link.Connect(withPassword, true));
    link.m_mode = 0;
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Parts")));
    EXPECT_FALSE(link.m_fileName.contains(QStringLiteral("hunter2")));
    const QByteArray bytes = Store(link);
    EXPECT_FALSE(bytes.contains("hunter2"));
    EXPECT_TRUE(bytes.contains("PWD=;"));

    // Read back in the same session: the password is known, nobody is asked.
    int asked = 0;
    CDatabaseLink::SetPasswordPrompt([&](const QString&, QString& password) {
        ++asked;
        password = QStringLiteral("hunter2");
        return true;
    });
    {
        CArchive in(bytes);
        g_DatabaseLink.Serialize(in);
        EXPECT_TRUE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(asked, 0);
    }
    // A new session asks once, then keeps it.
    CDatabaseLink::ForgetPasswords();
    g_DatabaseLink.Close();
    g_DatabaseLink.SetKind(13);
    ASSERT_TRUE(g_DatabaseLink.Connect(QString::fromLatin1(bytes.mid(bytes.indexOf("Driver"), bytes.indexOf("PWD=;") + 5 - bytes.indexOf("Driver"))), true));
    EXPECT_EQ(asked, 1);
    g_DatabaseLink.Close();
    g_DatabaseLink.SetKind(13);
    ASSERT_TRUE(g_DatabaseLink.Connect(CDatabaseLink::StripConnectionPassword(withPassword), true));
    EXPECT_EQ(asked, 1);
    // Refused at the prompt: not connected.
    CDatabaseLink::ForgetPasswords();
    g_DatabaseLink.Close();
    g_DatabaseLink.SetKind(13);
    CDatabaseLink::SetPasswordPrompt([](const QString&, QString&) { return false; });
    EXPECT_FALSE(g_DatabaseLink.Connect(CDatabaseLink::StripConnectionPassword(withPassword), true));
    EXPECT_FALSE(g_DatabaseLink.IsConnected());
}

TEST_F(DatabaseLinkTest, LabelFilePartBytesAndRoundTrip)
{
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
    EXPECT_EQ(progress.StepsTaken(), 1);

    link.Close();
    MessageRecorder messages;
    CArchive in(bytes);
    link.Serialize(in);
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(in.BytesLeft(), 0);
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(link.m_mode, 0);
    EXPECT_EQ(link.GetCurrentTable(), QStringLiteral("Parts"));
    EXPECT_EQ(link.m_keyField, QStringLiteral("Name"));
    EXPECT_TRUE(link.m_firstFieldCopies);
    EXPECT_EQ(g_LoadState, 0);
    EXPECT_EQ(progress.StepsTaken(), 2);
}

TEST_F(DatabaseLinkTest, RelativePathsFollowTheLabel)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("labels"));
    const QString file = MakeStore(m_dir.path() + QStringLiteral("/labels/data.mdb"));
    g_LabelFolder = m_dir.path() + QStringLiteral("/labels/");
    g_StoreRelativePaths = 1;
    CDatabaseLink& link = g_DatabaseLink;
    ASSERT_TRUE(link.Connect(file, true));
    link.m_mode = 0;
    ASSERT_TRUE(link.OpenTable(QStringLiteral("Parts")));
    const QByteArray bytes = Store(link);
    EXPECT_TRUE(bytes.contains("\x0b..\\data.mdb")) << Hex(bytes).toStdString();

    // The label copied with its data file to another folder opens the copy.
    QDir(m_dir.path()).mkpath(QStringLiteral("moved"));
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
        CArchive in(part(0, 0, missing));
        g_DatabaseLink.Serialize(in);
        EXPECT_EQ(g_LoadState, 4);
        EXPECT_FALSE(g_DatabaseLink.IsConnected());
    }
    {
        // Located elsewhere: connected and marked modified.
        g_LoadState = 0;
        CDatabaseLink::SetFileSearch([&](QString& path) {
            path = file;
            return IDOK;
        });
        MessageRecorder messages;
        CArchive in(part(0, 0, missing));
        g_DatabaseLink.Serialize(in);
        EXPECT_EQ(g_LoadState, 3);
        EXPECT_TRUE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(g_DatabaseLink.m_fileName, file);
    }
    {
        // A query without records asks whether to go on; Yes opens without the data.
        g_LoadState = 0;
        MessageRecorder messages;
        messages.Answer(IDYES);
        CArchive in(part(0, 0, file, QStringLiteral("[Price] > 1000")));
        g_DatabaseLink.Serialize(in);
        EXPECT_EQ(g_LoadState, 1);
        EXPECT_FALSE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(g_DatabaseLink.m_mode, -1);
        ASSERT_FALSE(messages.Messages().empty());
        EXPECT_EQ(messages.Messages().back().stringId, 63063);
        EXPECT_TRUE(messages.Messages().back().text.contains(file));
    }
    {
        // The store's table is gone; No stops the opening.
        g_LoadState = 0;
        MessageRecorder messages;
        messages.Answer(IDOK);
        messages.Answer(IDNO);
        QByteArray bytes = part(1, 0, file);
        bytes.replace("Parts", "Nopes");
        CArchive in(bytes);
        g_DatabaseLink.Serialize(in);
        EXPECT_EQ(g_LoadState, 4);
        EXPECT_FALSE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(messages.Ids().back(), 63064);
    }
    {
        // Old numbering: version 100 files carry Excel as 9 and text as 16.
        g_FileVersion = 100;
        for (const auto& [stored, mapped] : {std::pair{9, 7}, std::pair{16, 12}, std::pair{17, 13}, std::pair{5, 5}}) {
            CArchive ar;
            ar.WriteUInt32(1);
            ar.WriteUInt32(0);
            ar.WriteUInt32(quint32(stored));
            ar.WriteString(QStringLiteral("C:\\nowhere\\x"));
            ar.WriteString(QString());
            ar.WriteString(QString());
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
            EXPECT_EQ(in.BytesLeft(), 0);
        }
        g_FileVersion = kCurrentFileVersion;
    }
    {
        CArchive ar;
        ar.WriteUInt32(1);
        ar.WriteUInt32(0);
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

#include <shapefil.h>

TEST_F(DatabaseLinkTest, DbaseKindsReadTheFileAsATableOfItsFolder)
{
    const QString path = m_dir.path() + QStringLiteral("/stock.dbf");
    DBFHandle h = DBFCreate(QFile::encodeName(path).constData());
    ASSERT_NE(h, nullptr);
    DBFAddNativeFieldType(h, "NAME", 'C', 12, 0);
    DBFWriteStringAttribute(h, 0, 0, "Bolt");
    DBFClose(h);
    MessageRecorder messages;
    for (int kind : {1, 2, 3}) {
        CDatabaseLink link;
        link.SetKind(kind);
        ASSERT_TRUE(link.Connect(path, true)) << kind;
        ASSERT_TRUE(link.OpenTable(QStringLiteral("stock")));
        EXPECT_EQ(link.GetFieldText(QStringLiteral("name")), QStringLiteral("Bolt"));
    }
    EXPECT_TRUE(messages.Empty());
}
