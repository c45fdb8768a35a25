// A data folder that operators share (QUORVANE_DATA): another user who may
// write it puts links there to the user's own files, each of the kind its
// name is (a counter store, a stock list, an allergen list, a database), a
// FIFO and a link to a device. The program reads none of the user's files as
// its own, copies none where the other reads it, writes over none (a print's
// reservation of serial numbers included), opens no FIFO or device, and a
// link the user made to a label of their own keeps working.
//
// As root the test runs the program's side itself, and once more in a child
// of a user that is not root; as a plain user another user's links cannot be
// made, and the FIFO, the device and the user's own link are tried alone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/Quorvane.h"
#include "barcode/BarcodeStyle.h"
#include "database/FilterList.h"
#include "model/AllergenList.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/DbConnection.h"
#include "platform/Profile.h"
#include "printing/PrintLog.h"
#include "printing/Printer.h"
#include "tests/common/SharedFolder.h"
#include "tests/common/TestSupport.h"
#include "variables/ScriptStore.h"
#include "variables/SerialNumStore.h"

namespace
{
// The user of the child that runs as someone other than root.
constexpr uid_t kChildUser = 64101;
constexpr gid_t kChildGroup = 64101;

// The user's own files: one counter "PRIVATE" in the store's own form, a
// stock, an allergen. A damaged script store of the user's own is kept
// beside itself before it is written over.
const QByteArray kPrivateCounters
    = QByteArray::fromHex("5a02" "01000000" "07" "50524956415445" "03" "373737" "33000000");
const QByteArray kPrivateStock = "[Category,Name,Type,Corner Radius,Left Margin,Label Width,Columns,Horz Pitch,Label "
                                 "Height,Gap Type,Gap Size,Gap Offset]\r\nPrivate,Private 50 x 30,0,15,0,500,1,0,300,0,"
                                 "30,0\r\n";
const QByteArray kPrivateAllergens = "[ALLERGEN]\r\nPRIVATENUT\r\n[EXCEPTION]\r\n";
const QByteArray kDamagedScripts = QByteArray::fromHex("0200" "0141");

struct Folders {
    QString data;
    QString own;
};

QString Own(const Folders& f, const char* name) { return f.own + QLatin1Char('/') + QLatin1String(name); }
QString Data(const Folders& f, const char* name) { return f.data + QLatin1Char('/') + QLatin1String(name); }

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

uid_t OwnerOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}

bool GiveTo(const QString& path, uid_t user, gid_t group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::lchown(name.constData(), user, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

// The user's own SQLite database, written by SQLite alone.
bool MakeOwnDatabase(const QString& path)
{
    bool made = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("own"));
        db.setDatabaseName(path);
        QSqlQuery q(db);
        made = db.open() && q.exec(QStringLiteral("CREATE TABLE Mine (x TEXT)"))
            && q.exec(QStringLiteral("INSERT INTO Mine VALUES ('private')"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("own"));
    return made;
}

// What the user has and the other user put there. The other's files are
// made only where the test may (as root); the user's own files belong to
// user and group.
void Plant(const Folders& f, bool others, uid_t user, gid_t group)
{
    ASSERT_TRUE(QDir().mkpath(f.own) && QDir().mkpath(Data(f, "Samples")));
    ASSERT_TRUE(GiveTo(f.data, ::geteuid(), ::getegid(), 0777));
    ASSERT_TRUE(GiveTo(Data(f, "Samples"), ::geteuid(), ::getegid(), 0777));
    WriteFileBytes(f.own, QStringLiteral("private.sns"), kPrivateCounters);
    WriteFileBytes(f.own, QStringLiteral("private.ovk"), kPrivateStock);
    WriteFileBytes(f.own, QStringLiteral("private.def"), kPrivateAllergens);
    ASSERT_TRUE(MakeOwnDatabase(Own(f, "private.db")));
    ASSERT_TRUE(SaveEmptyLabel(Own(f, "label.labz")));
    CSignData::WaitForThumbnails();
    QFile::remove(Own(f, "label.cmp"));
    for (const char* name : { "private.sns", "private.ovk", "private.def", "private.db", "label.labz" })
        ASSERT_TRUE(GiveTo(Own(f, name), user, group, 0600));
    ASSERT_TRUE(GiveTo(f.own, user, group, 0700));
    WriteFileBytes(f.data, QStringLiteral("Quorvane.mss"), kDamagedScripts);
    ASSERT_TRUE(GiveTo(Data(f, "Quorvane.mss"), user, group, 0640));

    // Named for the user's own, or the other's where the test may make them.
    const uid_t planter = others ? kOtherUser : user;
    const gid_t planterGroup = others ? kOtherGroup : group;
    ASSERT_EQ(::mkfifo(QFile::encodeName(Data(f, "Quorvane.cbs")).constData(), 0666), 0);
    ASSERT_TRUE(GiveTo(Data(f, "Quorvane.cbs"), planter, planterGroup, 0666));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Data(f, "Printers.def")));
    ASSERT_EQ(::lchown(QFile::encodeName(Data(f, "Printers.def")).constData(), planter, planterGroup), 0);
    ASSERT_TRUE(QFile::link(Own(f, "label.labz"), Data(f, "Samples/Mine.labz")));
    ASSERT_EQ(::lchown(QFile::encodeName(Data(f, "Samples/Mine.labz")).constData(), user, group), 0);
    if (!others)
        return;
    const struct {
        const char* link;
        const char* target;
    } links[] = {
        { "Quorvane.sns", "private.sns" },
        { "Quorvane.mss.bak", "private.sns" },
        { "Quorvane.flf", "private.sns" },
        { "Stock2.ovk", "private.ovk" },
        { "Allergens.def", "private.def" },
        { "PrintLog.mdb", "private.db" },
        { "Samples/Mine.mdb", "private.db" },
    };
    for (const auto& l : links)
        ASSERT_TRUE(MakeOthersLink(Own(f, l.target), Data(f, l.link))) << l.link;
}

// Everything the program does with the files it keeps in the data folder,
// as the user does it.
void UseEveryKeptFile(const Folders& f, bool others)
{
    qputenv("QUORVANE_DATA", QFile::encodeName(f.data));
    ResetLabelState();
    MessageRecorder messages;

    // The serial numbers, as a print reserves them and as exit saves them.
    CSerialNumStore counters;
    EXPECT_TRUE(counters.Load());
    EXPECT_EQ(counters.Lookup(QStringLiteral("PRIVATE")), nullptr);
    EXPECT_TRUE(counters.UpdateCounter(QStringLiteral("SN"), [](const QString& inFile, const QString&) {
        EXPECT_TRUE(inFile.isEmpty());
        return QStringLiteral("1001");
    })) << counters.ErrorText().toStdString();
    EXPECT_TRUE(counters.Save());

    // The user's own damaged script store goes aside before it is written.
    CScriptStore scripts;
    EXPECT_FALSE(scripts.Load());
    scripts.SetAt(QStringLiteral("Price"), QStringLiteral("RESULT = \"1\""));
    EXPECT_TRUE(scripts.Save());

    // A FIFO under the styles' name: nothing waits on it.
    g_BarcodeStyleList.Reset();
    g_BarcodeStyleList.LoadUserStyles();
    g_FilterList.Load();

    g_Paper.LoadStockFiles();
    tagPAPERINFO stock;
    EXPECT_FALSE(g_Paper.GetInfo(QStringLiteral("Private 50 x 30"), stock));
    stock = CPaper::BuiltInStock();
    stock.factory = 0;
    stock.name = QStringLiteral("Shared 60 x 40");
    ASSERT_TRUE(g_Paper.Add(stock));
    EXPECT_TRUE(g_Paper.SaveUserStock());

    CAllergenList allergens;
    allergens.Load();
    EXPECT_FALSE(allergens.m_entries.contains(QStringLiteral("PRIVATENUT")));
    EXPECT_TRUE(allergens.AddAllergen(QStringLiteral("HAZELNUT")));
    EXPECT_TRUE(allergens.Save());

    // A link to a device under the printer models' name: no model is read.
    EXPECT_EQ(g_Printer.LoadPrinterDefinitions(QString(), true), 0);

    // The print log and an element store lead to the user's own database:
    // neither is written, and the log says why it cannot log.
    if (others) {
        CDbConnection store;
        EXPECT_FALSE(store.OpenFile(Data(f, "Samples/Mine.mdb"), false, true));
        Profile::WriteAdminInt(QStringLiteral("Print Logging"), QStringLiteral("mode"), 1);
        CPrintLog log;
        log.LoadSettings();
        CSignData logged;
        logged.OnNewDocument();
        const size_t before = messages.Messages().size();
        log.BeginJob(&logged, true);
        log.AddQuantity(1);
        log.Append();
        EXPECT_FALSE(log.IsOpen());
        EXPECT_EQ(messages.Messages().size(), before + 1);
        log.Close();
        Profile::RemoveAdminSection(QStringLiteral("Print Logging"));
    }

    // The user's own link to a label of their own opens it and saves it.
    {
        const QString link = Data(f, "Samples/Mine.labz");
        const QByteArray was = ReadFileBytes(Own(f, "label.labz"));
        CSignData doc;
        ASSERT_TRUE(doc.OnOpenDocument(link));
        auto* text = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
        text->SetText(nullptr, QStringLiteral("Through my own link"));
        ASSERT_TRUE(doc.DoSave(link));
        CSignData::WaitForThumbnails();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_NE(ReadFileBytes(Own(f, "label.labz")), was);
        ResetLabelState();
        CSignData again;
        ASSERT_TRUE(again.OnOpenDocument(link));
        EXPECT_EQ(g_ElementList.GetCount(), 1);
        again.DeleteContents();
    }

    // Messages: the damaged script store, and the log that cannot open.
    std::vector<int> ids = messages.Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 64200), 1);
    for (const int refused : { 63980, 63981, 63972, 63976, 64201 })
        EXPECT_EQ(std::count(ids.begin(), ids.end(), refused), 0) << refused;
    g_Paper.RemoveAll();
    g_BarcodeStyleList.Reset();
    ResetLabelState();
}

// The user's files as they were; no file of the data folder holds a byte of
// them; the names that led to them are the program's own files now.
void CheckNothingOfTheUsersWasTaken(const Folders& f, bool others, uid_t user)
{
    EXPECT_EQ(ReadFileBytes(Own(f, "private.sns")), kPrivateCounters);
    EXPECT_EQ(ReadFileBytes(Own(f, "private.ovk")), kPrivateStock);
    EXPECT_EQ(ReadFileBytes(Own(f, "private.def")), kPrivateAllergens);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("owncheck"));
        db.setDatabaseName(Own(f, "private.db"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        EXPECT_TRUE(db.open() && q.exec(QStringLiteral("SELECT group_concat(name) FROM sqlite_master")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("Mine"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("owncheck"));
    for (const char* name : { "private.sns", "private.ovk", "private.def", "private.db" })
        EXPECT_EQ(ModeOf(Own(f, name)) & 07777, mode_t(0600)) << name;

    QDirIterator files(f.data, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QByteArray bytes = ReadFileBytes(path);
        for (const QByteArray& own : { kPrivateCounters, kPrivateStock, kPrivateAllergens })
            EXPECT_FALSE(bytes.contains(own)) << path.toStdString();
    }

    CSerialNumStore counters;
    EXPECT_TRUE(counters.Load(f.data));
    ASSERT_NE(counters.Lookup(QStringLiteral("SN")), nullptr);
    EXPECT_EQ(counters.Lookup(QStringLiteral("SN"))->value, QStringLiteral("1001"));
    EXPECT_EQ(counters.GetNames(), QStringList { QStringLiteral("SN") });
    EXPECT_EQ(ReadFileBytes(Data(f, "Quorvane.mss.bak")), kDamagedScripts);
    EXPECT_EQ(ModeOf(Data(f, "Quorvane.mss.bak")) & 07777, mode_t(0640));
    for (const char* name : { "Quorvane.sns", "Quorvane.mss", "Quorvane.mss.bak", "Stock2.ovk", "Allergens.def" }) {
        EXPECT_TRUE(S_ISREG(ModeOf(Data(f, name)))) << name;
        EXPECT_EQ(OwnerOf(Data(f, name)), user) << name;
    }
    if (others) {
        EXPECT_TRUE(QFileInfo(Data(f, "PrintLog.mdb")).isSymLink()) << "the log is never replaced";
    }
    EXPECT_TRUE(QFileInfo(Data(f, "Samples/Mine.labz")).isSymLink());
}
} // namespace

TEST(SharedDataFolder, NothingOfTheUsersOwnIsReadCopiedOrWrittenOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Folders f { dir.filePath(QStringLiteral("shared")), dir.filePath(QStringLiteral("own")) };
    const QByteArray kept = qgetenv("QUORVANE_DATA");
    const bool others = CanMakeOthersFiles();
    if (!others)
        std::printf("another user's links are left out: %s\n", OthersFilesSkipReason());
    Plant(f, others, ::geteuid(), ::getegid());
    {
        CWaitingFifoWriter writer(Data(f, "Quorvane.cbs"));
        ASSERT_TRUE(PollUntil([&] { return writer.Waits(); }));
        UseEveryKeptFile(f, others);
        EXPECT_FALSE(writer.Release()) << "the FIFO was opened";
    }
    qputenv("QUORVANE_DATA", kept);
    CheckNothingOfTheUsersWasTaken(f, others, ::geteuid());
}

// The same as a user that is not root, in a child started as that user:
// another user's links to that user's files.
TEST(SharedDataFolder, NothingOfAUsersOwnIsReadCopiedOrWrittenOverInAChild)
{
    if (!CanMakeOthersFiles())
        GTEST_SKIP() << OthersFilesSkipReason();
    // Where the child's user may go: a folder of its own under /tmp, not the
    // test's home, which only root may enter.
    QByteArray base = "/tmp/quorvane-shared-XXXXXX";
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    const QString root = QFile::decodeName(base);
    const auto removeBase = qScopeGuard([&] { QDir(root).removeRecursively(); });
    ASSERT_EQ(::chmod(base.constData(), 0711), 0);
    const Folders f { root + QStringLiteral("/shared"), root + QStringLiteral("/own") };
    const QString home = root + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(GiveTo(home, kChildUser, kChildGroup, 0700));
    Plant(f, true, kChildUser, kChildGroup);
    CWaitingFifoWriter writer(Data(f, "Quorvane.cbs"));
    ASSERT_TRUE(PollUntil([&] { return writer.Waits(); }));

    QProcess child;
    QProcessEnvironment env;
    for (const QString& variable : { QStringLiteral("PATH"), QStringLiteral("LANG"), QStringLiteral("LC_ALL") })
        if (qEnvironmentVariableIsSet(variable.toLatin1().constData()))
            env.insert(variable, qEnvironmentVariable(variable.toLatin1().constData()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), home);
    env.insert(QStringLiteral("QUORVANE_TEST_SHARED_DATA"), f.data);
    env.insert(QStringLiteral("QUORVANE_TEST_OWN"), f.own);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kChildGroup, kChildGroup, kChildGroup) != 0
            || ::setresuid(kChildUser, kChildUser, kChildUser) != 0)
            ::_exit(125);
    });
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=SharedDataFolderChild.DISABLED_UsesEveryKeptFile") });
    if (!child.waitForStarted(60000))
        GTEST_SKIP() << "the test program cannot be run by another user from here: "
                     << child.errorString().toStdString();
    ASSERT_TRUE(child.waitForFinished(600000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    EXPECT_FALSE(writer.Release()) << "the FIFO was opened";
    CheckNothingOfTheUsersWasTaken(f, true, kChildUser);
}

// The program's side of the test above, as the child's user.
TEST(SharedDataFolderChild, DISABLED_UsesEveryKeptFile)
{
    const Folders f { qEnvironmentVariable("QUORVANE_TEST_SHARED_DATA"), qEnvironmentVariable("QUORVANE_TEST_OWN") };
    if (f.data.isEmpty())
        GTEST_SKIP() << "started only by NothingOfAUsersOwnIsReadCopiedOrWrittenOverInAChild";
    UseEveryKeptFile(f, true);
}
