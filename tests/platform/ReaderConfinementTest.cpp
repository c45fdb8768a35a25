// What the reader program may see of the file system, through both of its
// confinements (the program's namespaces around it, and the kernel's file
// rules it sets itself), and how much address space reading a picture takes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/DbTableReader.h"
#include "platform/DbTableStream.h"
#include "platform/EveryonesFiles.h"

namespace
{
void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The files of the system's settings that only their owner may read, of
// those every Debian system keeps.
QStringList SystemSecrets()
{
    QStringList secrets;
    for (const char* name : { "/etc/shadow", "/etc/gshadow" }) {
        const QFileInfo file(QString::fromLatin1(name));
        if (file.exists() && !(file.permissions() & QFile::ReadOther))
            secrets << file.filePath();
    }
    return secrets;
}

// Whether bubblewrap can make its namespaces here.
bool ContainerMade()
{
    const QString bubblewrap = QStringLiteral("/usr/bin/bwrap");
    return QFileInfo(bubblewrap).isExecutable()
        && QProcess::execute(bubblewrap,
               { QStringLiteral("--unshare-all"), QStringLiteral("--ro-bind"), QStringLiteral("/"), QStringLiteral("/"),
                   QStringLiteral("true") })
        == 0;
}

// A picture folder in a temporary folder (one the namespaces hide) with a
// secret beside the picture, and a second folder with a table and a secret of
// its own, reached through links from the first.
class ReaderConfinementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("pictures")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("tables")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("run")));
        WriteText(Path("pictures/a.emf"), "the picture");
        WriteText(Path("pictures/secret.txt"), "secret");
        WriteText(Path("tables/b.dbf"), "the table");
        WriteText(Path("tables/secret.txt"), "secret");
        ASSERT_TRUE(QFile::link(Path("tables/b.dbf"), Path("pictures/linked.dbf")));
        ASSERT_TRUE(QFile::link(Path("tables"), Path("linked-tables")));
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};
} // namespace

// Inside the namespaces the reader opens its file by the name it is given,
// and sees nothing else of the folders it lies in or is linked from, however
// it is named: the folder once bound whole showed the user's every file.
TEST_F(ReaderConfinementTest, TheNamespacesShowTheFileAloneNeverItsFolder)
{
    const QString bubblewrap = QStringLiteral("/usr/bin/bwrap");
    if (!ContainerMade())
        GTEST_SKIP() << "bubblewrap cannot make its namespaces here";
    // A link in a folder the namespaces do not hide (the program's own),
    // leading into a hidden one.
    QTemporaryDir visible(QCoreApplication::applicationDirPath() + QStringLiteral("/confinement-XXXXXX"));
    ASSERT_TRUE(visible.isValid());
    const QString visibleLink = visible.filePath(QStringLiteral("picture.emf"));
    ASSERT_TRUE(QFile::link(Path("pictures/a.emf"), visibleLink));
    const struct {
        const char* what;
        QString path;
        QByteArray content;
    } cases[] = {
        { "the file", Path("pictures/a.emf"), "the picture" },
        { "a link beside it to a file in another folder", Path("pictures/linked.dbf"), "the table" },
        { "a path through a linked folder", Path("linked-tables/b.dbf"), "the table" },
        { "a path with ..", Path("pictures/../tables/b.dbf"), "the table" },
        { "a link in a folder the namespaces show", visibleLink, "the picture" },
    };
    const QStringList secrets { Path("pictures/secret.txt"), Path("tables/secret.txt"),
        Path("linked-tables/secret.txt") };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString readerPath;
        QStringList args = ReaderContainerArguments(TableReaderPath(), c.path, Path("run"), readerPath);
        // The file's content, then every secret that can be seen, then
        // anything else in the folder of the name the reader is given.
        args << QStringLiteral("--") << QStringLiteral("/bin/sh") << QStringLiteral("-c")
             << QStringLiteral(
                    "cat \"$1\"; echo; shift; for f; do test -e \"$f\" && echo \"seen $f\"; done; "
                    "ls -A \"$(dirname \"$0\")\" | grep -v '^\\(a.emf\\|linked.dbf\\|b.dbf\\|picture.emf\\)$' || true")
             << readerPath << readerPath << secrets;
        QProcess shell;
        shell.start(bubblewrap, args);
        ASSERT_TRUE(shell.waitForFinished(30000));
        const QList<QByteArray> lines = shell.readAllStandardOutput().split('\n');
        EXPECT_EQ(lines.value(0), c.content);
        for (qsizetype i = 1; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].isEmpty()) << lines[i].toStdString();
    }
}

// The reader's own confinement, which holds without the namespaces too: of
// the users' and temporary files only its own file can be read (the system's
// still can), of /proc only its own process, and only its temporary folder
// written.
TEST_F(ReaderConfinementTest, TheReaderReadsItsFileAloneAndWritesOnlyItsFolder)
{
    QProcess peer;
    const QString file = Path("pictures/a.emf");
    const QString system = QStringLiteral("/etc/os-release");
    // Another process's part of /proc (this test's, the one that starts
    // the reader) shows its environment; the reader's own shows nothing of
    // anyone else's.
    const QString otherEnvironment = QStringLiteral("/proc/%1/environ").arg(QCoreApplication::applicationPid());
    const QString ownStatus = QStringLiteral("/proc/self/status");
    // The system's settings that only their owner reads: as root the reader
    // read the password hashes while it read the settings beside them.
    const QString fonts = QStringLiteral("/etc/fonts/fonts.conf");
    const QStringList secrets = SystemSecrets();
    peer.start(QStringLiteral(QUORVANE_CONFINED_PEER),
        QStringList { Path("run"), file, file, system, fonts, Path("pictures/secret.txt"), Path("tables/b.dbf"),
            QDir::homePath(), ownStatus, otherEnvironment }
            << secrets);
    ASSERT_TRUE(peer.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(peer.readAllStandardOutput());
    if (!output.startsWith(QStringLiteral("confined\n")))
        GTEST_SKIP() << "the kernel has no file rules for a process of its own";
    QStringList expected { QStringLiteral("confined"), QStringLiteral("read ") + file, QStringLiteral("read ") + system,
        QStringLiteral("read ") + fonts, QStringLiteral("refused ") + Path("pictures/secret.txt"),
        QStringLiteral("refused ") + Path("tables/b.dbf"), QStringLiteral("refused ") + QDir::homePath(),
        QStringLiteral("read ") + ownStatus, QStringLiteral("refused ") + otherEnvironment };
    for (const QString& secret : secrets)
        expected << QStringLiteral("refused ") + secret;
    expected << QStringLiteral("wrote") << QString();
    EXPECT_EQ(output.split(QLatin1Char('\n')), expected);
}

// Inside the namespaces, and as root too, the system's settings that only
// their owner reads are out of sight (the rest still shows), whether the
// reader confines itself further (the peer) or not (a shell).
TEST_F(ReaderConfinementTest, TheNamespacesWithholdTheSystemsSecrets)
{
    if (!ContainerMade())
        GTEST_SKIP() << "bubblewrap cannot make its namespaces here";
    const QStringList secrets = SystemSecrets();
    if (secrets.isEmpty())
        GTEST_SKIP() << "this system keeps no password hashes in /etc";
    const QString system = QStringLiteral("/etc/os-release");
    QString readerPath;
    const QStringList container
        = ReaderContainerArguments(TableReaderPath(), Path("pictures/a.emf"), Path("run"), readerPath)
        << QStringLiteral("--");

    QProcess shell;
    shell.start(QStringLiteral("/usr/bin/bwrap"),
        QStringList(container) << QStringLiteral("/bin/sh") << QStringLiteral("-c")
                               << QStringLiteral(
                                      "for f; do printf '%s %s\\n' \"$f\" \"$(cat \"$f\" 2>/dev/null | wc -c)\"; done")
                               << QStringLiteral("sh") << system << secrets);
    ASSERT_TRUE(shell.waitForFinished(30000));
    const QList<QByteArray> sizes = shell.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(sizes.size(), secrets.size() + 1);
    EXPECT_NE(sizes[0], QFile::encodeName(system) + " 0") << "the rest of the settings still shows";
    for (qsizetype i = 0; i < secrets.size(); ++i)
        EXPECT_EQ(sizes[i + 1], QFile::encodeName(secrets[i]) + " 0");

    QProcess peer;
    peer.start(QStringLiteral("/usr/bin/bwrap"),
        QStringList(container) << QStringLiteral(QUORVANE_CONFINED_PEER) << Path("run") << readerPath << secrets);
    ASSERT_TRUE(peer.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(peer.readAllStandardOutput());
    for (const QString& secret : secrets)
        EXPECT_TRUE(output.contains(QStringLiteral("refused ") + secret + QLatin1Char('\n'))) << output.toStdString();
}

// Of a folder, what every user may read is found as few entries as cover it,
// what only some may read apart; links are judged where they lead, not listed.
TEST(EveryonesFilesTest, TheReadableAndTheWithheldOfAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/etc");
    const struct {
        const char* path;
        QFileDevice::Permissions permissions; // a folder: none means a file
        bool folder;
    } entries[] = {
        { "open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther, true },
        { "open/a.conf", QFile::ReadOwner | QFile::ReadOther, false },
        { "open/deeper", QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther, true },
        { "open/deeper/b.conf", QFile::ReadOwner | QFile::ReadOther, false },
        { "mixed", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther, true },
        { "mixed/public.conf", QFile::ReadOwner | QFile::ReadOther, false },
        { "mixed/shadow", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, false },
        { "mixed/private", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner, true },
        { "hostname", QFile::ReadOwner | QFile::ReadOther, false },
    };
    ASSERT_TRUE(QDir().mkpath(root));
    for (const auto& e : entries) {
        const QString path = root + QLatin1Char('/') + QLatin1String(e.path);
        if (e.folder)
            ASSERT_TRUE(QDir().mkpath(path));
        else
            WriteText(path, "x");
    }
    // A link to a withheld file is no way around it, and is not listed.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/mixed/shadow"), root + QStringLiteral("/shadow-link")));
    for (const auto& e : entries)
        ASSERT_TRUE(QFile::setPermissions(root + QLatin1Char('/') + QLatin1String(e.path), e.permissions));

    const EveryonesFiles found = FindEveryonesFiles(root);
    QStringList readable = found.readable, withheld = found.withheld;
    readable.sort();
    withheld.sort();
    const auto at = [&root](const char* name) { return root + QLatin1Char('/') + QLatin1String(name); };
    EXPECT_EQ(readable, QStringList({ at("hostname"), at("mixed/public.conf"), at("open") }));
    EXPECT_EQ(withheld, QStringList({ at("mixed/private"), at("mixed/shadow") }));

    const EveryonesFiles whole = FindEveryonesFiles(at("open"));
    EXPECT_EQ(whole.readable, QStringList { at("open") });
    EXPECT_TRUE(whole.withheld.isEmpty());
    EXPECT_TRUE(FindEveryonesFiles(at("missing")).readable.isEmpty());
}

namespace
{
class CPictureCounter : public CDbTableStreamHandler
{
public:
    bool Table(const QString&, const QList<DbColumn>&, const QStringList&) override { return false; }
    bool Row(const QList<QVariant>&) override { return false; }
    bool Sheet(const QString&) override { return false; }
    bool Cell(int, int, DbCellKind, const QVariant&) override { return false; }
    bool Picture(int, int, const char*) override { return ++m_pictures == 1; }
    int m_pictures = 0;
};

enum class ReaderAnswer { kPicture, kRefusal, kDied };

// What the reader answers when held to that much address space: the
// picture, its own refusal of the file, or nothing (it died).
ReaderAnswer AnswerWithin(const QString& path, qint64 addressSpace)
{
    const QString died = QStringLiteral("died");
    QByteArray output;
    DbError error;
    if (!RunReaderProgram(
            QStringLiteral("picture:MSP"), path, output, died, error, { 10000, 20000, 1 << 20, addressSpace }))
        return ReaderAnswer::kDied;
    CPictureCounter counter;
    if (HandTableStream(output, counter, died, error))
        return ReaderAnswer::kPicture;
    return error.description == died ? ReaderAnswer::kDied : ReaderAnswer::kRefusal;
}
} // namespace

// A picture of a few bytes takes the reader little more address space than
// starting takes it (found here, for the libraries of this system): the
// file's bound of a quarter of a gigabyte is no allowance set aside.
TEST(ReaderMemory, APictureTakesTheAddressSpaceItsFileNeeds)
{
    constexpr qint64 kMiB = 1 << 20;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Microsoft Paint, 16 x 1, version 1: its check word makes the header's
    // words come out at nothing.
    QByteArray header = QByteArray("DanM\x10\0\x01\0\x01\0\x01\0\x01\0\x01\0", 16) + QByteArray(16, '\0');
    quint16 check = 0;
    for (int i = 0; i < 24; i += 2)
        check ^= quint16(uchar(header[i]) | uchar(header[i + 1]) << 8);
    header[24] = char(check & 0xFF);
    header[25] = char(check >> 8);
    const QString picture = dir.filePath(QStringLiteral("a.msp"));
    WriteText(picture, header + QByteArray("\x0F\xF0", 2));
    const QString missing = dir.filePath(QStringLiteral("missing.msp"));

    qint64 low = 16 * kMiB, high = 4096 * kMiB;
    ASSERT_EQ(AnswerWithin(missing, high), ReaderAnswer::kRefusal);
    while (high - low > 8 * kMiB) {
        const qint64 middle = (low + high) / 2;
        (AnswerWithin(missing, middle) == ReaderAnswer::kRefusal ? high : low) = middle;
    }
    EXPECT_EQ(AnswerWithin(picture, high + 64 * kMiB), ReaderAnswer::kPicture)
        << "the reader starts within " << high / kMiB << " MB";
}
