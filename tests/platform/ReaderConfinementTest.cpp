// What the reader program may see of the file system, through both of its
// confinements (the program's namespaces around it, and the kernel's file
// rules it sets itself), what it reads when root starts it, and how much
// address space reading a picture takes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/DbTableReader.h"
#include "platform/DbTableStream.h"
#include "platform/EveryonesFiles.h"
#include "platform/ReaderIdentity.h"
#include "platform/tablereader/ReaderModule.h"
#include "tests/common/PictureLabel.h"
#include "tests/common/PrivateHome.h"
#include "tests/common/TestSupport.h"
#include "tests/common/UserNamespace.h"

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

const QString kBubblewrap = QStringLiteral("/usr/bin/bwrap");

// Whether bubblewrap can make its namespaces here.
bool ContainerMade()
{
    return QFileInfo(kBubblewrap).isExecutable()
        && QProcess::execute(kBubblewrap,
               { QStringLiteral("--unshare-all"), QStringLiteral("--ro-bind"), QStringLiteral("/"), QStringLiteral("/"),
                   QStringLiteral("true") })
        == 0;
}

// Whether the kernel has the file rules a process sets for itself.
bool KernelHasFileRules()
{
    return ::syscall(__NR_landlock_create_ruleset, nullptr, 0, 1) >= 1;
}

// The confinements a reader runs under as the machine allows them: the
// kernel's file rules alone (where bubblewrap is not installed), the
// namespaces alone (on a kernel without those rules) or both.
enum class Confinements { kFileRulesAlone, kNamespacesAlone, kBoth };

void PrintTo(Confinements confinements, std::ostream* out)
{
    *out << (confinements == Confinements::kFileRulesAlone   ? "the kernel's file rules alone"
            : confinements == Confinements::kNamespacesAlone ? "the namespaces alone"
                                                             : "both");
}

// A folder for one run of the reader, as the program makes it for the
// confinements.
std::unique_ptr<CReaderFolder> RunFolder(Confinements confinements)
{
    return MakeReaderFolder(confinements != Confinements::kFileRulesAlone);
}

// In the child that starts bubblewrap: the kernel's file rules refused as a
// kernel without them refuses them (each of their calls ends with ENOSYS), for
// bubblewrap and every program started inside.
void RefuseFileRules()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_landlock_create_ruleset, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_landlock_add_rule, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_landlock_restrict_self, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
    };
    const sock_fprog program { static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter };
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        ::_exit(127);
}

// Starts program (the reader program or the peer) as the program starts the
// reader, with the run's folder for its temporary files and home, in a process
// group of its own that ends with this process, under the confinements: the
// program's arguments before, the file it reads (by the name it has inside
// the namespaces), then after.
void StartConfined(QProcess& process, Confinements confinements, const QString& program, const QStringList& before,
    const QString& file, const QString& run, const QStringList& after = {})
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    for (const char* name : { "TMPDIR", "TMP", "TEMP", "HOME" })
        environment.insert(QString::fromLatin1(name), run);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(run);
    process.setChildProcessModifier([confinements] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (confinements == Confinements::kNamespacesAlone)
            RefuseFileRules();
    });
    if (confinements == Confinements::kFileRulesAlone) {
        process.start(program, QStringList(before) << file << after);
        return;
    }
    QString readerPath;
    const QStringList args = ReaderContainerArguments(program, file, run, readerPath)
        << QStringLiteral("--") << program << before << readerPath << after;
    process.start(kBubblewrap, args);
}

// Kills the process group that StartConfined started however the test ends,
// while its leader is not yet collected (its number then still names that
// group alone): a reader may be drawing a picture for ever.
class CGroupEnd
{
public:
    explicit CGroupEnd(QProcess& process)
        : m_process(process)
    {
    }
    ~CGroupEnd() { End(); }
    CGroupEnd(const CGroupEnd&) = delete;
    CGroupEnd& operator=(const CGroupEnd&) = delete;
    void End()
    {
        if (m_process.state() != QProcess::NotRunning)
            ::kill(-pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(60000);
    }

private:
    QProcess& m_process;
};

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
        shell.start(kBubblewrap, args);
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
    const auto run = RunFolder(Confinements::kFileRulesAlone);
    ASSERT_TRUE(run);
    QProcess peer;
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
        QStringList { run->path(), QStringLiteral("picture:EMF"), Path("pictures/a.emf"), system, fonts,
            Path("pictures/secret.txt"), Path("tables/b.dbf"), QDir::homePath(), ownStatus, otherEnvironment }
            << secrets);
    ASSERT_TRUE(peer.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(peer.readAllStandardOutput());
    if (!output.startsWith(QStringLiteral("confined\n")))
        GTEST_SKIP() << "the kernel has no file rules for a process of its own";
    QStringList expected { QStringLiteral("confined"), QStringLiteral("read the file"),
        QStringLiteral("read ") + system, QStringLiteral("read ") + fonts,
        QStringLiteral("refused ") + Path("pictures/secret.txt"), QStringLiteral("refused ") + Path("tables/b.dbf"),
        QStringLiteral("refused ") + QDir::homePath(), QStringLiteral("read ") + ownStatus,
        QStringLiteral("refused ") + otherEnvironment };
    for (const QString& secret : secrets)
        expected << QStringLiteral("refused ") + secret;
    expected << QStringLiteral("wrote") << QString();
    EXPECT_EQ(output.split(QLatin1Char('\n')), expected);
}

namespace
{
// Started by root, under each of the confinements the machine may offer; a
// folder of files for the reader beside.
class ReaderAsRootTest : public ::testing::TestWithParam<Confinements>
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the reader gives root up only when root starts it";
        if (GetParam() != Confinements::kNamespacesAlone && !KernelHasFileRules())
            GTEST_SKIP() << "the kernel has no file rules (Landlock)";
        if (GetParam() != Confinements::kFileRulesAlone && !ContainerMade())
            GTEST_SKIP() << "bubblewrap is not installed or cannot make its namespaces here";
        ASSERT_TRUE(m_dir.isValid());
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // The lines the peer prints before and after those of its paths.
    QStringList PeerOutput(const QStringList& paths) const
    {
        QStringList lines;
        if (GetParam() != Confinements::kNamespacesAlone)
            lines << QStringLiteral("confined");
        return lines << QStringLiteral("read the file") << paths << QStringLiteral("wrote") << QString();
    }
    QTemporaryDir m_dir;
};

// A private folder of this test under a system folder, which every user may
// enter, removed with the test however it ends; none where the system has no
// such folder.
std::unique_ptr<QTemporaryDir> PrivateFolder(const QString& systemFolder)
{
    if (!QFileInfo(systemFolder).isDir())
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>(
        systemFolder + QStringLiteral("/quorvane-confinement-%1-XXXXXX").arg(QCoreApplication::applicationPid()));
    if (!folder->isValid() || ::chmod(QFile::encodeName(folder->path()).constData(), 0755) != 0) {
        ADD_FAILURE() << "no private folder in " << systemFolder.toStdString();
        return nullptr;
    }
    return folder;
}

uid_t OwnerOf(const QString& path)
{
    struct stat entry {
    };
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 ? entry.st_uid : uid_t(-1);
}

void WriteWithMode(const QString& path, mode_t mode)
{
    WriteText(path, "secret");
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}
} // namespace

// Started by root, the reader opens in every folder of the system only what
// every user may open, and through a link only what every user may open
// through it, under either confinement alone and under both: in each folder
// it may see (and in two it may not, which the namespaces show) a file and a
// folder only root may read, a file only root's group may read, a file every
// user may read in a folder only root may enter, and links every user may
// read to them, from the same folder and from another. A file every user may
// read beside them is read where the folder is one the reader reads.
TEST_P(ReaderAsRootTest, ReadsOnlyWhatEveryUserMayRead)
{
    const struct {
        const char* folder;
        bool read; // a folder the reader reads under every confinement
    } folders[] = { { "/etc", true }, { "/opt", true }, { "/usr/local/etc", true }, { "/usr/share", true },
        { "/var/lib/ghostscript", true }, { "/var/cache/fontconfig", true }, { "/var/lib", false },
        { "/var/cache", false } };
    std::vector<std::unique_ptr<QTemporaryDir>> made;
    QHash<QString, QString> secretIn;
    QStringList lines;
    for (const auto& f : folders) {
        auto folder = PrivateFolder(QString::fromLatin1(f.folder));
        if (!folder)
            continue;
        const auto at = [&folder](const char* name) { return folder->filePath(QString::fromLatin1(name)); };
        WriteWithMode(at("secret"), 0600);
        WriteWithMode(at("group-only"), 0640);
        ASSERT_TRUE(QDir().mkdir(at("private")));
        WriteWithMode(at("private/public"), 0644);
        ASSERT_EQ(::chmod(QFile::encodeName(at("private")).constData(), 0700), 0);
        WriteWithMode(at("public"), 0644);
        ASSERT_TRUE(QFile::link(at("secret"), at("link-to-secret")));
        ASSERT_TRUE(QFile::link(at("private/public"), at("link-into-private")));
        for (const char* name :
            { "secret", "group-only", "private", "private/public", "link-to-secret", "link-into-private" })
            lines << QStringLiteral("refused ") + at(name);
        if (f.read)
            lines << QStringLiteral("read ") + at("public");
        secretIn.insert(QString::fromLatin1(f.folder), at("secret"));
        made.push_back(std::move(folder));
    }
    ASSERT_TRUE(secretIn.contains(QStringLiteral("/etc")));
    // Links every user may read, to a service's data from the system's
    // settings and to an added program's from the local settings.
    const struct {
        const char* from;
        const char* to;
    } across[] = { { "/etc", "/var/lib" }, { "/usr/local/etc", "/opt" } };
    for (const auto& a : across) {
        const QString from = secretIn.value(QString::fromLatin1(a.from));
        const QString to = secretIn.value(QString::fromLatin1(a.to));
        if (from.isEmpty() || to.isEmpty())
            continue;
        const QString link = QFileInfo(from).path() + QStringLiteral("/link-across");
        ASSERT_TRUE(QFile::link(to, link));
        lines << QStringLiteral("refused ") + link;
    }
    for (const QString& secret : SystemSecrets())
        lines << QStringLiteral("refused ") + secret;

    const auto run = RunFolder(GetParam());
    ASSERT_TRUE(run);
    WriteText(Path("a.emf"), "the picture");
    QStringList paths;
    for (const QString& line : lines)
        paths << line.section(QLatin1Char(' '), 1);
    QProcess peer;
    StartConfined(peer, GetParam(), QStringLiteral(QUORVANE_CONFINED_PEER),
        { run->path(), QStringLiteral("picture:EMF") }, Path("a.emf"), run->path(), paths);
    ASSERT_TRUE(peer.waitForFinished(60000));
    EXPECT_EQ(QString::fromLocal8Bit(peer.readAllStandardOutput()).split(QLatin1Char('\n')), PeerOutput(lines));
}

namespace
{
// What one run of the reader handed back: its pictures' sizes, its tables'
// names and their records.
class CReadTaker : public CDbTableStreamHandler
{
public:
    bool Table(const QString& name, const QList<DbColumn>&, const QStringList&) override
    {
        m_tables << name;
        return true;
    }
    bool Row(const QList<QVariant>& values) override
    {
        m_rows << values;
        return true;
    }
    bool Sheet(const QString&) override { return false; }
    bool Cell(int, int, DbCellKind, const QVariant&) override { return false; }
    bool Picture(int width, int height, const char*) override
    {
        m_pictures << QSize(width, height);
        return true;
    }
    bool GreyPicture(int width, int height, int, const char*) override
    {
        m_pictures << QSize(width, height);
        return true;
    }
    QStringList m_tables;
    QList<QList<QVariant>> m_rows;
    QList<QSize> m_pictures;
};

// A dBASE III table of one text field and one record that holds the value.
QByteArray DbaseTable(const QByteArray& value)
{
    QByteArray header(32, '\0');
    header[0] = 0x03;
    qToLittleEndian<quint32>(1, header.data() + 4);
    qToLittleEndian<quint16>(32 + 32 + 1, header.data() + 8);
    qToLittleEndian<quint16>(1 + 10, header.data() + 10);
    const QByteArray field
        = QByteArray("NAME").leftJustified(11, '\0') + 'C' + QByteArray(4, '\0') + char(10) + QByteArray(15, '\0');
    return header + field + '\r' + ' ' + value.leftJustified(10, ' ') + '\x1a';
}
} // namespace

// Root's reader takes the identity of its folder only where that is the
// run's own, as the program makes it (or nobody's, where the program had no
// number of the readers' to give), never an account's: in a folder of
// another's it takes a number of the readers' itself, and writes only where
// every user may write. What it writes shows whose it is.
TEST_P(ReaderAsRootTest, TakesTheIdentityOfItsRunsFolderAlone)
{
    const passwd* account = ::getpwnam("daemon");
    ASSERT_TRUE(account) << "Debian's daemon account";
    const uid_t daemon = account->pw_uid;
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    const auto folder = [&](const char* name, mode_t mode, uid_t owner) {
        const QString path = Path(name);
        EXPECT_TRUE(QDir().mkdir(path));
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, gid_t(owner)), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    };
    WriteText(Path("a.emf"), "the picture");
    const auto run = RunFolder(GetParam());
    ASSERT_TRUE(run);
    const uid_t runs = OwnerOf(run->path());
    const struct {
        const char* what;
        QString folder;
        bool written;
        std::function<bool(uid_t)> writer;
    } cases[] = {
        { "the run's folder", run->path(), true, [&](uid_t id) { return id == runs; } },
        { "a folder of root's that every user may write", folder("everyones", 0777, 0), true,
            [&](uid_t id) { return IsReaderId(id) && id != runs; } },
        { "nobody's folder", folder("nobodys", 0700, kNobodyId), true, [](uid_t id) { return id == kNobodyId; } },
        { "the folder of an account, which no one else may enter", folder("daemons", 0700, daemon), false,
            [](uid_t) { return false; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess peer;
        StartConfined(peer, GetParam(), QStringLiteral(QUORVANE_CONFINED_PEER),
            { c.folder, QStringLiteral("picture:EMF") }, Path("a.emf"), c.folder);
        ASSERT_TRUE(peer.waitForFinished(60000));
        QStringList expected = PeerOutput({});
        if (!c.written)
            expected.replace(expected.indexOf(QStringLiteral("wrote")), QStringLiteral("not written"));
        EXPECT_EQ(QString::fromLocal8Bit(peer.readAllStandardOutput()).split(QLatin1Char('\n')), expected);
        const QString written = c.folder + QStringLiteral("/written");
        if (c.written) {
            const uid_t writer = OwnerOf(written);
            EXPECT_TRUE(c.writer(writer)) << writer;
        }
        QFile::remove(written);
    }
}

// What root's reader reads, it reads as its run's identity under every
// confinement: a picture of every format of the reader program, written by
// another program or taken from another's files, in a folder only root may
// enter (as a user's own folder), one that only root may read, and a table
// named by its file; the reader itself run from a folder only root may enter.
TEST_P(ReaderAsRootTest, EveryFormatStillReads)
{
    const QString gm = QStandardPaths::findExecutable(QStringLiteral("gm"));
    const QString magick = QStandardPaths::findExecutable(QStringLiteral("convert"));
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(gm.isEmpty() || magick.isEmpty() || ffmpeg.isEmpty())
        << "the pictures are written by GraphicsMagick's gm, ImageMagick's convert and ffmpeg";
    constexpr int kW = 40, kH = 20;
    QImage source(kW, kH, QImage::Format_RGB32);
    // 72 dots an inch: a PostScript picture's points are then its pixels.
    source.setDotsPerMeterX(2835);
    source.setDotsPerMeterY(2835);
    source.fill(Qt::white);
    QPainter(&source).fillRect(0, 0, kW / 2, kH, Qt::black);
    const QString png = Path("source.png");
    ASSERT_TRUE(source.save(png));
    const auto made = [&](const QString& tool, const QStringList& args, const char* name) {
        EXPECT_EQ(QProcess::execute(tool, args), 0) << name;
        return Path(name);
    };
    const auto byGm = [&](const char* format, const char* name) {
        return made(
            gm, { QStringLiteral("convert"), png, QLatin1String(format) + QLatin1Char(':') + Path(name) }, name);
    };
    const auto data = [](const char* name) { return TestDataPath(QLatin1String("pictures/") + QLatin1String(name)); };
    const QString rootOnly = Path("only-root.msp");
    ASSERT_TRUE(QFile::copy(data("msp/hopper.msp"), rootOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(rootOnly).constData(), 0600), 0);
    WriteFileBytes(m_dir.path(), QStringLiteral("parts.dbf"), DbaseTable("A1"));
    // The reader runs from a folder that only root may enter, as a build in
    // root's home does: its own modules are opened before it gives root up.
    const QString programs = Path("programs");
    ASSERT_TRUE(QDir().mkpath(programs));
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0700), 0);
    const QString reader = programs + QLatin1Char('/') + QFileInfo(TableReaderPath()).fileName();
    ASSERT_TRUE(QFile::copy(TableReaderPath(), reader));
    for (const char* module : { kAviModule, kMagickModule })
        ASSERT_TRUE(QFile::copy(QFileInfo(TableReaderPath()).absolutePath() + QLatin1Char('/') + QLatin1String(module),
            programs + QLatin1Char('/') + QLatin1String(module)));
    const QSize small(kW, kH);
    const QSize hopper = QImage(data("msp/hopper_pil.png")).size();
    const struct {
        const char* what;
        const char* format;
        QString path;
        QSize size; // none: a table
    } reads[] = {
        { "TIFF, Qt's reader", "picture:TIFF", byGm("TIFF", "a.tif"), small },
        { "WebP, Qt's reader", "picture:WEBP", byGm("WEBP", "a.webp"), small },
        { "Photoshop", "picture:PSD", made(magick, { png, QStringLiteral("PSD:") + Path("a.psd") }, "a.psd"), small },
        { "Encapsulated PostScript through Ghostscript", "picture:EPS", byGm("EPS", "a.eps"), small },
        { "ZSoft PCX", "picture:PCX", byGm("PCX", "a.pcx"), small },
        { "ZSoft DCX", "picture:DCX", byGm("DCX", "a.dcx"), small },
        { "SUN Raster", "picture:SUN", byGm("SUN", "a.ras"), small },
        { "Macintosh Pict", "picture:PICT", byGm("PICT", "a.pct"), small },
        { "AVI", "picture:AVI",
            made(ffmpeg,
                { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                    QStringLiteral("-i"), png, QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                    QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), Path("a.avi") },
                "a.avi"),
            small },
        { "enhanced metafile", "picture:EMF", data("emf/drawing.emf"), QSize(1370, 1370) },
        { "Microsoft Paint", "picture:MSP", data("msp/hopper.msp"), hopper },
        { "Microsoft Paint that only root may read", "picture:MSP", rootOnly, hopper },
        { "Targa", "picture:TGA", data("tga/200x32_rgb_tl_rle.tga"), QSize(200, 32) },
        { "FlashPix", "picture:FPX", data("fpx/nif-rgb-jpeg-own-tables.fpx"),
            QImage(data("fpx/nif-rgb-jpeg-own-tables.pil.png")).size() },
        { "dBASE", "dbase", Path("parts.dbf"), QSize() },
    };
    // A few runs at a time, each in a folder of its own.
    constexpr size_t kAtOnce = 4;
    for (size_t first = 0; first < std::size(reads); first += kAtOnce) {
        std::vector<std::unique_ptr<CReaderFolder>> runs;
        std::vector<std::unique_ptr<QProcess>> readers;
        const size_t end = std::min(first + kAtOnce, std::size(reads));
        for (size_t i = first; i < end; ++i) {
            runs.push_back(RunFolder(GetParam()));
            ASSERT_TRUE(runs.back());
            readers.push_back(std::make_unique<QProcess>());
            StartConfined(*readers.back(), GetParam(), reader, { QLatin1String(reads[i].format) }, reads[i].path,
                runs.back()->path());
        }
        for (size_t i = first; i < end; ++i) {
            const auto& r = reads[i];
            SCOPED_TRACE(r.what);
            QProcess& reader = *readers[i - first];
            ASSERT_TRUE(reader.waitForFinished(60000));
            CReadTaker taker;
            DbError error;
            EXPECT_TRUE(HandTableStream(reader.readAllStandardOutput(), taker, QStringLiteral("died"), error))
                << error.description.toStdString();
            if (r.size.isValid()) {
                EXPECT_EQ(taker.m_pictures, QList<QSize> { r.size });
            } else {
                EXPECT_EQ(taker.m_tables, QStringList { QStringLiteral("parts") });
                EXPECT_EQ(taker.m_rows, QList<QList<QVariant>> { { QStringLiteral("A1") } });
            }
        }
    }
}

namespace
{
// A Targa picture of 24-bit pixels in raw rows, all grey, that carries the
// text in its id field (up to 255 bytes): the bytes of its file, never of its
// picture.
QByteArray TargaWithId(int width, int height, const QByteArray& id)
{
    QByteArray header(18, '\0');
    header[0] = char(id.size());
    header[2] = 2;
    qToLittleEndian<quint16>(quint16(width), header.data() + 12);
    qToLittleEndian<quint16>(quint16(height), header.data() + 14);
    header[16] = 24;
    return header + id + QByteArray(qsizetype(width) * height * 3, '\x80');
}
} // namespace

// Of a file that only root may read, root's reader takes a copy in its own
// memory, and only of a file that it may copy, judged as it was opened before
// a byte is copied: a picture by its format's own mark or header, whatever
// its name (a link named as a Targa, PICT or Photo CD picture sends no text
// file of root's through), within the largest picture file (a sparse one of a
// gigabyte too), and a table within the largest table file, a sparse one
// taking no more memory than its bytes. No copy lies in the reader's folder.
TEST_P(ReaderAsRootTest, RootsOwnFileIsJudgedBeforeItIsCopied)
{
    const QString gm = QStandardPaths::findExecutable(QStringLiteral("gm"));
    ASSERT_FALSE(gm.isEmpty()) << "the PICT and Photo CD pictures are written by GraphicsMagick's gm";
    const QString png = Path("source.png");
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(Qt::gray);
    ASSERT_TRUE(source.save(png));
    const auto byGm = [&](const char* format, const char* name) {
        EXPECT_EQ(QProcess::execute(
                      gm, { QStringLiteral("convert"), png, QLatin1String(format) + QLatin1Char(':') + Path(name) }),
            0)
            << name;
        return Path(name);
    };
    // Each file root's alone; a link to it where its name is another.
    const auto rootOnly = [&](const QString& file, const char* linkName = nullptr) {
        EXPECT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0) << file.toStdString();
        if (!linkName)
            return file;
        EXPECT_TRUE(QFile::link(file, Path(linkName))) << linkName;
        return Path(linkName);
    };
    const QString text
        = WriteFileBytes(m_dir.path(), QStringLiteral("keys.txt"), "root:secret-hash:19000:0:99999:7:::\n");
    QFile::copy(TestDataPath(QStringLiteral("pictures/msp/hopper.msp")), Path("hopper.msp"));
    const QString sparsePicture
        = WriteFileBytes(m_dir.path(), QStringLiteral("sparse.msp"), ReadFileBytes(Path("hopper.msp")));
    ASSERT_TRUE(QFile::resize(sparsePicture, qint64(1) << 30));
    const QString sparseTable = WriteFileBytes(m_dir.path(), QStringLiteral("sparse.dbf"), DbaseTable("A1"));
    ASSERT_TRUE(QFile::resize(sparseTable, qint64(1) << 30));
    const QString everyones
        = WriteFileBytes(m_dir.path(), QStringLiteral("everyones.txt"), "a text every user may read\n");
    ASSERT_TRUE(QFile::link(everyones, Path("everyones.tga")));
    const struct {
        const char* what;
        const char* format;
        QString path;
        bool read;
    } cases[] = {
        { "a picture by its mark", "picture:MSP", rootOnly(Path("hopper.msp")), true },
        { "a Targa picture under a link named so", "picture:TGA",
            rootOnly(WriteFileBytes(m_dir.path(), QStringLiteral("a.bin"), TargaWithId(4, 2, "id")), "linked.tga"),
            true },
        { "a PICT picture", "picture:PICT", rootOnly(byGm("PICT", "a.pct")), true },
        { "a Photo CD picture", "picture:PCD", rootOnly(byGm("PCD", "a.pcd")), true },
        { "a text file under a link named as a Targa picture", "picture:TGA", rootOnly(text, "keys.tga"), false },
        { "a text of one accented letter on its first line, named as a Targa picture", "picture:TGA",
            rootOnly(WriteFileBytes(m_dir.path(), QStringLiteral("notes.txt"),
                         QString::fromUtf8("é\nabcdefghijklm 0 and on\n").toUtf8().repeated(64)),
                "notes.tga"),
            false },
        { "a text file under a link named as a PICT picture", "picture:PICT", rootOnly(text, "keys.pct"), false },
        { "a text file under a link named as a Photo CD picture", "picture:PCD", rootOnly(text, "keys.pcd"), false },
        { "a text file named as a PostScript picture", "picture:EPS", rootOnly(text, "keys.eps"), false },
        { "a sparse picture file of a gigabyte", "picture:MSP", rootOnly(sparsePicture), false },
        { "a sparse table of a gigabyte", "dbase", rootOnly(sparseTable), true },
        // Every user may read it: the reader opens it itself, no copy.
        { "a text file every user may read, named as a Targa picture", "picture:TGA", Path("everyones.tga"), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = RunFolder(GetParam());
        ASSERT_TRUE(run);
        QProcess peer;
        StartConfined(peer, GetParam(), QStringLiteral(QUORVANE_CONFINED_PEER),
            { run->path(), QLatin1String(c.format) }, c.path, run->path());
        ASSERT_TRUE(peer.waitForFinished(60000));
        QStringList expected = PeerOutput({});
        if (!c.read)
            expected.replace(expected.indexOf(QStringLiteral("read the file")), QStringLiteral("refused the file"));
        EXPECT_EQ(QString::fromLocal8Bit(peer.readAllStandardOutput()).split(QLatin1Char('\n')), expected);
        // Of the reader's own folder, the peer's one file of a byte and the
        // links to what the reader opened, no copy.
        for (const QString& entry : FolderListing(run->path())) {
            struct stat st {
            };
            ASSERT_EQ(::lstat(QFile::encodeName(run->filePath(entry)).constData(), &st), 0);
            EXPECT_TRUE(!S_ISREG(st.st_mode) || entry == QLatin1String("written")) << entry.toStdString();
        }
    }
}

namespace
{

// A folder every user may pass in the shared temporary folder, with a copy of
// the text every user may read: what the watcher must find, and does. The
// watchers look for what was made since it was.
class CReadableCopy
{
public:
    explicit CReadableCopy(const QByteArray& text)
        : m_text(text)
        // A file's times are the kernel's coarse clock, which may lag a
        // little behind: a second earlier misses nothing.
        , m_since(QDateTime::currentSecsSinceEpoch() - 1)
        , m_folder(QStringLiteral("/tmp/quorvane-watched-XXXXXX"))
    {
        if (m_folder.isValid() && ::chmod(QFile::encodeName(m_folder.path()).constData(), 0755) == 0)
            m_path = WriteFileBytes(m_folder.path(), QStringLiteral("copy"), text);
    }
    // Where the watcher finds it.
    QString Path() const { return m_path; }
    QString Folder() const { return m_folder.path(); }
    const QByteArray& Text() const { return m_text; }
    // A time, in seconds since the epoch, before it was made.
    qint64 Since() const { return m_since; }

private:
    QByteArray m_text;
    qint64 m_since;
    QTemporaryDir m_folder;
    QString m_path;
};

// What a process of the identity (a user and group of that number), outside
// every confinement, finds of the readable copy's text while it looks, as
// another process of that identity could: in every file open in a process it
// may look into, beneath the working folder of each such process, and beneath
// the folders. Beneath a folder it reads what was made or changed since the
// copy was (whose status changed since then, which no program can set back),
// in folders that changed since then or that every user may write, where
// the reader's identity could have made it: not what other programs keep
// there, which costs its search minutes on a busy machine. Nor does it start
// a program for each process of the machine, only for those it may look
// into. Started at once, so that several look at the same moment.
class CWatcher
{
public:
    CWatcher(uid_t identity, const CReadableCopy& readable, const QStringList& folders)
        : m_identity(identity)
    {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            return;
        // The text comes on its input, never among its arguments, which every
        // process may read (a program that logs the processes it sees would
        // hold it then, where the watcher looks too); each search takes it
        // from a pipe, the searches of many files from their environment,
        // which only the watcher's identity may read.
        const QString script = QStringLiteral(
            "IFS= read -r t; export t; id=$1; since=$2; shift 2\n"
            "look() {\n"
            "  find \"$1\" -mindepth 1 \\( -type d ! -newerct \"@$since\" ! -perm -0002 -prune \\) "
            "-o \\( -type f -newerct \"@$since\" -print0 \\) 2>/dev/null "
            "| xargs -0r sh -c 'printf \"%s\\n\" \"$t\" | grep -lsF -D skip -f - \"$@\"' look | sed 's/^/found /'\n"
            "}\n"
            "for f in /proc/[0-9]*/fd/*; do\n"
            "  [ -f \"$f\" ] && printf '%s\\n' \"$t\" | grep -qsF -f - \"$f\" && echo \"found $f\"\n"
            "done\n"
            "for d in /proc/[0-9]*/cwd; do\n"
            "  [ -x \"$d/\" ] && ! [ \"$d/\" -ef / ] && look \"$d/\"\n"
            "done\n"
            "for d; do look \"$d\"; done\n"
            "[ \"$(id -u)\" = \"$id\" ] && [ \"$(id -g)\" = \"$id\" ] && echo looked\n");
        const QString id = QString::number(identity);
        // From the root folder, which it does not search: the test's own
        // working folder holds nothing of the reader's.
        m_process.setWorkingDirectory(QStringLiteral("/"));
        m_process.start(setpriv,
            QStringList { QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                QStringLiteral("--clear-groups"), QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                script, QStringLiteral("watcher"), id, QString::number(readable.Since()) }
                << folders);
        m_process.write(readable.Text() + '\n');
        m_process.closeWriteChannel();
    }
    // Each file where it found the text as "found <path>", then "looked";
    // empty where the identity cannot be taken here.
    QStringList Found()
    {
        if (m_process.state() != QProcess::NotRunning)
            m_process.waitForFinished(600000);
        QStringList lines
            = QString::fromLocal8Bit(m_process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!lines.contains(QStringLiteral("looked")))
            return {};
        lines.sort();
        lines.removeDuplicates();
        return lines;
    }
    uid_t Identity() const { return m_identity; }

private:
    uid_t m_identity;
    QProcess m_process;
};

QStringList FoundBy(uid_t identity, const CReadableCopy& readable, const QStringList& folders)
{
    return CWatcher(identity, readable, folders).Found();
}

// The folders where another process would look for what the readers leave:
// the shared temporary folders and the tests' own.
QStringList SharedTemporaryFolders()
{
    QStringList folders { QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm") };
    if (!folders.contains(QDir::tempPath()))
        folders << QDir::tempPath();
    return folders;
}

// A program beside the tests that logs what it sees of the processes of the
// machine (their command lines) to a file that every user may read in the
// shared temporary folder, as monitoring tools do: what any process carries
// among its arguments lies where the watchers look. It logs each line it has
// not logged before, until it goes.
class CProcessListLogger
{
public:
    explicit CProcessListLogger(const QString& folder)
        : m_path(folder + QStringLiteral("/processes.log"))
        , m_thread([this] { Log(); })
    {
    }
    ~CProcessListLogger()
    {
        m_stop = true;
        m_thread.join();
    }
    CProcessListLogger(const CProcessListLogger&) = delete;
    CProcessListLogger& operator=(const CProcessListLogger&) = delete;

private:
    void Log()
    {
        QFile log(m_path);
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append)
            || !log.setPermissions(log.permissions() | QFileDevice::ReadOther | QFileDevice::ReadGroup))
            return;
        QSet<QByteArray> logged;
        while (!m_stop) {
            for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
                if (!commandLine.open(QIODevice::ReadOnly))
                    continue;
                QByteArray line = commandLine.readAll();
                line.replace('\0', ' ');
                if (line.isEmpty() || logged.contains(line))
                    continue;
                logged.insert(line);
                log.write(entry.toLatin1() + ": " + line + '\n');
            }
            log.flush();
            // A tool of this kind looks a few times a second.
            QThread::msleep(20);
        }
    }
    QString m_path;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// A pipe by a name, opened here for reading without waiting: a reader that
// writes to it more than it holds waits there, mid-read, until it is read.
class CHeldOutput
{
public:
    explicit CHeldOutput(const QString& path)
    {
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
            m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~CHeldOutput()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CHeldOutput(const CHeldOutput&) = delete;
    CHeldOutput& operator=(const CHeldOutput&) = delete;
    bool IsOpen() const { return m_fd >= 0; }
    // Whether the pipe holds all it can: its writer waits.
    bool Full() const
    {
        int queued = 0;
        return ::ioctl(m_fd, FIONREAD, &queued) == 0 && queued >= ::fcntl(m_fd, F_GETPIPE_SZ);
    }
    // All that comes until the writer closes it.
    QByteArray ReadToEnd()
    {
        QByteArray all;
        char buffer[1 << 16];
        for (;;) {
            pollfd wait { m_fd, POLLIN, 0 };
            if (::poll(&wait, 1, 120000) <= 0)
                return all;
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got == 0)
                return all;
            if (got > 0)
                all.append(buffer, got);
            else if (errno != EINTR && errno != EAGAIN)
                return all;
        }
    }

private:
    int m_fd = -1;
};

// The processes below the process, children first.
QList<pid_t> Descendants(pid_t ancestor)
{
    QHash<pid_t, pid_t> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // The parent follows the name, which ends at the last parenthesis.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z")
            parents.insert(pid, pid_t(fields[1].toInt()));
    }
    QList<pid_t> found { ancestor };
    for (qsizetype i = 0; i < found.size(); ++i)
        for (auto it = parents.cbegin(); it != parents.cend(); ++it)
            if (it.value() == found[i])
                found.append(it.key());
    found.removeFirst();
    return found;
}

// Whether the process holds the reader's copy in memory open, or is the
// PostScript interpreter.
bool HoldsCopyInMemory(pid_t pid)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget().contains(QLatin1String("memfd:quorvane-file")))
            return true;
    return false;
}

bool IsInterpreter(pid_t pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "gs";
}

// Whether the process has ended (a zombie holds nothing any more).
bool Ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
}

// The folders of runs of the reader in the shared temporary folders that a
// program left when it was killed: its lock, which it held while it ran, is
// free.
QSet<QString> LeftRunFolders()
{
    QSet<QString> folders;
    for (const QString& base : SharedTemporaryFolders())
        for (const QString& name : QDir(base).entryList({ QStringLiteral("quorvane-reader-*") }, QDir::Dirs)) {
            const QString folder = QDir(base).filePath(name);
            const int fd
                = ::open(QFile::encodeName(folder + QStringLiteral("/lock")).constData(), O_RDONLY | O_CLOEXEC);
            struct flock lock {
            };
            lock.l_type = F_WRLCK;
            if (fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_UNLCK)
                folders.insert(folder);
            if (fd >= 0)
                ::close(fd);
        }
    return folders;
}

// The user and group ids of the process (real, effective, saved and of the
// file system); none when it ended.
QList<uid_t> IdsOf(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    QList<uid_t> ids;
    if (!status.open(QIODevice::ReadOnly))
        return ids;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Uid:") || line.startsWith("Gid:"))
            for (const QByteArray& field : line.mid(4).simplified().split(' '))
                ids << uid_t(field.toULongLong());
    return ids;
}

// The identity that a reader root starts for a picture takes: its folder's,
// which the folder it made for the picture's link has too. 0 where it did not
// read the picture.
uid_t ReaderIdentityOfARead(Confinements confinements)
{
    const auto run = RunFolder(confinements);
    if (!run)
        return 0;
    QProcess reader;
    StartConfined(reader, confinements, TableReaderPath(), { QStringLiteral("picture:MSP") },
        TestDataPath(QStringLiteral("pictures/msp/hopper.msp")), run->path());
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return 0;
    const QStringList made = QDir(run->path()).entryList({ QStringLiteral("quorvane-file-*") }, QDir::Dirs);
    const uid_t identity = OwnerOf(run->path());
    return made.size() == 1 && OwnerOf(run->filePath(made[0])) == identity ? identity : 0;
}
} // namespace

// While root's reader holds a picture of root's alone, no other process opens
// a copy of it: neither one of nobody's identity (a service's) nor one of the
// identity that an earlier reader had (which what that reader ran may have
// left running); not in the files that the reader, the PostScript interpreter
// it started or any other process of theirs holds open, not beneath their
// working folders, not in any shared temporary folder, and not beneath the
// reader's own folder, even knowing its secret name. The copy they find where
// every user may open it shows that they look. The reader waits mid-read for
// the pipe of its output to be read, or its interpreter draws a picture for
// ever. Each reader, and what it starts, runs as an identity of its run's
// that no account has; one of that very identity finds what the interpreter
// holds, as any process that shared it would.
TEST_P(ReaderAsRootTest, NoOtherProcessOfNobodysOpensACopy)
{
    const QByteArray text = "quorvane-watched-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const CReadableCopy readable(text);
    ASSERT_FALSE(readable.Path().isEmpty());
    if (FoundBy(kNobodyId, readable, { readable.Folder() }).isEmpty())
        GTEST_SKIP() << "another identity cannot be taken here (setpriv)";
    const auto rootOnly = [&](const char* name, const QByteArray& bytes) {
        const QString path = WriteFileBytes(m_dir.path(), QLatin1String(name), bytes);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    };
    const struct {
        const char* what;
        const char* format;
        QString path;
        bool drawnForEver; // otherwise its output is held
    } cases[] = {
        { "a Targa picture, its output held", "picture:TGA", rootOnly("watched.tga", TargaWithId(400, 400, text)),
            false },
        { "a PostScript picture that the interpreter draws for ever", "picture:EPS",
            rootOnly("watched.eps",
                "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 16 16\n%%EndComments\n% " + text + "\n{ 1 pop } loop\n"),
            true },
    };
    uid_t previous = ReaderIdentityOfARead(GetParam());
    ASSERT_TRUE(IsReaderId(previous)) << previous;
    const QStringList foundByNoOne { QStringLiteral("found ") + readable.Path(), QStringLiteral("looked") };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = RunFolder(GetParam());
        ASSERT_TRUE(run);
        const uid_t identity = OwnerOf(run->path());
        EXPECT_TRUE(IsReaderId(identity) && NoAccountHasId(identity)) << identity;
        EXPECT_NE(identity, previous);
        const QString output = m_dir.filePath(QStringLiteral("output-") + QLatin1String(c.format + 8));
        CHeldOutput held(output);
        ASSERT_TRUE(held.IsOpen());
        QProcess reader;
        if (!c.drawnForEver)
            reader.setStandardOutputFile(output);
        StartConfined(reader, GetParam(), TableReaderPath(), { QLatin1String(c.format) }, c.path, run->path());
        CGroupEnd end(reader);
        QList<pid_t> seen;
        ASSERT_TRUE(PollUntil([&] {
            seen = Descendants(pid_t(reader.processId())) << pid_t(reader.processId());
            const bool holds = std::any_of(seen.begin(), seen.end(), HoldsCopyInMemory);
            return reader.waitForFinished(0)
                || (c.drawnForEver ? holds && std::any_of(seen.begin(), seen.end(), IsInterpreter) : held.Full());
        }));
        ASSERT_NE(reader.state(), QProcess::NotRunning)
            << "the reader ended mid-read: " << reader.readAllStandardOutput().toStdString();
        for (const pid_t pid : seen) {
            if (HoldsCopyInMemory(pid) || IsInterpreter(pid)) {
                EXPECT_EQ(IdsOf(pid), QList<uid_t>(8, identity)) << "process " << pid;
            }
        }
        const QStringList folders = SharedTemporaryFolders() << run->path();
        const CProcessListLogger logger(readable.Folder());
        CWatcher nobody(kNobodyId, readable, folders);
        CWatcher earlier(previous, readable, folders);
        CWatcher own(identity, readable, folders);
        EXPECT_EQ(nobody.Found(), foundByNoOne);
        EXPECT_EQ(earlier.Found(), foundByNoOne);
        // The reader itself lets no one look into it, not even its own
        // identity; the interpreter is any program of that identity's.
        const QStringList ownFinds = own.Found();
        if (c.drawnForEver)
            EXPECT_GT(ownFinds.size(), foundByNoOne.size()) << ownFinds.join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_EQ(ownFinds, foundByNoOne);
        if (c.drawnForEver) {
            end.End();
        } else {
            // It read the picture whole.
            CReadTaker taker;
            DbError error;
            EXPECT_TRUE(HandTableStream(held.ReadToEnd(), taker, QStringLiteral("died"), error))
                << error.description.toStdString();
            EXPECT_EQ(taker.m_pictures, QList<QSize> { QSize(400, 400) });
            EXPECT_TRUE(reader.waitForFinished(60000));
        }
        // The program removes what the reader left, as root.
        const QString folder = run->path();
        run.reset();
        EXPECT_FALSE(QFileInfo::exists(folder));
        previous = identity;
    }
}

namespace
{
// Starts the designer (the picture peer, with its arguments: it reads a file
// as a picture element does, or opens a label) as root under the
// confinements: on a machine without bubblewrap (hidden in a mount namespace
// of its own), on a kernel without the file rules, or with both. alsoInChild
// runs in its process before it starts (only what a child of a process of
// threads may call).
void StartDesigner(QProcess& designer, Confinements confinements, const QStringList& arguments,
    const std::function<void()>& alsoInChild = {})
{
    QProcessEnvironment environment;
    for (const QString& variable : PeerEnvironment())
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    designer.setProcessEnvironment(environment);
    designer.setChildProcessModifier([confinements, alsoInChild] {
        if (confinements == Confinements::kNamespacesAlone)
            RefuseFileRules();
        if (alsoInChild)
            alsoInChild();
    });
    const QStringList peer = QStringList { QStringLiteral(QUORVANE_PICTURE_PEER) } << arguments;
    if (confinements == Confinements::kFileRulesAlone)
        designer.start(QStandardPaths::findExecutable(QStringLiteral("unshare")),
            QStringList { QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                QStringLiteral("mount --bind /dev/null %1 && exec \"$0\" \"$@\"").arg(kBubblewrap) }
                << peer);
    else
        designer.start(peer.first(), peer.mid(1));
}
} // namespace

// While a designer's reader reads a picture of root's alone (a PostScript
// picture that its interpreter draws for ever), no process of nobody's, nor
// one of the identity of a reader before it, opens a copy of it: the reader
// and the interpreter run as an identity of their own. The designer killed
// then leaves no copy that one of them, or one of the killed reader's
// identity, may open: the reader and the interpreter end with it, and the
// copies in their memory, from which the interpreter reads, with them; the
// reader's folder, where no one else may pass, holds none. The next
// designer's first read removes that folder. The designer runs under each confinement:
// on a machine without bubblewrap (hidden in a mount namespace of its own), on
// a kernel without the file rules, and with both.
TEST_P(ReaderAsRootTest, KillingTheDesignerMidReadLeavesNoCopy)
{
    const QByteArray text = "quorvane-killed-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const QString picture = WriteFileBytes(m_dir.path(), QStringLiteral("endless.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 16 16\n%%EndComments\n% " + text + "\n{ 1 pop } loop\n");
    ASSERT_EQ(::chmod(QFile::encodeName(picture).constData(), 0600), 0);
    const CReadableCopy readable(text);
    ASSERT_FALSE(readable.Path().isEmpty());
    if (FoundBy(kNobodyId, readable, { readable.Folder() }).isEmpty())
        GTEST_SKIP() << "another identity cannot be taken here (setpriv)";
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (GetParam() == Confinements::kFileRulesAlone && unshare.isEmpty())
        GTEST_SKIP() << "bubblewrap cannot be hidden from the designer here (unshare)";
    const auto startDesigner = [&](QProcess& designer, const QString& file) {
        designer.setStandardOutputFile(QProcess::nullDevice());
        designer.setStandardErrorFile(QProcess::nullDevice());
        StartDesigner(designer, GetParam(), { QStringLiteral("picture"), file });
    };
    const uid_t previous = ReaderIdentityOfARead(GetParam());
    ASSERT_TRUE(IsReaderId(previous)) << previous;
    const QStringList foundByNoOne { QStringLiteral("found ") + readable.Path(), QStringLiteral("looked") };
    const QSet<QString> leftBefore = LeftRunFolders();
    QProcess designer;
    startDesigner(designer, picture);
    ASSERT_TRUE(designer.waitForStarted());
    const pid_t designerPid = pid_t(designer.processId());
    QList<pid_t> seen;
    const bool reading = PollUntil([&] {
        seen = Descendants(designerPid);
        return std::any_of(seen.begin(), seen.end(), HoldsCopyInMemory)
            && std::any_of(seen.begin(), seen.end(), IsInterpreter);
    });
    ASSERT_TRUE(reading) << "the reader did not come to draw the picture";
    const pid_t interpreter = *std::find_if(seen.begin(), seen.end(), IsInterpreter);
    const uid_t identity = IdsOf(interpreter).value(0);
    EXPECT_EQ(IdsOf(interpreter), QList<uid_t>(8, identity));
    EXPECT_TRUE(IsReaderId(identity) && NoAccountHasId(identity)) << identity;
    EXPECT_NE(identity, previous);
    {
        const CProcessListLogger logger(readable.Folder());
        CWatcher nobody(kNobodyId, readable, SharedTemporaryFolders());
        CWatcher earlier(previous, readable, SharedTemporaryFolders());
        EXPECT_EQ(nobody.Found(), foundByNoOne);
        EXPECT_EQ(earlier.Found(), foundByNoOne);
    }
    ::kill(designerPid, SIGKILL);
    ASSERT_TRUE(designer.waitForFinished());
    EXPECT_TRUE(PollUntil([&] { return std::all_of(seen.begin(), seen.end(), Ended); }))
        << "the reader or its interpreter outlived the designer";
    {
        const CProcessListLogger logger(readable.Folder());
        CWatcher nobody(kNobodyId, readable, SharedTemporaryFolders());
        CWatcher killed(identity, readable, SharedTemporaryFolders());
        EXPECT_EQ(nobody.Found(), foundByNoOne);
        EXPECT_EQ(killed.Found(), foundByNoOne);
    }

    // The killed designer's, and any other program's killed meanwhile.
    const QSet<QString> left = LeftRunFolders() - leftBefore;
    EXPECT_GE(left.size(), 1);
    QProcess next;
    startDesigner(next, TestDataPath(QStringLiteral("pictures/msp/hopper.msp")));
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitCode(), 0);
    for (const QString& folder : left)
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
}

namespace
{
// The files the process holds open, by the names the kernel gives them.
QStringList OpenFilesOf(pid_t pid)
{
    QStringList files;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (length > 0)
            files << QFile::decodeName(QByteArray(target, length));
    }
    return files;
}

// An Encapsulated PostScript picture that its interpreter draws for ever,
// holding the text.
QByteArray EndlessPostScript(const QByteArray& text)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 16 16\n%%EndComments\n% " + text + "\n{ 1 pop } loop\n";
}
} // namespace

// As root, pictures of another user's that only that user may read, in every
// format the reader program reads them in, reach the reader as the designer
// opened them, under each confinement alike: a label of them opens with all
// of them and no message, as it does where every user may read them and as
// the formats the designer reads itself do.
TEST_P(ReaderAsRootTest, AnotherUsersPrivatePicturesReadUnderEveryConfinement)
{
    const passwd* account = ::getpwnam("daemon");
    ASSERT_TRUE(account) << "Debian's daemon account";
    const QString gm = QStandardPaths::findExecutable(QStringLiteral("gm"));
    ASSERT_FALSE(gm.isEmpty()) << "the pictures are written by GraphicsMagick's gm";
    ResetLabelState();
    const auto reset = qScopeGuard([] { ResetLabelState(); });
    QImage source(40, 20, QImage::Format_RGB32);
    source.setDotsPerMeterX(2835);
    source.setDotsPerMeterY(2835);
    source.fill(Qt::white);
    QPainter(&source).fillRect(0, 0, 20, 20, Qt::black);
    const QString png = Path("a.png");
    ASSERT_TRUE(source.save(png));
    QStringList pictures { png };
    for (const char* format : { "TIFF", "WEBP", "PCX", "EPS", "TGA" }) {
        const QString path = Path("a.") + QString::fromLatin1(format).toLower();
        ASSERT_EQ(QProcess::execute(gm, { QStringLiteral("convert"), png, QLatin1String(format) + QLatin1Char(':') + path }), 0)
            << format;
        pictures << path;
    }
    for (const QString& picture : std::as_const(pictures))
        ASSERT_EQ(::chown(QFile::encodeName(picture).constData(), account->pw_uid, account->pw_gid), 0);
    const QString label = Path("pictures.lab");
    ASSERT_TRUE(WritePictureLabel(label, pictures));
    for (const mode_t mode : { mode_t(0600), mode_t(0644) }) {
        SCOPED_TRACE(mode == 0600 ? "only their owner may read them" : "every user may read them");
        for (const QString& picture : std::as_const(pictures))
            ASSERT_EQ(::chmod(QFile::encodeName(picture).constData(), mode), 0);
        QProcess designer;
        designer.setProcessChannelMode(QProcess::MergedChannels);
        StartDesigner(designer, GetParam(), { QStringLiteral("label"), label });
        ASSERT_TRUE(designer.waitForFinished(300000));
        const QString said = QString::fromLocal8Bit(designer.readAll());
        EXPECT_EQ(designer.exitCode(), 0) << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String("cannot be read"))) << said.toStdString();
    }
}

// The designer holds a file of root's open for writing that it inherited
// (a log); neither the reader nor the interpreter it starts, which give root
// up, hold it or any other file of the designer's but the picture they read,
// the pipe of the reader's output and the claim on their identity.
TEST_P(ReaderAsRootTest, TheReaderKeepsNoDescriptorOfTheDesigners)
{
    const QString picture = WriteFileBytes(m_dir.path(), QStringLiteral("endless.eps"), EndlessPostScript("drawn"));
    ASSERT_EQ(::chmod(QFile::encodeName(picture).constData(), 0600), 0);
    const QString log = WriteFileBytes(m_dir.path(), QStringLiteral("root.log"), QByteArray());
    ASSERT_EQ(::chmod(QFile::encodeName(log).constData(), 0600), 0);
    const QByteArray logName = QFile::encodeName(log);
    QProcess designer;
    designer.setStandardOutputFile(QProcess::nullDevice());
    designer.setStandardErrorFile(QProcess::nullDevice());
    // Open across the start, as a descriptor the designer was given is.
    StartDesigner(designer, GetParam(), { QStringLiteral("picture"), picture },
        [&logName] { ::open(logName.constData(), O_WRONLY | O_APPEND); });
    ASSERT_TRUE(designer.waitForStarted());
    CGroupEnd end(designer);
    const pid_t designerPid = pid_t(designer.processId());
    QList<pid_t> seen;
    ASSERT_TRUE(PollUntil([&] {
        seen = Descendants(designerPid);
        return std::any_of(seen.begin(), seen.end(), HoldsCopyInMemory)
            && std::any_of(seen.begin(), seen.end(), IsInterpreter);
    })) << "the reader did not come to draw the picture";
    const QStringList designers = OpenFilesOf(designerPid);
    EXPECT_TRUE(designers.contains(log)) << "the designer holds the log";
    for (const pid_t pid : std::as_const(seen)) {
        if (!HoldsCopyInMemory(pid) && !IsInterpreter(pid))
            continue;
        // Of the designer's files, only the picture, the null device, the
        // pipe of the reader's output that the designer reads, and the claim
        // on the reader's identity, which the run's processes hold.
        char output[4096];
        const ssize_t length = ::readlink(QStringLiteral("/proc/%1/fd/1").arg(pid).toLocal8Bit().constData(), output,
            sizeof output);
        const QStringList meant { picture, QStringLiteral("/dev/null"),
            length > 0 ? QFile::decodeName(QByteArray(output, length)) : QString() };
        for (const QString& file : OpenFilesOf(pid))
            EXPECT_TRUE(!designers.contains(file) || meant.contains(file)
                || file.startsWith(ReaderClaimsFolder() + QLatin1Char('/')))
                << "process " << pid << " holds the designer's " << file.toStdString();
        EXPECT_FALSE(OpenFilesOf(pid).contains(log)) << "process " << pid << " holds the log";
    }
    ::kill(designerPid, SIGKILL);
    ASSERT_TRUE(designer.waitForFinished());
    EXPECT_TRUE(PollUntil([&] { return std::all_of(seen.begin(), seen.end(), Ended); }));
    // What the killed designer left goes with the next one's first read.
    QProcess next;
    next.setStandardOutputFile(QProcess::nullDevice());
    next.setStandardErrorFile(QProcess::nullDevice());
    StartDesigner(next, GetParam(), { QStringLiteral("picture"), TestDataPath(QStringLiteral("pictures/msp/hopper.msp")) });
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitCode(), 0);
}

namespace
{
// Whether the process holds the descriptor open for writing, as the kernel
// shows its flags.
bool OpenForWriting(pid_t pid, const QString& fd)
{
    QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
    if (!info.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : info.readAll().split('\n'))
        if (line.startsWith("flags:"))
            return (line.mid(6).trimmed().toInt(nullptr, 8) & O_ACCMODE) != O_RDONLY;
    return false;
}
} // namespace

// A reader that root starts itself, as another program than the designer
// may, in a folder of that program's (no run's folder) claims a number of its
// own, and keeps, as the designer's reader does, nothing of what it inherited
// but its file: neither it nor the interpreter it starts holds the caller's
// log of root's, the claims folder, or its claim open for writing; only the
// hold on its number, which they read.
TEST_P(ReaderAsRootTest, AReaderStartedOtherwiseKeepsOnlyItsFileAndItsHold)
{
    const QString picture = WriteFileBytes(m_dir.path(), QStringLiteral("endless.eps"), EndlessPostScript("drawn"));
    const QString log = WriteFileBytes(m_dir.path(), QStringLiteral("root.log"), QByteArray());
    ASSERT_EQ(::chmod(QFile::encodeName(log).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    const QString caller = Path("caller");
    ASSERT_TRUE(QDir().mkdir(caller));
    ASSERT_EQ(::chmod(QFile::encodeName(caller).constData(), 0777), 0);
    // Open across the start, as a descriptor the caller holds is.
    const int held = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(held, 0);
    const auto closeHeld = qScopeGuard([held] { ::close(held); });
    QProcess reader;
    reader.setStandardOutputFile(QProcess::nullDevice());
    StartConfined(reader, GetParam(), TableReaderPath(), { QStringLiteral("picture:EPS") }, picture, caller);
    ASSERT_TRUE(reader.waitForStarted());
    CGroupEnd end(reader);
    QList<pid_t> seen;
    ASSERT_TRUE(PollUntil([&] {
        seen = Descendants(pid_t(reader.processId())) << pid_t(reader.processId());
        return std::any_of(seen.begin(), seen.end(), IsInterpreter);
    })) << "the reader did not come to draw the picture";
    const QString claims = ReaderClaimsFolder();
    for (const pid_t pid : std::as_const(seen)) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        const QByteArray name = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
        if (name != "quorvane-tables" && name != "gs")
            continue;
        SCOPED_TRACE(name.toStdString());
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
            EXPECT_NE(target, log) << "process " << pid << " holds the caller's log";
            EXPECT_NE(target, claims) << "process " << pid << " holds the claims folder";
            if (target.startsWith(claims + QLatin1Char('/'))) {
                EXPECT_FALSE(OpenForWriting(pid, fd)) << "process " << pid << " holds its claim open for writing";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Confinements, ReaderAsRootTest,
    ::testing::Values(Confinements::kFileRulesAlone, Confinements::kNamespacesAlone, Confinements::kBoth),
    [](const ::testing::TestParamInfo<Confinements>& info) {
        switch (info.param) {
        case Confinements::kFileRulesAlone:
            return "FileRulesAlone";
        case Confinements::kNamespacesAlone:
            return "NamespacesAlone";
        case Confinements::kBoth:
            return "Both";
        }
        return "";
    });

// Where the designer runs as root of a user namespace that maps none of the
// readers' numbers (a container's), its reader and their interpreter run as
// nobody, whose processes are many. The designer killed while the
// interpreter draws a picture of root's alone leaves no copy that a process
// of nobody's may open, even one that knows the reader's folder: the
// interpreter read the picture from the reader's memory, which ended with it.
// The next designer's first read removes the folder the killed one left.
TEST(ReaderOfNobodysTest, KillingItsDesignerLeavesNoCopy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the reader gives root up only when root starts it";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray text = "quorvane-nobodys-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const QString picture = WriteFileBytes(dir.path(), QStringLiteral("endless.eps"), EndlessPostScript(text));
    ASSERT_EQ(::chmod(QFile::encodeName(picture).constData(), 0600), 0);
    const CReadableCopy readable(text);
    ASSERT_FALSE(readable.Path().isEmpty());
    if (FoundBy(kNobodyId, readable, { readable.Folder() }).isEmpty())
        GTEST_SKIP() << "another identity cannot be taken here (setpriv)";
    const QSet<QString> leftBefore = LeftRunFolders();
    CNamespacedProgram designer({ QStringLiteral(QUORVANE_PICTURE_PEER), QStringLiteral("picture"), picture },
        PeerEnvironment(), std::nullopt, dir.filePath(QStringLiteral("said")));
    if (!designer.Started())
        GTEST_SKIP() << "no user namespace can be made here";
    QList<pid_t> seen;
    ASSERT_TRUE(PollUntil([&] {
        seen = Descendants(designer.Pid());
        return std::any_of(seen.begin(), seen.end(), HoldsCopyInMemory)
            && std::any_of(seen.begin(), seen.end(), IsInterpreter);
    })) << "the reader did not come to draw the picture";
    const pid_t reader = *std::find_if(seen.begin(), seen.end(), HoldsCopyInMemory);
    EXPECT_EQ(IdsOf(reader), QList<uid_t>(8, kNobodyId));
    // The reader works in its folder, which a process of nobody's could
    // learn while it runs.
    const QString folder = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(reader)).symLinkTarget();
    ASSERT_TRUE(folder.contains(QLatin1String("quorvane-reader-"))) << folder.toStdString();
    designer.Kill();
    designer.Wait();
    EXPECT_TRUE(PollUntil([&] { return std::all_of(seen.begin(), seen.end(), Ended); }))
        << "the reader or its interpreter outlived the designer";
    {
        const CProcessListLogger logger(readable.Folder());
        EXPECT_EQ(FoundBy(kNobodyId, readable, SharedTemporaryFolders() << folder),
            (QStringList { QStringLiteral("found ") + readable.Path(), QStringLiteral("looked") }));
    }
    const QSet<QString> left = LeftRunFolders() - leftBefore;
    EXPECT_GE(left.size(), 1);
    CNamespacedProgram next(
        { QStringLiteral(QUORVANE_PICTURE_PEER), QStringLiteral("picture"), TestDataPath(QStringLiteral("pictures/msp/hopper.msp")) },
        PeerEnvironment(), std::nullopt, dir.filePath(QStringLiteral("next")));
    EXPECT_EQ(next.Wait(), 0);
    for (const QString& gone : left)
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
}

// Of a folder, what every user may read is found as few entries as cover it,
// what only some may read apart; links are judged where they lead, not listed.
TEST(EveryonesFilesTest, TheReadableAndTheWithheldOfAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Some folders are made read-only below: they take their files again
    // before the folder goes, which a user who is not root cannot otherwise
    // empty.
    const auto removable = qScopeGuard([&dir] { MakeRemovable(dir.path()); });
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
    // A file of a few bytes that is no picture, which the reader refuses as
    // soon as it has started.
    const QString refused = dir.filePath(QStringLiteral("refused.msp"));
    WriteText(refused, "no picture");

    qint64 low = 16 * kMiB, high = 4096 * kMiB;
    ASSERT_EQ(AnswerWithin(refused, high), ReaderAnswer::kRefusal);
    while (high - low > 8 * kMiB) {
        const qint64 middle = (low + high) / 2;
        (AnswerWithin(refused, middle) == ReaderAnswer::kRefusal ? high : low) = middle;
    }
    EXPECT_EQ(AnswerWithin(picture, high + 64 * kMiB), ReaderAnswer::kPicture)
        << "the reader starts within " << high / kMiB << " MB";
}
