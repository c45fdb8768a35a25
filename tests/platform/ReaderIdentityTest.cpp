// The identity that the reader program takes in place of root's: a number
// that no account, group, subordinate range or running process has, a new
// one for each run, and the folder the program makes for the run its own.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DbTableReader.h"
#include "platform/ReaderIdentity.h"
#include "tests/common/TestSupport.h"

namespace
{
// A group of the system that no account shares the number of; none where
// each group's number is an account's too.
std::optional<gid_t> GroupAlone()
{
    std::optional<gid_t> alone;
    ::setgrent();
    while (const group* g = ::getgrent())
        if (!::getpwuid(uid_t(g->gr_gid))) {
            alone = g->gr_gid;
            break;
        }
    ::endgrent();
    return alone;
}

// The real user id of the process as the kernel shows it; none when it ended.
std::optional<uid_t> UserOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Uid:"))
            return uid_t(line.mid(4).simplified().split(' ').value(0).toULongLong());
    return std::nullopt;
}

bool WriteMap(pid_t pid, const char* map, const char* text)
{
    const int fd = ::open(
        QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(map)).toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::write(fd, text, std::strlen(text)) == ssize_t(std::strlen(text));
    if (fd >= 0)
        ::close(fd);
    return written;
}

// Runs the program as root of a user namespace of its own that maps only the
// numbers 0-65535, as a container's root is given them, and collects it: its
// standard output, empty where no such namespace is made.
QByteArray RunAsRootOfASmallNamespace(const QStringList& arguments)
{
    std::vector<std::string> strings;
    for (const QString& argument : arguments)
        strings.push_back(QFile::encodeName(argument).toStdString());
    std::vector<char*> argv;
    for (std::string& string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);
    char environment[] = "PATH=/usr/bin:/bin";
    char* envp[] = { environment, nullptr };
    int ready[2];
    int go[2];
    int output[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        // Only what a child of a process of threads may call.
        char made = ::unshare(CLONE_NEWUSER) == 0 ? 1 : 0;
        char mapped = 0;
        if (::write(ready[1], &made, 1) != 1 || ::read(go[0], &mapped, 1) != 1 || !made || !mapped)
            ::_exit(126);
        ::dup2(output[1], 1);
        ::execve(argv[0], argv.data(), envp);
        ::_exit(127);
    }
    ::close(ready[1]);
    ::close(go[0]);
    ::close(output[1]);
    char made = 0;
    const bool namespaced = child > 0 && ::read(ready[0], &made, 1) == 1 && made;
    const char mapped
        = namespaced && WriteMap(child, "uid_map", "0 0 65536\n") && WriteMap(child, "gid_map", "0 0 65536\n") ? 1 : 0;
    [[maybe_unused]] const ssize_t sent = ::write(go[1], &mapped, 1);
    ::close(go[1]);
    ::close(ready[0]);
    QByteArray out;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::read(output[0], buffer, sizeof buffer)) != 0;)
        if (got > 0)
            out.append(buffer, got);
        else if (errno != EINTR)
            break;
    ::close(output[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return mapped && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : QByteArray();
}
} // namespace

// Accounts and groups of the system, the ranges of a subordinate file and the
// ids of a running process (its user, its group and a supplementary one) each
// keep a number from a reader; a number next to them is free.
TEST(ReaderIdentityTest, ANumberIsFreeOnlyWhereNothingHasIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A user's containers' range: from kFirstReaderId + 100, sixteen numbers.
    const QString subordinate = WriteFileBytes(dir.path(), QStringLiteral("subuid"),
        "# a comment\nanna:" + QByteArray::number(kFirstReaderId + 100) + ":16\nbroken line\n");
    const QStringList files { subordinate };
    struct Case {
        const char* what;
        uid_t id;
        bool free;
    };
    std::vector<Case> cases {
        { "root's account", 0, false },
        { "nobody's account", kNobodyId, false },
        { "the first of a subordinate range", kFirstReaderId + 100, false },
        { "the last of a subordinate range", kFirstReaderId + 115, false },
        { "the number before a subordinate range", kFirstReaderId + 99, true },
        { "the number after a subordinate range", kFirstReaderId + 116, true },
    };
    if (const std::optional<gid_t> alone = GroupAlone())
        cases.push_back({ "a group's, which no account has", uid_t(*alone), false });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReaderIdFree(c.id, files), c.free) << c.id;
    }

    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::geteuid() != 0 || setpriv.isEmpty())
        GTEST_SKIP() << "a process of another identity is started by root alone (setpriv)";
    // A process of numbers that no account has, which waits for its input.
    std::vector<uid_t> ids;
    for (int i = 0; i < 4; ++i) {
        const std::optional<uid_t> id = TakeReaderId();
        ASSERT_TRUE(id);
        ids.push_back(*id);
    }
    QProcess waiting;
    waiting.start(setpriv,
        { QStringLiteral("--reuid=%1").arg(ids[0]), QStringLiteral("--regid=%1").arg(ids[1]),
            QStringLiteral("--groups=%1").arg(ids[2]), QStringLiteral("--"), QStringLiteral("/bin/cat") });
    ASSERT_TRUE(waiting.waitForStarted());
    const QDeadlineTimer deadline(120000);
    while (UserOf(waiting.processId()) != ids[0] && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(UserOf(waiting.processId()), ids[0]) << "the process did not take its identity";
    EXPECT_FALSE(ReaderIdFree(ids[0])) << "its user";
    EXPECT_FALSE(ReaderIdFree(ids[1])) << "its group";
    EXPECT_FALSE(ReaderIdFree(ids[2])) << "its supplementary group";
    EXPECT_TRUE(ReaderIdFree(ids[3])) << "none of its";
    waiting.closeWriteChannel();
    ASSERT_TRUE(waiting.waitForFinished(60000));
    EXPECT_TRUE(ReaderIdFree(ids[0])) << "its user, once it ended";
    for (const uid_t id : ids)
        ReleaseReaderId(id);
}

// Each run takes a number of the readers' that nothing has, and none that
// another run of this program holds.
TEST(ReaderIdentityTest, EachRunTakesANumberOfItsOwn)
{
    QSet<uid_t> taken;
    for (int i = 0; i < 50; ++i) {
        const std::optional<uid_t> id = TakeReaderId();
        ASSERT_TRUE(id);
        EXPECT_TRUE(IsReaderId(*id)) << *id;
        EXPECT_TRUE(ReaderIdFree(*id)) << *id;
        EXPECT_FALSE(taken.contains(*id)) << *id;
        taken.insert(*id);
    }
    for (const uid_t id : std::as_const(taken))
        ReleaseReaderId(id);
}

// Where root starts the reader, the program gives each run's folder a number
// of its own, user and group, which only it may enter; root removes it, with
// what the reader left there, when the run ends.
TEST(ReaderIdentityTest, EachRunsFolderHasAnIdentityOfItsOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the reader gives root up only when root starts it";
    std::vector<std::unique_ptr<CReaderFolder>> runs;
    QSet<uid_t> owners;
    for (int i = 0; i < 3; ++i) {
        runs.push_back(MakeReaderFolder(false));
        ASSERT_TRUE(runs.back());
        struct stat entry {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(runs.back()->path()).constData(), &entry), 0);
        EXPECT_TRUE(S_ISDIR(entry.st_mode));
        EXPECT_EQ(entry.st_mode & 07777, 0700U);
        EXPECT_TRUE(IsReaderId(entry.st_uid)) << entry.st_uid;
        EXPECT_EQ(entry.st_gid, gid_t(entry.st_uid));
        owners.insert(entry.st_uid);
        // What the reader leaves is its identity's.
        const QString left = WriteFileBytes(runs.back()->path(), QStringLiteral("left"), "x");
        ASSERT_EQ(::chown(QFile::encodeName(left).constData(), entry.st_uid, entry.st_gid), 0);
    }
    EXPECT_EQ(owners.size(), 3);
    for (auto& run : runs) {
        const QString path = run->path();
        run.reset();
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    }
}

// Root of a user namespace that maps none of the readers' numbers (a
// container's) has none to give: the reader takes nobody's identity there,
// as before, and reads.
TEST(ReaderIdentityTest, ANamespaceWithoutTheReadersNumbersReadsAsNobody)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the reader gives root up only when root starts it";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    const QString folder = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString picture = WriteFileBytes(dir.path(), QStringLiteral("a.emf"), "the picture");
    const QByteArray output = RunAsRootOfASmallNamespace(
        { QStringLiteral(QUORVANE_CONFINED_PEER), folder, QStringLiteral("picture:EMF"), picture });
    if (output.isEmpty())
        GTEST_SKIP() << "no user namespace can be made here";
    EXPECT_TRUE(output.endsWith("read the file\nwrote\n")) << output.toStdString();
    struct stat entry {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(folder + QStringLiteral("/written")).constData(), &entry), 0);
    EXPECT_EQ(entry.st_uid, kNobodyId);
    EXPECT_EQ(entry.st_gid, gid_t(kNobodyId));
}
