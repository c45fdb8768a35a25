#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <tuple>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <zip.h>

#include "app/core/Quorvane.h"
#include "app/core/StartupSteps.h"
#include "app/ui/ZipExportEx.h"
#include "app/ui/ZipExportOptions.h"
#include "database/DatabaseLink.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/LocalPath.h"
#include "platform/StringTable.h"
#include "tests/common/SharedFolder.h"
#include "tests/common/TextSource.h"
#include "tests/common/TestSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace
{
struct Entry {
    QString name;
    QByteArray data;
};

// The archive as libzip itself reads it.
std::vector<Entry> ReadArchive(const QString& path)
{
    std::vector<Entry> entries;
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    EXPECT_NE(archive, nullptr) << "libzip error " << code;
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), '\0');
        if (zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
            EXPECT_EQ(zip_fread(file, data.data(), st.size), zip_int64_t(st.size));
            zip_fclose(file);
        }
        entries.push_back({ QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS)), data });
    }
    zip_discard(archive);
    return entries;
}

QStringList Names(const std::vector<Entry>& entries)
{
    QStringList names;
    for (const Entry& e : entries)
        names << e.name;
    return names;
}

QByteArray EntryData(const std::vector<Entry>& entries, const QString& name)
{
    for (const Entry& e : entries)
        if (e.name == name)
            return e.data;
    return QByteArray();
}

// A reference as the label file stores it (8-bit text).
QByteArray Stored(const QString& text)
{
    return text.toLatin1();
}

class ZipExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        g_Paper.m_current.width = 1000;
        g_Paper.m_current.height = 500;
        QDir().mkpath(CQuorvane::GetDataFolder(0));
        m_art = MakePicture(QStringLiteral("Art/logo.bmp"));
        m_back = MakePicture(QStringLiteral("Art/back.bmp"));
        m_parts = MakeDatabase(QStringLiteral("db/parts.mdb"));
        QDir().mkpath(Path(QStringLiteral("out")));
        m_zip = Path(QStringLiteral("out/labels.zip"));
    }
    void TearDown() override
    {
        ClearStartupSteps();
        QFile::remove(CQuorvane::GetDataFilePath(QStringLiteral(".mss")));
        QFile::remove(CQuorvane::GetDataFilePath(QStringLiteral(".sns")));
        m_doc.DeleteContents();
        ResetLabelState();
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QString MakePicture(const QString& name, QColor colour = Qt::black)
    {
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(16, 8, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }

    QString MakeDatabase(const QString& name)
    {
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("zipfixture"));
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(
                q.exec(QStringLiteral("CREATE TABLE Parts (Article VARCHAR(20) PRIMARY KEY, Name VARCHAR(40))")));
            EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO Parts VALUES ('A-1', 'Anchor')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("zipfixture"));
        return path;
    }

    // Saves a label with a picture of each file, the stock's background and
    // the data source given, and leaves the document empty.
    QString SaveLabel(const QString& name, const QStringList& pictures, const QString& background = QString(),
        const QString& database = QString())
    {
        m_doc.DeleteContents();
        int x = 0;
        for (const QString& picture : pictures) {
            auto* image = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
            EXPECT_TRUE(image->LoadFromFile(nullptr, picture, 0, false));
            image->m_origin = QPoint(x, 0);
            x += 100;
        }
        g_Paper.m_current.backgroundImage = background;
        if (!database.isEmpty()) {
            g_DatabaseLink.SetKind(kSourceKindAccess);
            EXPECT_TRUE(g_DatabaseLink.Connect(database, true));
            EXPECT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Parts")));
            g_DatabaseLink.m_mode = 0;
        }
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(m_doc.DoSave(path));
        m_doc.DeleteContents();
        g_Paper.m_current.backgroundImage.clear();
        return path;
    }

    // Saves a label with a picture of each pair's first file, designed from
    // its second, and the stock's background, as a label received from
    // elsewhere may name them; leaves the document empty.
    QString SaveDesignedLabel(
        const QString& name, const std::vector<std::pair<QString, QString>>& pictures, const QString& background)
    {
        m_doc.DeleteContents();
        int x = 0;
        for (const auto& [picture, designed] : pictures) {
            auto* image = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
            EXPECT_TRUE(image->LoadFromFile(nullptr, picture, 0, false));
            image->m_designPath = designed;
            image->m_origin = QPoint(x, 0);
            x += 100;
        }
        g_Paper.m_current.backgroundImage = background;
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            // The thumbnail of the save cannot draw such a background.
            MessageRecorder quiet;
            EXPECT_TRUE(m_doc.DoSave(path));
        }
        m_doc.DeleteContents();
        g_Paper.m_current.backgroundImage.clear();
        return path;
    }

    // Data-folder files the export made and left behind.
    QStringList TemporariesLeft() const
    {
        return QDir(CQuorvane::GetDataFolder(0)).entryList({ QStringLiteral("Ov*") }, QDir::Files);
    }

    QTemporaryDir m_dir;
    CSignData m_doc;
    QString m_art;
    QString m_back;
    QString m_parts;
    QString m_zip;
};

std::vector<int> MessageIds(const MessageRecorder& messages)
{
    return messages.Ids();
}
}

// Two labels sharing a picture, a picture sub-folder, a database and two stores.
TEST_F(ZipExportTest, ArchiveHoldsEachLabelWithItsFilesThenTheStores)
{
    const QString first = SaveLabel(QStringLiteral("one/first.labz"), { m_art }, m_back, m_parts);
    const QString second = SaveLabel(QStringLiteral("two/second.labz"), { m_art });
    for (const QString& typed : { QStringLiteral("Photos"), QStringLiteral("\\Photos\\") }) {
        SCOPED_TRACE(typed.toStdString());
        ASSERT_TRUE(m_doc.OnOpenDocument(first));
        QStringList saved;
        SetStartupStep(QStringLiteral("CScriptStore::Save"), [&saved] {
            saved << QStringLiteral("scripts");
            QFile file(CQuorvane::GetDataFilePath(QStringLiteral(".mss")));
            return file.open(QIODevice::WriteOnly) && file.write("scripts") > 0;
        });
        SetStartupStep(QStringLiteral("CSerialNumStore::Save"), [&saved] {
            saved << QStringLiteral("serials");
            QFile file(CQuorvane::GetDataFilePath(QStringLiteral(".sns")));
            return file.open(QIODevice::WriteOnly) && file.write("serials") > 0;
        });

        CZipExportEx dialog(nullptr, &m_doc);
        dialog.OnInitDialog();
        dialog.AddLabel(second);
        dialog.PicturesCheck()->setChecked(true);
        dialog.DatabaseCheck()->setChecked(true);
        CZipExportOptions& options = dialog.Options();
        options.m_picturePlacement = 1;
        options.m_pictureFolder = typed;
        options.m_scripts = true;
        options.m_serialNumbers = true;
        dialog.SetZipPath(m_zip);
        MessageRecorder messages;
        dialog.Export();
        EXPECT_EQ(MessageIds(messages), std::vector<int>({ 63183 }));
        EXPECT_EQ(saved, (QStringList { "scripts", "serials" })) << "each store is saved by its owner first";

        const auto entries = ReadArchive(m_zip);
        EXPECT_EQ(Names(entries),
            (QStringList { "first.labz", "first.cmp", "Photos/logo.bmp", "Photos/back.bmp", "parts.mdb", "second.labz",
                "second.cmp", "Quorvane.mss", "Quorvane.sns" }));
        EXPECT_EQ(EntryData(entries, QStringLiteral("Photos/logo.bmp")), ReadFileBytes(m_art));
        EXPECT_EQ(EntryData(entries, QStringLiteral("parts.mdb")), ReadFileBytes(m_parts));
        const QByteArray copy = EntryData(entries, QStringLiteral("first.labz"));
        EXPECT_TRUE(copy.contains(Stored(".\\Photos\\logo.bmp")));
        EXPECT_TRUE(copy.contains(Stored(".\\Photos\\back.bmp")));
        EXPECT_TRUE(copy.contains(Stored(".\\parts.mdb")));
        EXPECT_FALSE(copy.contains(Stored(QStringLiteral("Art"))));
        EXPECT_TRUE(EntryData(entries, QStringLiteral("second.labz")).contains(Stored(".\\Photos\\logo.bmp")));
        EXPECT_TRUE(EntryData(entries, QStringLiteral("first.cmp")).startsWith("\x89PNG"));
        EXPECT_EQ(dialog.ProgressBar()->value(), dialog.ProgressBar()->maximum());
        EXPECT_GT(dialog.ProgressBar()->maximum(), 0);
        EXPECT_TRUE(TemporariesLeft().isEmpty()) << TemporariesLeft().join(' ').toStdString();
        EXPECT_EQ(m_doc.GetPathName(), first);
        EXPECT_FALSE(m_doc.IsModified());
        ClearStartupSteps();

        // Unpacked elsewhere, the label finds its picture and its data beside it.
        const QString unpacked = Path(QStringLiteral("unpacked"));
        QDir(unpacked).removeRecursively();
        for (const Entry& e : entries) {
            const QString target = unpacked + QLatin1Char('/') + e.name;
            QDir().mkpath(QFileInfo(target).absolutePath());
            ASSERT_TRUE(WriteFileAtomically(target, e.data));
        }
        CSignData elsewhere;
        ASSERT_TRUE(elsewhere.OnOpenDocument(unpacked + QStringLiteral("/first.labz")));
        ASSERT_EQ(g_ElementList.GetCount(), 1);
        EXPECT_EQ(QFileInfo(MapStoredPath(g_ElementList.GetAt(0)->GetValue())).canonicalFilePath(),
            QFileInfo(unpacked + QStringLiteral("/Photos/logo.bmp")).canonicalFilePath());
        EXPECT_EQ(QFileInfo(MapStoredPath(g_Paper.m_current.backgroundImage)).canonicalFilePath(),
            QFileInfo(unpacked + QStringLiteral("/Photos/back.bmp")).canonicalFilePath());
        EXPECT_TRUE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(QFileInfo(MapStoredPath(g_DatabaseLink.m_fileName)).canonicalFilePath(),
            QFileInfo(unpacked + QStringLiteral("/parts.mdb")).canonicalFilePath());
        elsewhere.DeleteContents();
    }
}

TEST_F(ZipExportTest, UnpackedFilesKeepTheirOwnReferences)
{
    const QString first = SaveLabel(QStringLiteral("one/first.labz"), { m_art }, m_back, m_parts);
    struct Case {
        const char* what;
        bool pictures;
        bool database;
        QStringList names;
        QStringList references;
    };
    const Case cases[] = {
        { "database only, in a sub-folder", false, true, { "first.labz", "first.cmp", "Data/parts.mdb" },
            { m_art, m_back, ".\\Data\\parts.mdb" } },
        { "pictures only", true, false, { "first.labz", "first.cmp", "logo.bmp", "back.bmp" },
            { ".\\logo.bmp", ".\\back.bmp", m_parts } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc.OnNewDocument();
        CZipExportEx dialog(nullptr, &m_doc);
        dialog.OnInitDialog();
        dialog.AddLabel(first);
        dialog.PicturesCheck()->setChecked(c.pictures);
        dialog.DatabaseCheck()->setChecked(c.database);
        dialog.Options().m_databasePlacement = 1;
        dialog.Options().m_databaseFolder = QStringLiteral("Data");
        dialog.SetZipPath(m_zip);
        MessageRecorder messages;
        dialog.Export();
        EXPECT_EQ(MessageIds(messages), std::vector<int>({ 63183 }));
        const auto entries = ReadArchive(m_zip);
        EXPECT_EQ(Names(entries), c.names);
        const QByteArray copy = EntryData(entries, QStringLiteral("first.labz"));
        for (const QString& reference : c.references)
            EXPECT_TRUE(copy.contains(Stored(reference))) << reference.toStdString();
    }
}

TEST_F(ZipExportTest, OpenLabelWithUnsavedChangesSurvivesTheExport)
{
    const QString first = SaveLabel(QStringLiteral("one/first.labz"), { m_art }, m_back, m_parts);
    const QString second = SaveLabel(QStringLiteral("two/second.labz"), { m_back });
    ASSERT_TRUE(m_doc.OnOpenDocument(first));
    auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
    box->SetRect(nullptr, CRect(100, 100, 300, 200));
    m_doc.SetModifiedFlag(true);
    const QString before = Path(QStringLiteral("before.labz"));
    const QString after = Path(QStringLiteral("after.labz"));
    ASSERT_TRUE(m_doc.WriteCopy(before, first));

    CZipExportEx dialog(nullptr, &m_doc);
    dialog.OnInitDialog();
    dialog.AddLabel(second);
    dialog.PicturesCheck()->setChecked(true);
    dialog.DatabaseCheck()->setChecked(true);
    dialog.SetZipPath(m_zip);
    MessageRecorder messages;
    dialog.Export();
    EXPECT_EQ(MessageIds(messages), std::vector<int>({ 63183 }));

    EXPECT_EQ(m_doc.GetPathName(), first);
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(g_ElementList.GetCount(), 2);
    ASSERT_TRUE(m_doc.WriteCopy(after, first));
    EXPECT_EQ(Hex(ReadFileBytes(after)), Hex(ReadFileBytes(before)));
    // The archive holds the label as saved, not the unsaved box.
    const QByteArray copy = EntryData(ReadArchive(m_zip), QStringLiteral("first.labz"));
    EXPECT_FALSE(copy.contains("CBox"));
}

TEST_F(ZipExportTest, BackupThatCannotBeWrittenStopsWithNothingChanged)
{
    const QString first = SaveLabel(QStringLiteral("one/first.labz"), { m_art });
    ASSERT_TRUE(m_doc.OnOpenDocument(first));
    auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
    box->SetRect(nullptr, CRect(100, 100, 300, 200));
    m_doc.SetModifiedFlag(true);

    // The data folder lies under a plain file: nothing can be created in it.
    const QByteArray data = qgetenv("QUORVANE_DATA");
    QFile blocker(Path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("QUORVANE_DATA", (blocker.fileName() + QStringLiteral("/data")).toLocal8Bit());
    CZipExportEx dialog(nullptr, &m_doc);
    dialog.OnInitDialog();
    dialog.SetZipPath(m_zip);
    MessageRecorder messages;
    dialog.Export();
    qputenv("QUORVANE_DATA", data);

    EXPECT_EQ(MessageIds(messages), std::vector<int>({ 63962 }));
    EXPECT_FALSE(QFile::exists(m_zip));
    EXPECT_EQ(m_doc.GetPathName(), first);
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(g_ElementList.GetCount(), 2);
}

TEST_F(ZipExportTest, LabelThatCannotBeReadIsLeftOutAndReported)
{
    const QString first = SaveLabel(QStringLiteral("one/first.labz"), { m_art });
    const QString broken = Path(QStringLiteral("broken.labz"));
    ASSERT_TRUE(WriteFileAtomically(broken, "this is not a label"));
    m_doc.OnNewDocument();
    CZipExportEx dialog(nullptr, &m_doc);
    dialog.OnInitDialog();
    dialog.AddLabel(broken);
    dialog.AddLabel(first);
    dialog.SetZipPath(m_zip);
    MessageRecorder messages;
    dialog.Export();
    // Text is no label (not one of a later version); the export's message names it too.
    ASSERT_EQ(MessageIds(messages), std::vector<int>({ 63960, 64850, 63182 }));
    EXPECT_TRUE(messages.Messages()[1].text.contains(QStringLiteral("broken.labz")));
    EXPECT_TRUE(dialog.HasError());
    EXPECT_EQ(Names(ReadArchive(m_zip)), (QStringList { "first.labz", "first.cmp" }));
    EXPECT_TRUE(m_doc.GetPathName().isEmpty());
    EXPECT_TRUE(TemporariesLeft().isEmpty());
}

TEST_F(ZipExportTest, NewArchiveReplacesTheOldOneOnlyWhenComplete)
{
    const QString seal = MakePicture(QStringLiteral("Art/seal.bmp"), Qt::white);
    const QString first = SaveLabel(QStringLiteral("one/first.labz"), { m_art });
    const QString second = SaveLabel(QStringLiteral("two/second.labz"), { seal });
    ASSERT_TRUE(WriteFileAtomically(m_zip, "an old file of that name"));
    m_doc.OnNewDocument();

    CZipExportEx dialog(nullptr, &m_doc);
    dialog.OnInitDialog();
    dialog.AddLabel(first);
    dialog.SetZipPath(m_zip);
    {
        MessageRecorder messages;
        dialog.Export();
        EXPECT_EQ(MessageIds(messages), std::vector<int>({ 63183 }));
    }
    EXPECT_EQ(Names(ReadArchive(m_zip)), (QStringList { "first.labz", "first.cmp" }));
    const QByteArray old = ReadFileBytes(m_zip);

    // A file gone between listing and writing: the library's error, and the old archive stands.
    dialog.AddLabel(second);
    dialog.PicturesCheck()->setChecked(true);
    dialog.Options().m_scripts = true;
    SetStartupStep(QStringLiteral("CScriptStore::Save"), [seal] { return QFile::remove(seal); });
    MessageRecorder messages;
    dialog.Export();
    ASSERT_EQ(MessageIds(messages), std::vector<int>({ 0, 63182 }));
    EXPECT_TRUE(messages.Messages()[0].text.startsWith(QStringLiteral("ZIP error %1 - ").arg(ZIP_ER_OPEN)))
        << messages.Messages()[0].text.toStdString();
    EXPECT_EQ(ReadFileBytes(m_zip), old);
    EXPECT_EQ(QDir(Path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden), QStringList { "labels.zip" });
    EXPECT_TRUE(TemporariesLeft().isEmpty()) << TemporariesLeft().join(' ').toStdString();
}

TEST_F(ZipExportTest, TwoFilesUnderOneStoredNameAreRefused)
{
    const QString other = MakePicture(QStringLiteral("Other/Logo.bmp"), Qt::white);
    struct Case {
        const char* what;
        QStringList labels;
    };
    const Case cases[] = {
        { "two labels of one name",
            { SaveLabel(QStringLiteral("a/same.labz"), {}), SaveLabel(QStringLiteral("b/same.labz"), {}) } },
        { "two pictures whose names differ in case only",
            { SaveLabel(QStringLiteral("one/first.labz"), { m_art }),
                SaveLabel(QStringLiteral("two/second.labz"), { other }) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc.OnNewDocument();
        CZipExportEx dialog(nullptr, &m_doc);
        dialog.OnInitDialog();
        for (const QString& label : c.labels)
            dialog.AddLabel(label);
        dialog.PicturesCheck()->setChecked(true);
        dialog.SetZipPath(m_zip);
        MessageRecorder messages;
        dialog.Export();
        ASSERT_EQ(MessageIds(messages), std::vector<int>({ 64851 }));
        EXPECT_FALSE(QFile::exists(m_zip));
        EXPECT_TRUE(TemporariesLeft().isEmpty());
    }
}

TEST_F(ZipExportTest, DialogListsTheOpenLabelFirstAndEachFileOnce)
{
    const QString first = SaveLabel(QStringLiteral("one/first.labz"), {});
    const QString second = SaveLabel(QStringLiteral("two/second.labz"), {});
    ASSERT_TRUE(m_doc.OnOpenDocument(first));
    CZipExportEx dialog(nullptr, &m_doc);
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.LabelsCheck()->isChecked());
    EXPECT_FALSE(dialog.LabelsCheck()->isEnabled());
    dialog.AddLabel(second);
    dialog.AddLabel(m_dir.path() + QStringLiteral("/one/../one/first.labz"));
    EXPECT_EQ(dialog.GetLabels(), (QStringList { first, second }));
    ASSERT_EQ(dialog.LabelList()->count(), 2);
    EXPECT_EQ(dialog.LabelList()->item(0)->text(), QStringLiteral("first.labz"));
    dialog.LabelList()->setCurrentRow(0);
    dialog.Button(1173)->click();
    EXPECT_EQ(dialog.GetLabels(), QStringList { second });

    EXPECT_EQ(
        CZipExportEx::DialogFilters(LoadResString(63179)), (QStringList { "Zip Archives (*.zip)", "All Files (*.*)" }));

    // Export without an archive asks for one first; cancelled, nothing happens.
    g_LastTemplatePath = m_dir.path() + QStringLiteral("/out/");
    QString title;
    QTimer::singleShot(0, [&title] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(files, nullptr);
        title = files->windowTitle();
        files->reject();
    });
    MessageRecorder messages;
    dialog.Button(1175)->click();
    EXPECT_EQ(title, LoadResString(63177));
    EXPECT_TRUE(messages.Empty());
    EXPECT_TRUE(dialog.GetZipPath().isEmpty());

    // A name without extension gets ".zip".
    QTimer::singleShot(0, [this] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(QDir(files->directory()).absolutePath(), m_dir.path() + QStringLiteral("/out"));
        files->selectFile(m_dir.path() + QStringLiteral("/out/parcel"));
        static_cast<QDialog*>(files)->accept();
    });
    EXPECT_TRUE(dialog.ChooseZipFile());
    EXPECT_EQ(dialog.GetZipPath(), m_dir.path() + QStringLiteral("/out/parcel.zip"));
    EXPECT_EQ(dialog.ZipPathEdit()->text(), QDir::toNativeSeparators(dialog.GetZipPath()));
    g_LastTemplatePath.clear();
}

// The add-labels dialog shows labels of both formats before "All Files" is picked.
TEST_F(ZipExportTest, AddLabelsShowsBothLabelFormats)
{
    const QString modern = SaveLabel(QStringLiteral("both/modern.labz"), {});
    const QString older = SaveLabel(QStringLiteral("both/older.lab"), {});
    g_LastTemplatePath = m_dir.path() + QStringLiteral("/both/");
    CZipExportEx dialog(nullptr, &m_doc);
    dialog.OnInitDialog();
    QStringList filters;
    QTimer::singleShot(0, [&filters, modern, older] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(files, nullptr);
        filters = files->nameFilters();
        files->selectFile(
            QStringLiteral("\"%1\" \"%2\"").arg(QFileInfo(modern).fileName(), QFileInfo(older).fileName()));
        static_cast<QDialog*>(files)->accept();
    });
    dialog.Button(1172)->click();
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_EQ(filters[0], QStringLiteral("Quorvane Files (*.labz *.lab)"));
    QStringList added = dialog.GetLabels();
    added.sort();
    EXPECT_EQ(added, (QStringList { modern, older }));
}

TEST_F(ZipExportTest, OptionsEnableTheirChoicesByWhatIsIncluded)
{
    CZipExportEx dialog(nullptr, &m_doc);
    dialog.PicturesCheck()->setChecked(false);
    dialog.DatabaseCheck()->setChecked(true);
    g_DatabaseLink.SetKind(kSourceKindText);
    g_DatabaseLink.m_mode = 0;
    int help = 0;
    CQuorvane::SetHelpViewer([&help](int id) { help = id; });
    QTimer::singleShot(0, [&dialog] {
        CZipExportOptions& options = dialog.Options();
        EXPECT_FALSE(options.Radio(1475)->isEnabled());
        EXPECT_FALSE(options.Radio(1476)->isEnabled());
        EXPECT_TRUE(options.Radio(1478)->isEnabled());
        EXPECT_TRUE(options.Radio(1479)->isEnabled());
        EXPECT_FALSE(options.DatabaseFolderEdit()->isEnabled());
        EXPECT_TRUE(options.Check(1483)->isEnabled());
        EXPECT_TRUE(options.Check(1483)->isChecked());
        options.Radio(1479)->click();
        EXPECT_TRUE(options.DatabaseFolderEdit()->isEnabled());
        options.DatabaseFolderEdit()->setText(QStringLiteral("Data"));
        options.Radio(1478)->click();
        EXPECT_TRUE(options.DatabaseFolderEdit()->text().isEmpty());
        EXPECT_FALSE(options.DatabaseFolderEdit()->isEnabled());
        options.Radio(1479)->click();
        options.DatabaseFolderEdit()->setText(QStringLiteral("\\Da\\ta"));
        options.Check(1292)->setChecked(true);
        options.findChild<QPushButton*>(QStringLiteral("57670"))->click();
        options.accept();
    });
    dialog.Button(1174)->click();
    CQuorvane::SetHelpViewer(nullptr);
    EXPECT_EQ(help, 0x20000 + 310);
    const CZipExportOptions& options = dialog.Options();
    EXPECT_TRUE(options.m_schemaFile);
    EXPECT_TRUE(options.m_serialNumbers);
    EXPECT_FALSE(options.m_scripts);
    EXPECT_EQ(options.m_databasePlacement, 1);
    EXPECT_EQ(options.DatabaseFolder(), QStringLiteral("Data"));
    EXPECT_EQ(CZipExportOptions::ReferencePrefix(options.DatabaseFolder()), QStringLiteral(".\\Data\\"));
    EXPECT_EQ(CZipExportOptions::ReferencePrefix(QString()), QStringLiteral(".\\"));

    // Another source kind has no schema file.
    g_DatabaseLink.SetKind(kSourceKindAccess);
    QTimer::singleShot(0, [&dialog] {
        EXPECT_FALSE(dialog.Options().Check(1483)->isEnabled());
        EXPECT_FALSE(dialog.Options().Check(1483)->isChecked());
        dialog.Options().accept();
    });
    dialog.Button(1174)->click();
    EXPECT_FALSE(dialog.Options().m_schemaFile);
    g_DatabaseLink.Close();
}

// A sub-folder that the zip import would refuse is refused where it is typed:
// the options stay open and keep what they held.
TEST_F(ZipExportTest, SubFolderThatTheImportWouldRefuseIsAskedForAgain)
{
    CZipExportEx dialog(nullptr, &m_doc);
    dialog.PicturesCheck()->setChecked(true);
    dialog.DatabaseCheck()->setChecked(true);
    struct Case {
        const char* typed;
        bool taken;
    };
    const Case cases[] = { { "../x", false }, { "/abs", false }, { "C:", false }, { "Photos/../../up", false },
        { "Photos", true }, { "\\Photos\\", true }, { "..\\x", true }, { "Art/2024", true } };
    for (const int radio : { 1476, 1479 }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (radio == 1476 ? " for pictures" : " for the database"));
            bool stayedOpen = false;
            MessageRecorder messages;
            QTimer::singleShot(0, [&] {
                CZipExportOptions& options = dialog.Options();
                options.Radio(radio)->click();
                QLineEdit* edit = radio == 1476 ? options.PictureFolderEdit() : options.DatabaseFolderEdit();
                edit->setText(QString::fromLatin1(c.typed));
                options.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                stayedOpen = options.isVisible();
                if (stayedOpen)
                    options.reject();
            });
            dialog.Button(1174)->click();
            CZipExportOptions& options = dialog.Options();
            const QString kept = radio == 1476 ? options.m_pictureFolder : options.m_databaseFolder;
            EXPECT_EQ(stayedOpen, !c.taken);
            EXPECT_EQ(messages.Ids(), c.taken ? std::vector<int>() : std::vector<int>({ 64853 }));
            EXPECT_EQ(kept == QString::fromLatin1(c.typed), c.taken) << kept.toStdString();
            // Back to the root, so that the next case starts from a usable choice.
            options.m_picturePlacement = options.m_databasePlacement = 0;
            options.m_pictureFolder.clear();
            options.m_databaseFolder.clear();
        }
    }
}

// A ticked picture whose file is missing is not packed, and the packed label
// keeps its reference as it was rather than point into the archive.
TEST_F(ZipExportTest, PictureNotPackedKeepsItsReference)
{
    m_doc.DeleteContents();
    auto* image = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
    ASSERT_TRUE(image->LoadFromFile(nullptr, m_art, 0, false));
    const QString gone = Path(QStringLiteral("Art/designed.bmp"));
    image->m_designPath = gone;
    const QString label = Path(QStringLiteral("one/first.labz"));
    QDir().mkpath(QFileInfo(label).absolutePath());
    ASSERT_TRUE(m_doc.DoSave(label));
    m_doc.DeleteContents();
    m_doc.OnNewDocument();

    CZipExportEx dialog(nullptr, &m_doc);
    dialog.OnInitDialog();
    dialog.AddLabel(label);
    dialog.PicturesCheck()->setChecked(true);
    dialog.Options().m_picturePlacement = 1;
    dialog.Options().m_pictureFolder = QStringLiteral("Photos");
    dialog.SetZipPath(m_zip);
    MessageRecorder messages;
    dialog.Export();
    EXPECT_EQ(MessageIds(messages), std::vector<int>({ 63183 }));
    const auto entries = ReadArchive(m_zip);
    EXPECT_EQ(Names(entries), (QStringList { "first.labz", "first.cmp", "Photos/logo.bmp" }));
    const QByteArray copy = EntryData(entries, QStringLiteral("first.labz"));
    EXPECT_TRUE(copy.contains(Stored(".\\Photos\\logo.bmp")));
    EXPECT_TRUE(copy.contains(Stored(gone)));
    EXPECT_FALSE(copy.contains(Stored(".\\Photos\\designed.bmp")));
}

// The archive field takes a typed path as the save dialog would: made whole
// from the last-template folder with ".zip" added, refused in a missing
// folder, and over an existing file only when the operator says yes. A
// label with pictures has them ticked at opening, one without has not.
TEST_F(ZipExportTest, ArchivePathCanBeTypedAndPicturesAreTickedForALabelWithThem)
{
    const QString plain = SaveLabel(QStringLiteral("one/plain.labz"), {});
    const QString pictured = SaveLabel(QStringLiteral("two/pictured.labz"), { m_art });
    for (const auto& [label, ticked] : { std::pair { plain, false }, std::pair { pictured, true } }) {
        ASSERT_TRUE(m_doc.OnOpenDocument(label));
        CZipExportEx dialog(nullptr, &m_doc);
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.PicturesCheck()->isChecked(), ticked) << label.toStdString();
    }

    g_LastTemplatePath = Path(QStringLiteral("out/"));
    CZipExportEx dialog(nullptr, &m_doc);
    dialog.show();
    QTest::keyClicks(dialog.ZipPathEdit(), QStringLiteral("typed"));
    EXPECT_EQ(dialog.GetZipPath(), Path(QStringLiteral("out/typed.zip")));
    {
        MessageRecorder messages;
        dialog.Button(1175)->click();
        EXPECT_EQ(MessageIds(messages), std::vector<int>({ 63183 })) << "exported";
        EXPECT_TRUE(
            Names(ReadArchive(Path(QStringLiteral("out/typed.zip")))).contains(QStringLiteral("pictured.labz")));
    }
    const QByteArray written = ReadFileBytes(Path(QStringLiteral("out/typed.zip")));
    for (const auto& [typed, answer, ids] :
        { std::tuple { QStringLiteral("typed.zip"), IDNO, std::vector<int> { 64825 } },
            std::tuple { Path(QStringLiteral("nowhere/typed.zip")), IDYES, std::vector<int> { 63186 } } }) {
        SCOPED_TRACE(typed.toStdString());
        dialog.ZipPathEdit()->clear();
        QTest::keyClicks(dialog.ZipPathEdit(), typed);
        MessageRecorder messages;
        messages.Answer(answer);
        dialog.Button(1175)->click();
        EXPECT_EQ(MessageIds(messages), ids);
        EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("out/typed.zip"))), written);
        EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("nowhere"))));
    }
    g_LastTemplatePath.clear();
}

namespace
{
// A private key as a key generator writes it, readable by its owner alone.
QString WriteKeyFile(const QString& path)
{
    const QByteArray pem = "-----BEGIN OPENSSH PRIVATE KEY-----\n"
                           "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
                           "-----END OPENSSH PRIVATE KEY-----\n";
    EXPECT_TRUE(WriteFileAtomically(path, pem));
    EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    return path;
}

// The longest entry of this process's environment as the kernel shows it.
QByteArray EnvironmentEntry()
{
    QByteArray longest;
    for (const QByteArray& entry : ReadFileBytes(QStringLiteral("/proc/self/environ")).split('\0'))
        if (entry.size() > longest.size())
            longest = entry;
    return longest;
}

bool AnyEntryHolds(const std::vector<Entry>& entries, const QByteArray& bytes)
{
    return std::any_of(entries.begin(), entries.end(), [&bytes](const Entry& e) { return e.data.contains(bytes); });
}
}

// A received label names the designer's environment as its background and a
// private key as the file a picture was designed from: the program reads
// neither as a picture, and the export, its Pictures box ticked as it opens,
// packs neither. Both are named in its report; the label's real picture goes
// in as ever.
TEST_F(ZipExportTest, FilesThatAreNoPicturesStayOutAndAreNamed)
{
    const QString key = WriteKeyFile(Path(QStringLiteral("id_rsa")));
    const QString environment = QStringLiteral("/proc/self/environ");
    const QString label = SaveDesignedLabel(QStringLiteral("one/first.labz"), { { m_art, key } }, environment);
    const QByteArray secret = EnvironmentEntry();
    ASSERT_GE(secret.size(), 8);

    ASSERT_TRUE(m_doc.OnOpenDocument(label));
    CZipExportEx dialog(nullptr, &m_doc);
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.PicturesCheck()->isChecked());
    dialog.SetZipPath(m_zip);
    MessageRecorder messages;
    dialog.Export();

    const std::vector<int> ids = MessageIds(messages);
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(std::vector<int>(ids.end() - 2, ids.end()), std::vector<int>({ 64854, 63182 }));
    const QString report = messages.Messages()[ids.size() - 2].text;
    EXPECT_TRUE(report.contains(QDir::toNativeSeparators(key))) << report.toStdString();
    EXPECT_TRUE(report.contains(QDir::toNativeSeparators(environment))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("logo.bmp"))) << report.toStdString();
    const auto entries = ReadArchive(m_zip);
    EXPECT_EQ(Names(entries), (QStringList { "first.labz", "first.cmp", "logo.bmp" }));
    EXPECT_EQ(EntryData(entries, QStringLiteral("logo.bmp")), ReadFileBytes(m_art));
    EXPECT_FALSE(AnyEntryHolds(entries, "PRIVATE KEY"));
    EXPECT_FALSE(AnyEntryHolds(entries, secret));
    // The packed copy points into the archive only for the picture that is there.
    const QByteArray copy = EntryData(entries, QStringLiteral("first.labz"));
    EXPECT_TRUE(copy.contains(Stored(".\\logo.bmp")));
    EXPECT_TRUE(copy.contains(Stored(key)));
    EXPECT_TRUE(copy.contains(Stored(environment)));
    EXPECT_FALSE(copy.contains(Stored(".\\id_rsa")));
    EXPECT_FALSE(copy.contains(Stored(".\\environ")));
    EXPECT_TRUE(TemporariesLeft().isEmpty()) << TemporariesLeft().join(' ').toStdString();
}

// Another user who may write a shared data folder links the serial numbers
// name to a file of the user's own: the store that has nothing to write
// leaves the link, and the export packs no byte of that file and names it.
TEST_F(ZipExportTest, AStoreNameThatIsAnotherUsersLinkStaysOut)
{
    if (!CanMakeOthersFiles())
        GTEST_SKIP() << OthersFilesSkipReason();
    const QString own = WriteFileBytes(Path(QString()), QStringLiteral("own.key"), "-----BEGIN PRIVATE KEY-----");
    const QString store = CQuorvane::GetDataFilePath(QStringLiteral(".sns"));
    QFile::remove(store);
    ASSERT_TRUE(MakeOthersLink(own, store));
    const QString label = SaveLabel(QStringLiteral("one/first.labz"), {});
    m_doc.OnNewDocument();
    CZipExportEx dialog(nullptr, &m_doc);
    dialog.OnInitDialog();
    dialog.AddLabel(label);
    dialog.Options().m_serialNumbers = true;
    dialog.SetZipPath(m_zip);
    MessageRecorder messages;
    dialog.Export();
    ASSERT_EQ(MessageIds(messages), std::vector<int>({ 64854, 63182 }));
    EXPECT_TRUE(messages.Messages()[0].text.contains(store)) << messages.Messages()[0].text.toStdString();
    const auto entries = ReadArchive(m_zip);
    EXPECT_EQ(Names(entries), (QStringList { "first.labz", "first.cmp" }));
    EXPECT_FALSE(AnyEntryHolds(entries, "PRIVATE KEY"));
    EXPECT_EQ(ReadFileBytes(own), QByteArray("-----BEGIN PRIVATE KEY-----"));
}

// What a file is, not what its name or its first bytes say: only a regular
// file that reads as a picture is packed, and each other one is named once,
// however many labels name it.
TEST_F(ZipExportTest, OnlyRegularFilesThatReadAsPicturesArePacked)
{
    // A PNG's mark before text, a FIFO and a folder where pictures were.
    const QString marked = Path(QStringLiteral("Art/marked.png"));
    ASSERT_TRUE(WriteFileAtomically(marked, QByteArray("\x89PNG\r\n\x1a\n", 8) + "-----BEGIN PRIVATE KEY-----\n"));
    const QString fifo = Path(QStringLiteral("Art/fifo.bmp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = Path(QStringLiteral("Art/folder.bmp"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString first
        = SaveDesignedLabel(QStringLiteral("one/first.labz"), { { m_art, marked }, { m_back, folder } }, fifo);
    const QString second = SaveDesignedLabel(QStringLiteral("two/second.labz"), { { m_back, marked } }, fifo);

    m_doc.OnNewDocument();
    CZipExportEx dialog(nullptr, &m_doc);
    dialog.OnInitDialog();
    dialog.AddLabel(first);
    dialog.AddLabel(second);
    dialog.PicturesCheck()->setChecked(true);
    dialog.SetZipPath(m_zip);
    MessageRecorder messages;
    dialog.Export();
    const std::vector<int> ids = MessageIds(messages);
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(std::vector<int>(ids.end() - 2, ids.end()), std::vector<int>({ 64854, 63182 }));
    const QString report = messages.Messages()[ids.size() - 2].text;
    for (const QString& refused : { marked, fifo, folder })
        EXPECT_EQ(report.count(QDir::toNativeSeparators(refused)), 1) << refused.toStdString() << "\n"
                                                                      << report.toStdString();
    EXPECT_EQ(Names(ReadArchive(m_zip)),
        (QStringList { "first.labz", "first.cmp", "logo.bmp", "back.bmp", "second.labz", "second.cmp" }));
}

// The data files go by the same rule in kind: the label's data source names
// a file that no disk holds (by the time the export reads the label, its name
// leads to a file of /proc), which its text reader does not read. The label
// goes in without it, as the operator answers, and not a byte of the file.
TEST_F(ZipExportTest, DataFilesThatNoDiskHoldsStayOut)
{
    const QString kernel = QStringLiteral("/proc/self/status");
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("data"))));
    const QString source = WriteFileBytes(Path(QStringLiteral("data")), QStringLiteral("status.txt"), "a;b\r\n1;2\r\n");
    m_doc.DeleteContents();
    ASSERT_NO_FATAL_FAILURE(LinkTextSource(source, false));
    const QString label = Path(QStringLiteral("one/status.labz"));
    QDir().mkpath(QFileInfo(label).absolutePath());
    ASSERT_TRUE(m_doc.DoSave(label));
    m_doc.DeleteContents();
    ASSERT_TRUE(QFile::remove(source));
    ASSERT_TRUE(QFile::link(kernel, source));

    m_doc.OnNewDocument();
    CZipExportEx dialog(nullptr, &m_doc);
    dialog.OnInitDialog();
    dialog.AddLabel(label);
    dialog.DatabaseCheck()->setChecked(true);
    dialog.Options().m_schemaFile = true;
    dialog.SetZipPath(m_zip);
    MessageRecorder messages;
    dialog.Export();
    ASSERT_EQ(MessageIds(messages), std::vector<int>({ 0, 63063, 63183 }));
    EXPECT_TRUE(messages.Messages()[1].text.contains(source)) << messages.Messages()[1].text.toStdString();
    const auto entries = ReadArchive(m_zip);
    EXPECT_EQ(Names(entries), (QStringList { "status.labz", "status.cmp" }));
    EXPECT_FALSE(AnyEntryHolds(entries, "VmRSS"));
    g_DatabaseLink.Close();
}

// A bitmap stored from its top row down, its height negative, is a picture
// like any other: the export packs it and points the label at it.
TEST_F(ZipExportTest, ABitmapStoredFromItsTopRowDownIsPacked)
{
    QByteArray bmp = ReadFileBytes(MakePicture(QStringLiteral("Art/rows.bmp")));
    const int offset = qFromLittleEndian<qint32>(bmp.constData() + 10);
    const int height = qFromLittleEndian<qint32>(bmp.constData() + 22);
    const int rowBytes
        = (qFromLittleEndian<qint32>(bmp.constData() + 18) * qFromLittleEndian<quint16>(bmp.constData() + 28) + 31) / 32
        * 4;
    ASSERT_GT(height, 0);
    const QByteArray bottomUp = bmp;
    for (int y = 0; y < height; ++y)
        bmp.replace(offset + y * rowBytes, rowBytes, bottomUp.mid(offset + (height - 1 - y) * rowBytes, rowBytes));
    qToLittleEndian<qint32>(-height, bmp.data() + 22);
    const QString topDown = WriteFileBytes(Path(QStringLiteral("Art")), QStringLiteral("topdown.bmp"), bmp);
    const QString label = SaveLabel(QStringLiteral("one/first.labz"), { topDown });

    m_doc.OnNewDocument();
    CZipExportEx dialog(nullptr, &m_doc);
    dialog.OnInitDialog();
    dialog.AddLabel(label);
    dialog.PicturesCheck()->setChecked(true);
    dialog.SetZipPath(m_zip);
    MessageRecorder messages;
    dialog.Export();
    EXPECT_EQ(MessageIds(messages), std::vector<int>({ 63183 }));
    const auto entries = ReadArchive(m_zip);
    EXPECT_EQ(Names(entries), (QStringList { "first.labz", "first.cmp", "topdown.bmp" }));
    EXPECT_EQ(EntryData(entries, QStringLiteral("topdown.bmp")), bmp);
    EXPECT_TRUE(EntryData(entries, QStringLiteral("first.labz")).contains(Stored(".\\topdown.bmp")));
}
