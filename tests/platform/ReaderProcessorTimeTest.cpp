// A read that uses up the reader program's processor time ends as one that
// took too long, not as a file that cannot be read: here the PostScript
// interpreter, which the image library starts (more than once) for an
// encapsulated picture, never ends, under an allowance of one second and a
// clock far longer than the interpreters take to use theirs up; a picture
// that ends within its allowance is none of that.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/DbTableReader.h"
#include "platform/PictureWork.h"
#include "tests/common/TestSupport.h"

namespace
{
constexpr qint64 kMiB = 1 << 20;

class ReaderProcessorTimeTest : public ::testing::Test
{
protected:
    // The reader on an encapsulated picture of this PostScript program, with
    // this much processor time.
    bool Read(const QByteArray& program, qint64 cpuMs, ReaderStop& stop)
    {
        const QString path = WriteFileBytes(m_dir.path(), QStringLiteral("picture.eps"),
            "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n" + program + "\n");
        const ReaderLimits limits { cpuMs, 120000, CBitmap::kMaxPixels * 3 + kMiB, 3072 * kMiB };
        QByteArray output;
        DbError error;
        const bool read = RunReaderProgram(QStringLiteral("picture:EPS"), path, output,
            QStringLiteral("The picture cannot be read."), error, limits, &stop);
        EXPECT_TRUE(read || error.description == QStringLiteral("The picture cannot be read."));
        return read;
    }
    QTemporaryDir m_dir;
};

// The processor time the reader program and the interpreter it starts use on
// the file, measured from outside: the reader started alone, without the
// namespaces, and collected here.
qint64 ReaderAloneProcessorMs(const QString& format, const QString& path, const QString& temporary)
{
    const std::vector<std::string> strings { QFile::encodeName(TableReaderPath()).toStdString(), format.toStdString(),
        QFile::encodeName(path).toStdString(), ("TMPDIR=" + QFile::encodeName(temporary)).toStdString(),
        "PATH=/usr/bin:/bin" };
    std::vector<char*> argv { const_cast<char*>(strings[0].c_str()), const_cast<char*>(strings[1].c_str()),
        const_cast<char*>(strings[2].c_str()), nullptr };
    std::vector<char*> envp { const_cast<char*>(strings[3].c_str()), const_cast<char*>(strings[4].c_str()), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}
} // namespace

TEST_F(ReaderProcessorTimeTest, AnEndlessInterpreterUsesUpTheProcessorTime)
{
    ReaderStop stop = ReaderStop::kNone;
    EXPECT_FALSE(Read("{ } loop", 1000, stop));
    EXPECT_EQ(stop, ReaderStop::kProcessorTime);
}

// A picture the interpreter refuses at once, and one it draws, with the
// allowance a picture has: the reader ends on its own, with its error or the
// picture.
TEST_F(ReaderProcessorTimeTest, APictureThatFailsOrIsDrawnEndsOnItsOwn)
{
    for (const char* program : { "nosuchoperator", "0 setgray 0 0 20 20 rectfill showpage" }) {
        SCOPED_TRACE(program);
        ReaderStop stop = ReaderStop::kClock;
        EXPECT_TRUE(Read(program, 10000, stop));
        EXPECT_EQ(stop, ReaderStop::kNone);
    }
}

// A picture's read counts against its label's allowance what the reader and
// its interpreter really used, also where the system counts a reader in its
// namespaces to no process of the program's: the reader says it itself.
TEST_F(ReaderProcessorTimeTest, AReadIsChargedWhatTheReaderUsed)
{
    // An interpreter that counts a while before it draws.
    const QString path = WriteFileBytes(m_dir.path(), QStringLiteral("counting.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n"
        "0 1 4000000 { pop } for 0 setgray 0 0 20 20 rectfill showpage\n");
    // Started as root the reader reads as nobody, who must reach its folder.
    const QString alone = m_dir.filePath(QStringLiteral("alone"));
    ASSERT_TRUE(QDir().mkpath(alone));
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(alone).constData(), 0777), 0);
    const qint64 measured = ReaderAloneProcessorMs(QStringLiteral("picture:EPS"), path, alone);
    ASSERT_GT(measured, 0);

    ReaderStop stop = ReaderStop::kClock;
    qint64 reported = 0;
    const ReaderLimits limits { 60000, 120000, CBitmap::kMaxPixels * 3 + kMiB, 3072 * kMiB };
    QByteArray output;
    DbError error;
    ASSERT_TRUE(RunReaderProgram(QStringLiteral("picture:EPS"), path, output,
        QStringLiteral("The picture cannot be read."), error, limits, &stop, &reported));
    EXPECT_GE(reported, measured / 2) << "measured alone " << measured << " ms";

    const CPictureWork work;
    const qint64 before = work.ProcessorMsLeft();
    CBitmap bitmap;
    ASSERT_EQ(bitmap.Load(path), CBitmap::kLoadOk);
    EXPECT_GE(before - work.ProcessorMsLeft(), measured / 2) << "measured alone " << measured << " ms";
}
