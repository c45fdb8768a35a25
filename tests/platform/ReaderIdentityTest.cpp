// The identity that the reader program takes in place of root's: a number
// that no account, group or subordinate range has and no other run holds,
// claimed for each run, and the folder the program makes for the run its own.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <functional>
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

#include "model/Helpers.h"
#include "platform/DbTableReader.h"
#include "platform/ReaderIdentity.h"
#include "tests/common/PictureLabel.h"
#include "tests/common/TestSupport.h"
#include "tests/common/UserNamespace.h"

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

// A folder of claims of the test's own, in place of the system's.
class ReaderIdentityTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Claims() const { return m_dir.filePath(QStringLiteral("claims")); }
    QStringList NoRanges() const { return {}; }
    QTemporaryDir m_dir;
};
} // namespace

// Accounts and groups of the system and the ranges of a subordinate file each
// keep a number from a reader; a number next to them is free.
TEST_F(ReaderIdentityTest, ANumberIsFreeOnlyWhereNoAccountOrRangeHasIt)
{
    // A user's containers' range: from kFirstReaderId + 100, sixteen numbers.
    const QString subordinate = WriteFileBytes(m_dir.path(), QStringLiteral("subuid"),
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
        EXPECT_EQ(ReaderIdFree(c.id, files, Claims()), c.free) << c.id;
    }
}

// A line of /etc/subuid or /etc/subgid holds the numbers that the system's
// tools read in it: its numbers in any base strtoul reads, its first three
// fields of a longer line; and where they would not take the line, a number
// in doubt is taken all the same.
TEST_F(ReaderIdentityTest, SubordinateLinesReadAsTheSystemsToolsReadThem)
{
    const uid_t id = kFirstReaderId + 0x100;
    const QByteArray decimal = QByteArray::number(id);
    const struct {
        const char* what;
        QByteArray line;
        bool holds;
    } lines[] = {
        { "decimal", "anna:" + decimal + ":16", true },
        { "hexadecimal", "anna:0x70000100:16", true },
        { "hexadecimal in capitals", "anna:0X70000100:0X10", true },
        { "octal", "anna:016000000400:020", true },
        { "an octal count ending short of it", "anna:" + QByteArray::number(id - 9) + ":010", false },
        { "a count in hexadecimal reaching it", "anna:" + QByteArray::number(id - 15) + ":0x10", true },
        { "a fourth field", "anna:" + decimal + ":1:flags", true },
        { "more fields", "anna:" + decimal + ":1:a:b:c", true },
        { "white space before a number", "anna: " + decimal + ":\t1", true },
        { "a sign", "anna:+" + decimal + ":+1", true },
        { "a carriage return at its end", "anna:" + decimal + ":1\r", true },
        { "a number followed by more, which the tools refuse", "anna:" + decimal + "x:1", true },
        { "a count past 64 bits", "anna:" + decimal + ":99999999999999999999999", true },
        { "a negative count", "anna:" + decimal + ":-1", true },
        { "an owner that starts with #", "#anna:" + decimal + ":1", true },
        { "the range before it", "anna:" + QByteArray::number(id - 16) + ":16", false },
        { "the range after it", "anna:" + QByteArray::number(id + 1) + ":16", false },
        { "no owner", ":" + decimal + ":1", false },
        { "two fields", "anna:" + decimal, false },
        { "no number", "anna:x:1", false },
        { "an empty count", "anna:" + decimal + ":", false },
    };
    for (const auto& l : lines)
        EXPECT_EQ(SubordinateLineHolds(l.line, id), l.holds) << l.what << ": " << l.line.toStdString();
}

// Each run takes a number of the readers' that nothing has, and none that
// another run holds: while a claim lives its number is taken, and free once
// it goes, and the claims folder keeps no file of it.
TEST_F(ReaderIdentityTest, EachRunTakesANumberOfItsOwn)
{
    std::vector<std::unique_ptr<CReaderIdClaim>> claims;
    QSet<uid_t> taken;
    for (int i = 0; i < 50; ++i) {
        QString why;
        claims.push_back(TakeReaderId(&why, NoRanges(), Claims()));
        ASSERT_TRUE(claims.back()) << why.toStdString();
        const uid_t id = claims.back()->Id();
        EXPECT_TRUE(IsReaderId(id)) << id;
        EXPECT_FALSE(ReaderIdFree(id, NoRanges(), Claims())) << id;
        EXPECT_FALSE(taken.contains(id)) << id;
        taken.insert(id);
    }
    claims.clear();
    for (const uid_t id : std::as_const(taken))
        EXPECT_TRUE(ReaderIdFree(id, NoRanges(), Claims())) << id;
    EXPECT_EQ(FolderListing(Claims()), QStringList());
}

// A run's number stays taken while a process of the run lives, after its
// program let go of its claim (a program a reader started and left running):
// the hold that every process of the run inherits keeps it. Once the last
// one ends, the number is free, and the next program's first claim removes
// what the run left.
TEST_F(ReaderIdentityTest, TheRunsProcessesHoldItsNumberAsLongAsTheyLive)
{
    std::unique_ptr<CReaderIdClaim> claim = TakeReaderId(nullptr, NoRanges(), Claims());
    ASSERT_TRUE(claim);
    const uid_t id = claim->Id();
    const int hold = claim->HoldDescriptor();
    ASSERT_GE(hold, 0);
    // A process of the run, which inherited the hold, and waits.
    QProcess left;
    left.setChildProcessModifier([hold] { ::fcntl(hold, F_SETFD, 0); });
    left.start(QStringLiteral("/bin/cat"), {});
    ASSERT_TRUE(left.waitForStarted());
    claim.reset();
    EXPECT_FALSE(ReaderIdFree(id, NoRanges(), Claims())) << "held by the process the run left";
    EXPECT_EQ(FolderListing(Claims()), QStringList { QString::number(id) });
    left.closeWriteChannel();
    ASSERT_TRUE(left.waitForFinished(60000));
    EXPECT_TRUE(ReaderIdFree(id, NoRanges(), Claims())) << "free once it ended";
}

// Where no number can be taken, the reason says so: every number of the
// readers' in a subordinate range, or a claims folder that is not root's
// alone (here one every user may write, where anyone could hand out claims).
TEST_F(ReaderIdentityTest, WhereNoNumberCanBeTakenTheReasonSaysWhy)
{
    const QString everything = WriteFileBytes(m_dir.path(), QStringLiteral("subuid"),
        "lxc:" + QByteArray::number(kFirstReaderId) + ':' + QByteArray::number(quint64(kLastReaderId - kFirstReaderId) + 1)
            + '\n');
    QString why;
    EXPECT_FALSE(TakeReaderId(&why, { everything }, Claims()));
    EXPECT_TRUE(why.contains(QLatin1String("no number of its own is free"))) << why.toStdString();

    const QString shared = m_dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    why.clear();
    EXPECT_FALSE(TakeReaderId(&why, NoRanges(), shared));
    EXPECT_TRUE(why.contains(shared)) << why.toStdString();
}

// Where root starts the reader, the program gives each run's folder a number
// of its own, user and group, which only it may enter; root removes it, with
// what the reader left there, when the run ends.
TEST_F(ReaderIdentityTest, EachRunsFolderHasAnIdentityOfItsOwn)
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
TEST_F(ReaderIdentityTest, ANamespaceWithoutTheReadersNumbersReadsAsNobody)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the reader gives root up only when root starts it";
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    const QString folder = m_dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString picture = WriteFileBytes(m_dir.path(), QStringLiteral("a.emf"), "the picture");
    const QString output = m_dir.filePath(QStringLiteral("output"));
    CNamespacedProgram peer({ QStringLiteral(QUORVANE_CONFINED_PEER), folder, QStringLiteral("picture:EMF"), picture },
        PeerEnvironment(), std::nullopt, output);
    if (!peer.Started())
        GTEST_SKIP() << "no user namespace can be made here";
    EXPECT_EQ(peer.Wait(), 0);
    const QByteArray said = ReadFileBytes(output);
    EXPECT_TRUE(said.endsWith("read the file\nwrote\n")) << said.toStdString();
    struct stat entry {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(folder + QStringLiteral("/written")).constData(), &entry), 0);
    EXPECT_EQ(entry.st_uid, kNobodyId);
    EXPECT_EQ(entry.st_gid, gid_t(kNobodyId));
}

namespace
{
// The processes of the number (its real user id), as the kernel shows them.
QList<pid_t> ProcessesOf(uid_t id)
{
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Uid:") && line.mid(4).simplified().split(' ').value(0).toULongLong() == id)
                found << pid_t(entry.toInt());
    }
    return found;
}

} // namespace

// Two designers run by root of a user namespace that maps one number of the
// readers' (a container given it), the second started while the first one's
// reader draws a picture for ever: the second's reader cannot take the number
// that the first one's holds, whenever it tries, and its operator is told why
// rather than that the picture is damaged. Once the first designer ended, the
// second reads.
TEST_F(ReaderIdentityTest, TwoDesignersOfOneNumberNeverShareIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the reader takes a number of its own only when root starts it";
    ResetLabelState();
    const auto reset = qScopeGuard([] { ResetLabelState(); });
    // A number of the readers' that no run holds, found by claiming it.
    uid_t number = 0;
    {
        const std::unique_ptr<CReaderIdClaim> found = TakeReaderId();
        ASSERT_TRUE(found);
        number = found->Id();
    }
    const QString endless = WriteFileBytes(m_dir.path(), QStringLiteral("endless.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 16 16\n%%EndComments\n{ 1 pop } loop\n");
    const QString tiff = m_dir.filePath(QStringLiteral("picture.tif"));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(tiff, "TIFF"));
    const QString endlessLabel = m_dir.filePath(QStringLiteral("endless.lab"));
    const QString tiffLabel = m_dir.filePath(QStringLiteral("tiff.lab"));
    ASSERT_TRUE(WritePictureLabel(endlessLabel, { endless }));
    ASSERT_TRUE(WritePictureLabel(tiffLabel, { tiff }));
    const auto designer = [&](const QString& label, const QString& output) {
        return std::make_unique<CNamespacedProgram>(
            QStringList { QStringLiteral(QUORVANE_PICTURE_PEER), QStringLiteral("label"), label }, PeerEnvironment(),
            number, m_dir.filePath(output));
    };
    const auto first = designer(endlessLabel, QStringLiteral("first"));
    if (!first->Started())
        GTEST_SKIP() << "no user namespace can be made here";
    QList<pid_t> drawing;
    ASSERT_TRUE(PollUntil([&] { return (drawing = ProcessesOf(number)).size() >= 2; }))
        << "the first designer's reader and interpreter did not come to draw";

    const auto second = designer(tiffLabel, QStringLiteral("second"));
    ASSERT_TRUE(second->Started());
    EXPECT_EQ(second->Wait(), 1) << "the label opened without its picture";
    const QString said = QString::fromLocal8Bit(ReadFileBytes(m_dir.filePath(QStringLiteral("second"))));
    // Nothing of the file is known: its reader never read it.
    EXPECT_TRUE(said.contains(FormatResString(65370, { tiff }) + QLatin1Char('\n'))
        && !said.contains(FormatResString(63004, { tiff })) && said.contains(QLatin1String("cannot be started"))
        && said.contains(QLatin1String("no number of its own is free")))
        << said.toStdString();
    EXPECT_EQ(ProcessesOf(number), drawing) << "only the first designer's reader and interpreter have the number";

    first->Kill();
    first->Wait();
    ASSERT_TRUE(PollUntil([&] { return ProcessesOf(number).isEmpty(); }));
    // The control, which also removes what the killed designer left.
    const auto after = designer(tiffLabel, QStringLiteral("after"));
    EXPECT_EQ(after->Wait(), 0) << ReadFileBytes(m_dir.filePath(QStringLiteral("after"))).toStdString();
}
