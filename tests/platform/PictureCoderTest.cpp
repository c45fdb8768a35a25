// The look at a file's first bytes that root's reader takes before it copies a
// file of root's alone (a picture of its coder by more than its name): the
// pictures other programs wrote pass, a text under such a name never does,
// whatever its encoding.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/PictureCoder.h"
#include "tests/common/TestSupport.h"

namespace
{
QByteArray Head(const QByteArray& file)
{
    return file.left(kPictureHeadSize);
}

QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

QByteArray Utf32Le(const QString& text)
{
    QByteArray bytes;
    for (const char32_t c : text.toUcs4())
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char(c >> shift & 0xFF);
    return bytes;
}
} // namespace

// Every Targa picture of the fixtures (written by other programs: see their
// licence), and a PICT and a Photo CD picture that GraphicsMagick writes, are
// pictures of their coder by their header.
TEST(PictureCoderTest, PicturesOtherProgramsWrotePass)
{
    const QDir targas(TestDataPath(QStringLiteral("pictures/tga")));
    const QStringList names = targas.entryList({ QStringLiteral("*.tga") }, QDir::Files);
    ASSERT_GE(names.size(), 20);
    for (const QString& name : names)
        EXPECT_TRUE(IsPictureOfCoder(Head(ReadFileBytes(targas.filePath(name))), QStringLiteral("tga"),
            QStringLiteral("TGA")))
            << name.toStdString();

    const QString gm = QStandardPaths::findExecutable(QStringLiteral("gm"));
    ASSERT_FALSE(gm.isEmpty()) << "GraphicsMagick's gm writes the PICT and Photo CD pictures";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("source.png"));
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(Qt::gray);
    ASSERT_TRUE(source.save(png));
    const struct {
        const char* format;
        const char* suffix;
        const char* coder;
    } written[] = { { "PICT", "pct", "PICT" }, { "PCD", "pcd", "PCD" } };
    for (const auto& w : written) {
        const QString path = dir.filePath(QStringLiteral("picture.") + QLatin1String(w.suffix));
        ASSERT_EQ(QProcess::execute(gm, { QStringLiteral("convert"), png, QLatin1String(w.format) + QLatin1Char(':') + path }), 0);
        EXPECT_TRUE(IsPictureOfCoder(Head(ReadFileBytes(path)), QLatin1String(w.suffix), QLatin1String(w.coder)))
            << w.format;
    }
}

// Texts named as Targa, PICT or Photo CD pictures, whose first bytes the
// look took for a picture's header before (a text whose second byte, the
// Targa's map type, is one of the values the format leaves to applications,
// and whose third is a line feed, run-length true colour), and texts that
// meet each rule of the header but the one that refuses them.
TEST(PictureCoderTest, NoTextPassesWhateverItsEncoding)
{
    const QByteArray pad(4096, 'x');
    // As the Targa header's fields fall: id length, map type, picture type,
    // the map's first entry, length and entry size, origin, width, height,
    // depth, descriptor.
    const struct {
        const char* what;
        QByteArray text;
        const char* suffix;
        const char* coder;
    } texts[] = {
        { "UTF-8: a word of one letter on the first line", QString::fromUtf8("é\nabcdefghijklm 0 and on\n").toUtf8(),
            "tga", "TGA" },
        { "UTF-8: an accented capital alone on the first line", QString::fromUtf8("É\nthe lines go  1 on\n").toUtf8(),
            "tga", "TGA" },
        { "Latin-1: a letter and an umlaut on the first line", QByteArray("A\xE4\nabcdefghijklm 2 und so weiter\n"),
            "tga", "TGA" },
        { "Windows-1252: curly quotes alone on the first line", QByteArray("\x93\x94\nabcdefghijklm (quoted)\n"), "tga",
            "TGA" },
        { "UTF-16, little-endian, with a map of the format's kind",
            Utf16(QString::fromUtf8("ą\nA’abcd the rest of the text\n"), false), "tga", "TGA" },
        { "UTF-16, big-endian, with a map of the format's kind",
            Utf16(QString::fromUtf8("ā\u0A20b cdef\u2000 and on\n"), true), "tga", "TGA" },
        { "UTF-32, little-endian", Utf32Le(QString::fromUtf8("𠀀bc𝐚 and so on\n")), "tga", "TGA" },
        { "a byte order mark, UTF-16", QByteArray("\xFF\xFE\n\0a\0b\0c\0d\0e\0f\0 \0g\0", 20), "tga", "TGA" },
        { "ASCII with the letters of Photo CD's mark at its place", pad.left(2048) + "PCD and more", "pcd", "PCD" },
        { "UTF-16 text holding a PICT version where its opcode lies",
            Utf16(QString(256, QLatin1Char('a')) + QLatin1String("aa b ") + QChar(0x1100) + QChar(0x0101)
                    + QLatin1String("tail"),
                false),
            "pct", "PICT" },
        { "UTF-32, little-endian, whose 132nd character holds a PICT version where its opcode lies",
            Utf32Le(QString(131, QLatin1Char('a')) + QString::fromUtf8("đ and so on\n")), "pct", "PICT" },
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.what);
        const QByteArray file = t.text + pad;
        EXPECT_EQ(ReaderPictureCoder(Head(file), QLatin1String(t.suffix)), QLatin1String(t.coder))
            << "named so, it is this coder's to read";
        EXPECT_FALSE(IsPictureOfCoder(Head(file), QLatin1String(t.suffix), QLatin1String(t.coder)));
    }
}
