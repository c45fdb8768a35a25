// A read that uses up the reader program's processor time ends as one that
// took too long, not as a file that cannot be read: here the PostScript
// interpreter, which the image library starts (more than once) for an
// encapsulated picture, never ends, under an allowance of one second and a
// clock far longer than the interpreters take to use theirs up; a picture
// that ends within its allowance is none of that.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/Bitmap.h"
#include "platform/DbTableReader.h"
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
