// Labels from outside whose data source would load code or write files:
// opened directly and through the zip import, they load and write nothing,
// name the refused key and open without their source.
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/zipimport/ZipImport.h"
#include "database/DatabaseLink.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/ZipWriter.h"
#include "tests/common/TestSupport.h"

namespace
{
// Loading this library creates the file that QV_LOAD_MARK names, which is how the test notices a
// load.
const QString kMarkLibrary = QStringLiteral(QUORVANE_LOAD_MARK_LIBRARY);

// Gives a text in the form the archive stores it, so that a replacement in a saved label swaps the
// whole stored form and not just the characters. The new text may then differ in length from the
// old one.
QByteArray ArchivedString(const QString& text)
{
    CArchive ar;
    ar.WriteString(text);
    return ar.Buffer();
}

// Holds the temporary folder, the path of the mark and the current directory to go back to. The
// link and the label state are global, so they are reset on both sides of a test.
class HostileSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        CDatabaseLink::ForgetPasswords();
        m_cwd = QDir::currentPath();
        m_mark = m_dir.filePath(QStringLiteral("mark"));
        // The library is loaded into this same process, so the environment is enough to tell it
        // where to leave the mark.
        qputenv("QV_LOAD_MARK", QFile::encodeName(m_mark));
    }
    void TearDown() override
    {
        // Also needed when a failed ASSERT ends the test inside one of its folders; m_dir is
        // deleted only after this.
        QDir::setCurrent(m_cwd);
        qunsetenv("QV_LOAD_MARK");
        ResetLabelState();
    }

    // A label whose kind-13 source is the given connection string: a label
    // saved with a working one, that string then replaced in its bytes.
    QByteArray LabelWithConnection(const QString& connection)
    {
        const QString db = m_dir.filePath(QStringLiteral("base.db"));
        {
            // The inner block ends the life of the QSqlDatabase and its query before
            // removeDatabase, which Qt requires for a connection to be dropped properly.
            QSqlDatabase sqlite = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hostilebase"));
            sqlite.setDatabaseName(db);
            EXPECT_TRUE(sqlite.open());
            QSqlQuery(sqlite).exec(QStringLiteral("CREATE TABLE Parts (Article VARCHAR(20) PRIMARY KEY)"));
            sqlite.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hostilebase"));
        const QString working = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;").arg(db);
        CSignData doc;
        g_DatabaseLink.SetKind(kSourceKindOleDb);
        // The source has to open for real here, because the label is saved from the state of the
        // global link.
        EXPECT_TRUE(g_DatabaseLink.Connect(working, true));
        g_DatabaseLink.m_mode = 0;
        EXPECT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Parts")));
        const QString path = m_dir.filePath(QStringLiteral("base.labz"));
        EXPECT_TRUE(doc.DoSave(path));
        doc.DeleteContents();
        QByteArray bytes = ReadFileBytes(path);
        // Without a match the replacement below would return the label unchanged, and the cases
        // would then test the working string.
        EXPECT_TRUE(bytes.contains(ArchivedString(working)));
        QFile::remove(path);
        // The helper runs once for each case and each way of opening, and CREATE TABLE needs a
        // database that does not have the table yet.
        QFile::remove(db);
        return bytes.replace(ArchivedString(working), ArchivedString(connection));
    }

    QTemporaryDir m_dir;
    QString m_cwd;
    QString m_mark;
};
}

TEST_F(HostileSourceTest, ConnectionStringsThatWouldLoadCodeOrWriteFilesAreRefused)
{
    // The library does leave its mark when something loads it.
    const QString control = m_dir.filePath(QStringLiteral("control.so"));
    ASSERT_TRUE(QFile::copy(kMarkLibrary, control));
    {
        // Shows first that a load is noticed at all; otherwise a missing mark in the cases below
        // would prove nothing.
        QLibrary library(control);
        ASSERT_TRUE(library.load()) << library.errorString().toStdString();
        ASSERT_TRUE(QFile::exists(m_mark));
        library.unload();
    }
    // The mark has to be gone before the cases start, since from here on its presence means that
    // opening a label loaded the library.
    ASSERT_TRUE(QFile::remove(m_mark));
    ASSERT_TRUE(QFile::remove(control));

    // Empty when the driver is not installed; the three cases that need it are then left out and
    // five remain.
    const QString sqlite = InstalledOdbcDriver(QStringLiteral("libsqlite3odbc.so"));
    const QString packed = QStringLiteral("libqvmark.so");
    struct Case {
        QString connection; // %1: the library by its full path, %2: the SQLite driver
        // Spelled exactly as in the connection string, because the message is expected to quote
        // the key in that spelling.
        const char* key;
    };
    std::vector<Case> cases = {
        { QStringLiteral("Driver=%1;Database=parts.db"), "Driver" },
        { QStringLiteral("DRIVER={%1}"), "DRIVER" },
        { QStringLiteral("Driver=./") + packed + QStringLiteral(";Database=parts.db"), "Driver" },
        { QStringLiteral("FILEDSN=./evil.dsn"), "FILEDSN" },
        { QStringLiteral("Provider=MSDASQL;FileDSN=evil.dsn;SaveFile=saved.dsn"), "FileDSN" },
    };
    if (!sqlite.isEmpty()) {
        cases.push_back({ QStringLiteral("Driver=%2;Database=parts.db;LoadExt=%1"), "LoadExt" });
        // The braces make "parts.db;LoadExt=..." a single value of Database, so the key to be
        // named is Database and not LoadExt.
        cases.push_back({ QStringLiteral("Driver=%2;Database={parts.db;LoadExt=%1}"), "Database" });
        cases.push_back({ QStringLiteral("Driver=%2;Database=parts.db;SAVEFILE=./saved.dsn"), "SAVEFILE" });
    }

    // Each case runs twice, first with the files copied into the folder and then with them
    // unpacked there by the import.
    for (const bool zipped : { false, true }) {
        for (const Case& c : cases) {
            const QString name = zipped ? QStringLiteral("zipped") : QStringLiteral("direct");
            const QString folder = m_dir.filePath(name);
            // Starts every round with an empty folder, so files of an earlier case can neither be
            // found nor appear in the listing.
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
            // Points to the place where the library will lie after copying or unpacking, not to
            // the source folder it is packed from.
            const QString library = folder + QLatin1Char('/') + packed;
            // Uses replace and not arg because several strings lack one or both of the
            // placeholders; replace leaves those as they are.
            const QString connection
                = QString(c.connection).replace(QStringLiteral("%1"), library).replace(QStringLiteral("%2"), sqlite);
            // The files a label may bring along: the library and a file data
            // source that names it.
            const QString source = m_dir.filePath(QStringLiteral("source"));
            QDir(source).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(source));
            ASSERT_TRUE(QFile::copy(kMarkLibrary, source + QLatin1Char('/') + packed));
            QFile dsn(source + QStringLiteral("/evil.dsn"));
            ASSERT_TRUE(dsn.open(QIODevice::WriteOnly));
            dsn.write(QStringLiteral("[ODBC]\nDriver=%1\n").arg(library).toUtf8());
            // Closed by hand, as dsn stays in scope while the files are copied or zipped and its
            // text could still be in the buffer.
            dsn.close();
            QFile label(source + QStringLiteral("/stock.labz"));
            ASSERT_TRUE(label.open(QIODevice::WriteOnly));
            label.write(LabelWithConnection(connection));
            label.close();

            MessageRecorder messages;
            QString opened;
            if (zipped) {
                const QString zip = m_dir.filePath(QStringLiteral("in.zip"));
                CZipWriter writer;
                ASSERT_TRUE(writer.Open(zip));
                for (const QString& file : FolderListing(source))
                    ASSERT_TRUE(writer.AddFile(source + QLatin1Char('/') + file, file));
                ASSERT_TRUE(writer.Commit());
                CZipImport dialog;
                dialog.SetArchivePath(zip);
                dialog.OnInitDialog();
                dialog.DestinationEdit()->setText(folder);
                dialog.OnOK();
                ASSERT_FALSE(dialog.HasError());
                opened = dialog.GetFirstFile();
                QFile::remove(zip);
            } else {
                for (const QString& file : FolderListing(source))
                    ASSERT_TRUE(QFile::copy(source + QLatin1Char('/') + file, folder + QLatin1Char('/') + file));
                opened = folder + QStringLiteral("/stock.labz");
            }
            // The import has to pick the label as the file to open, although the library and the
            // data source are in the same archive.
            ASSERT_EQ(opened, folder + QStringLiteral("/stock.labz"));
            // The library would be found beside the label by a relative name.
            QDir::setCurrent(folder);
            // Taken after the files have arrived, so that any difference later comes from opening
            // the label.
            const QStringList before = FolderListing(folder);
            // Drops whatever was recorded while the label was made and imported; the ids checked
            // below belong to opening alone.
            messages.Clear();

            CSignData doc;
            EXPECT_TRUE(doc.OnOpenDocument(opened)) << "the label opens without its source";
            EXPECT_FALSE(g_DatabaseLink.IsConnected());
            EXPECT_EQ(g_LoadState, 1);
            EXPECT_FALSE(QFile::exists(m_mark)) << "loaded: " << connection.toStdString();
            EXPECT_EQ(FolderListing(folder), before) << "nothing written: " << connection.toStdString();
            // Exactly two messages in this order; the first is the one that names the key.
            ASSERT_EQ(messages.Ids(), std::vector<int>({ 64528, 63063 })) << connection.toStdString();
            // The quotation marks are part of the search and case counts, so "Driver" would not
            // pass for "DRIVER", nor a longer key for a shorter one it contains.
            EXPECT_TRUE(
                messages.Messages()[0].text.contains(QLatin1Char('"') + QString::fromLatin1(c.key) + QLatin1Char('"')))
                << messages.Messages()[0].text.toStdString();
            doc.DeleteContents();
            // The next round deletes and recreates this folder, so it must not remain the current
            // directory.
            QDir::setCurrent(m_cwd);
        }
    }
}
