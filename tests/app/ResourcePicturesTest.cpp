#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

namespace
{
// The rows of a PNG file as stored: each begins with the byte that names its
// filter. Empty when the file is no 8-bit RGB or RGBA picture this reads.
QByteArray StoredRows(const QByteArray& png, int& rowBytes, int& height)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (!png.startsWith(QByteArray(kSignature, 8)))
        return {};
    QByteArray idat;
    int width = 0;
    int channels = 0;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (length > quint32(png.size() - at - 12))
            return {};
        const QByteArray data = png.mid(at + 8, length);
        if (type == "IHDR" && data.size() == 13) {
            width = int(qFromBigEndian<quint32>(data.constData()));
            height = int(qFromBigEndian<quint32>(data.constData() + 4));
            if (data[8] != 8 || data[12] != 0)
                return {};
            channels = data[9] == 2 ? 3 : data[9] == 6 ? 4 : 0;
        } else if (type == "IDAT") {
            idat += data;
        }
        at += 12 + qsizetype(length);
    }
    if (width <= 0 || height <= 0 || channels == 0)
        return {};
    rowBytes = 1 + width * channels;
    // The picture data is one zlib stream; qUncompress takes it after the
    // length it expects, written big-endian.
    QByteArray framed(4, '\0');
    qToBigEndian<quint32>(quint32(rowBytes) * quint32(height), framed.data());
    return qUncompress(framed + idat);
}
}

// The pictures in the resource file are written again by the build with their
// rows stored unfiltered: every one is, and a committed picture reads back as
// the committed file does.
TEST(ResourcePicturesTest, EveryPictureIsStoredUnfilteredAndReadsAsItsSource)
{
    int pictures = 0;
    QDirIterator it(QStringLiteral(":/quorvane"), { QStringLiteral("*.png") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        int rowBytes = 0;
        int height = 0;
        const QByteArray rows = StoredRows(file.readAll(), rowBytes, height);
        ASSERT_EQ(rows.size(), qsizetype(rowBytes) * height);
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(rows[qsizetype(y) * rowBytes], 0) << "row " << y;
        ++pictures;
    }
    // The command pictures, the program icons and the numbered pictures.
    EXPECT_GT(pictures, 80);

    const QDir committed(QStringLiteral(QUORVANE_TEST_DATA "/../../resources/pictures"));
    const QStringList sources = committed.entryList({ QStringLiteral("*.png") }, QDir::Files);
    ASSERT_FALSE(sources.isEmpty());
    for (const QString& name : sources) {
        SCOPED_TRACE(name.toStdString());
        const QImage source(committed.filePath(name), "PNG");
        const QImage packed(QStringLiteral(":/quorvane/pictures/") + name, "PNG");
        ASSERT_FALSE(source.isNull());
        EXPECT_EQ(packed.format(), source.format());
        EXPECT_EQ(packed.dotsPerMeterX(), source.dotsPerMeterX());
        EXPECT_EQ(packed.dotsPerMeterY(), source.dotsPerMeterY());
        EXPECT_TRUE(packed == source);
    }
}
