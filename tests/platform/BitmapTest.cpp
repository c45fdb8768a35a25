/*
 * Exercises CBitmap from creation and loading through rotating, reducing to two colours, resizing
 * and painting, mostly by setting a few pixels and looking for them afterwards. Depth matters to
 * how pixels are checked: 24-bit pictures are compared by colour, while two-colour ones are
 * compared by index, where 0 is ink and 1 is paper. The loading tests write their own files into a
 * temporary folder, including PNG headers built by hand that declare sizes without holding any
 * pixels.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include "platform/Bitmap.h"

namespace
{
// Drops the alpha byte, so pictures of different depth compare with the same constants; for
// indexed pictures QImage::pixel already gives the colour from the table.
QRgb Pixel(const CBitmap& b, int x, int y)
{
    return b.Image().pixel(x, y) & 0xFFFFFF;
}
constexpr QRgb kBlack = 0x000000;
constexpr QRgb kWhite = 0xFFFFFF;
}

TEST(BitmapTest, CreateCopyAndFree)
{
    CBitmap bitmap;
    EXPECT_FALSE(bitmap.IsAllocated());
    // The same object is created anew at each depth without a Free between. Pixel (12, 6) is the
    // last one, so it shows that the white fill reaches the far corner.
    for (int bits : { 1, 8, 24 }) {
        ASSERT_TRUE(bitmap.Create(13, 7, bits));
        EXPECT_EQ(bitmap.Width(), 13);
        EXPECT_EQ(bitmap.Height(), 7);
        EXPECT_EQ(bitmap.BitsPerPixel(), bits);
        EXPECT_EQ(Pixel(bitmap, 12, 6), kWhite);
    }
    // The refused size must leave the 13 by 7 picture in place, since the copy below is taken from
    // it.
    EXPECT_FALSE(bitmap.Create(0, 5, 24));
    CBitmap copy;
    copy.Copy(bitmap);
    bitmap.Image().setPixel(0, 0, 0);
    EXPECT_EQ(Pixel(copy, 0, 0), kWhite);
    bitmap.Free();
    EXPECT_FALSE(bitmap.IsAllocated());
}

TEST(BitmapTest, RotateGrowsToTheTurnedSize)
{
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(10, 4, 24));
    bitmap.Image().setPixel(0, 0, qRgb(0, 0, 0));
    // Angles are in hundredths of a degree, so 9000 is a quarter turn and 10 by 4 becomes 4 by 10.
    bitmap.Rotate(9000);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Height(), 10);
    // Clockwise on the label: the top-left pixel goes to the top-right.
    EXPECT_EQ(Pixel(bitmap, 3, 0), kBlack);
    EXPECT_EQ(Pixel(bitmap, 0, 0), kWhite);
    // Turns the already turned picture: 4 by 10 at 45 degrees spans about (4 + 10) * 0.707, or 9.9
    // pixels, each way, and leaves empty corners to fill.
    bitmap.Rotate(4500);
    EXPECT_GT(bitmap.Width(), 4);
    EXPECT_EQ(Pixel(bitmap, 0, 0), kWhite); // the uncovered corner is white
}

TEST(BitmapTest, ReduceGivesTwoColoursWithTheInkOfTheElement)
{
    // Relies on the method constants being consecutive. kThreshold is left out because it turns an
    // even grey wholly into ink or wholly into paper, never half.
    for (int method = CBitmap::kFloydSteinberg; method <= CBitmap::kClustered; ++method) {
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.Create(32, 32, 24));
        bitmap.Image().fill(QColor(128, 128, 128));
        // One method gets a grey ink, which shows that the colour passed in lands in palette entry
        // 0 and is not fixed to black.
        bitmap.Reduce(method, method == CBitmap::kOrdered ? 0xC0C0C0 : 0);
        EXPECT_EQ(bitmap.BitsPerPixel(), 1);
        int ink = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ink += bitmap.Image().pixelIndex(x, y) == 0;
        // Mid grey comes out about half ink, whatever the method.
        EXPECT_NEAR(ink, 512, 80) << method;
        EXPECT_EQ(bitmap.Image().color(0) & 0xFFFFFF, method == CBitmap::kOrdered ? 0xC0C0C0u : 0u);
        EXPECT_EQ(bitmap.Image().color(1) & 0xFFFFFF, kWhite);
        bitmap.Invert();
        int inverted = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                inverted += bitmap.Image().pixelIndex(x, y) == 0;
        // Counted by index, so Invert must flip the pixels themselves; swapping the two palette
        // colours would leave the count unchanged.
        EXPECT_EQ(inverted, 1024 - ink);
    }
}

TEST(BitmapTest, LoadSaveAndResize)
{
    QTemporaryDir dir;
    const QString png = dir.path() + QStringLiteral("/pic.bmp.png");
    QImage source(20, 10, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    // qRgb sets full alpha, so this is the one opaque pixel and must survive being laid on white.
    source.setPixel(1, 1, qRgb(0, 0, 0));
    ASSERT_TRUE(source.save(png, "PNG"));
    // The name ends in .png, so the content and not the extension has to decide that this is a bad
    // format.
    const QString garbage = dir.path() + QStringLiteral("/garbage.png");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();

    CBitmap bitmap;
    EXPECT_EQ(bitmap.Load(dir.path() + QStringLiteral("/none.png")), CBitmap::kLoadNotFound);
    EXPECT_EQ(bitmap.Load(garbage), CBitmap::kLoadBadFormat);
    ASSERT_EQ(bitmap.Load(png), CBitmap::kLoadOk);
    // Transparency lies on white after loading.
    EXPECT_EQ(Pixel(bitmap, 5, 5), kWhite);
    EXPECT_EQ(Pixel(bitmap, 1, 1), kBlack);

    bitmap.Resize(6, 3);
    EXPECT_EQ(bitmap.Width(), 6);
    EXPECT_EQ(bitmap.Height(), 3);
    const QString thumb = dir.path() + QStringLiteral("/label.cmp");
    ASSERT_TRUE(bitmap.SaveThumbnail(thumb));
    QImageReader reader(thumb);
    // The .cmp extension names no image format, so the reader is told to go by the bytes. The PNG
    // found there has the resized 6 by 3 size.
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    EXPECT_EQ(reader.read().size(), QSize(6, 3));
}

TEST(BitmapTest, PaintTransparentWhiteAndCombine)
{
    CBitmap mark;
    ASSERT_TRUE(mark.Create(4, 4, 24));
    mark.Image().setPixel(0, 0, qRgb(0, 0, 0));
    QImage canvas(8, 8, QImage::Format_RGB32);
    canvas.fill(QColor(255, 0, 0));
    {
        // The painter lives in its own block so that it has finished with the canvas before the
        // pixels are read.
        QPainter p(&canvas);
        // The 4 by 4 mark is stretched to 8 by 8, so its black pixel covers (0, 0) to (1, 1).
        // White counts as transparent, which leaves the red canvas at (6, 6).
        mark.Paint(p, CRect(0, 0, 8, 8), true);
    }
    EXPECT_EQ(canvas.pixel(0, 0) & 0xFFFFFF, kBlack);
    EXPECT_EQ(canvas.pixel(6, 6) & 0xFFFFFF, 0xFF0000u);

    CBitmap target;
    ASSERT_TRUE(target.Create(2, 2, 24));
    CBitmap source;
    ASSERT_TRUE(source.Create(4, 4, 24));
    source.Image().setPixel(2, 3, qRgb(0, 0, 0));
    // The rectangle selects the part of the source that lands on the target: source pixel (2, 3)
    // less the corner (1, 2) arrives at (1, 1).
    target.Combine(source, CRect(1, 2, 3, 4));
    EXPECT_EQ(Pixel(target, 1, 1), kBlack);
    EXPECT_EQ(Pixel(target, 0, 0), kWhite);
}

namespace
{
// PNG stores its numbers with the high byte first, so the shifts run 24, 16, 8, 0 whatever the
// byte order of the machine.
QByteArray BigEndian32(quint32 v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

// The CRC-32 that ends a PNG chunk, worked bit by bit. Subtracting the low bit from zero gives a
// mask of all ones or all zeros, so the polynomial is applied only when that bit was set.
quint32 PngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
}

TEST(BitmapTest, PicturesDeclaredTooLargeAreRefusedBeforeDecoding)
{
    QTemporaryDir dir;
    // The file object ends with the call, which closes and flushes the file before Load opens the
    // returned path.
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    };
    const auto png = [](quint32 w, quint32 h) {
        const QByteArray ihdr = QByteArray("IHDR") + BigEndian32(w) + BigEndian32(h) + QByteArray::fromHex("0802000000");
        // The 13 counts the chunk's data alone, 4 + 4 + 5 bytes, while the checksum also covers
        // the name "IHDR". It has to be right, or the reader could reject the header as damaged
        // before its size is looked at.
        return QByteArray::fromHex("89504e470d0a1a0a") + BigEndian32(13) + ihdr + BigEndian32(PngCrc(ihdr));
    };
    CBitmap bitmap;
    // 100000 by 100000 is ten thousand million pixels, more than 32 bits can count, so a product
    // taken in 32 bits could wrap to a harmless size. The next case is too large with a single
    // row.
    EXPECT_EQ(bitmap.Load(write("huge.png", png(100000, 100000))), CBitmap::kLoadTooLarge);
    EXPECT_EQ(bitmap.Load(write("wide.png", png(70000000, 1))), CBitmap::kLoadTooLarge);
    // Within the limit the header alone is simply not a picture.
    EXPECT_EQ(bitmap.Load(write("header.png", png(100, 100))), CBitmap::kLoadBadFormat);
    // A folder exists but holds no picture, so the answer is a bad format and not kLoadNotFound.
    EXPECT_EQ(bitmap.Load(dir.path()), CBitmap::kLoadBadFormat);
    EXPECT_FALSE(bitmap.IsAllocated());
    // Nothing that large is made either.
    EXPECT_FALSE(bitmap.Create(10000, 10000, 1));
}

TEST(BitmapTest, ThresholdAndDiffusionOverManyRows)
{
    // A picture far taller than any kernel reaches: a horizontal band of each
    // grey level keeps its share of ink, row after row.
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(64, 640, 8));
    // Ten bands of 64 rows hold the greys 0, 25, 50 and so on up to 225.
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 64; ++x)
            bitmap.Image().scanLine(y)[x] = uchar(y / 64 * 25);
    for (int method = CBitmap::kThreshold; method <= CBitmap::kClustered; ++method) {
        CBitmap b;
        // Reduce changes the bitmap in place, so each method starts from a fresh copy of the grey
        // bands.
        b.Copy(bitmap);
        ASSERT_TRUE(b.Reduce(method, 0));
        for (int band = 0; band < 10; ++band) {
            int ink = 0;
            // Leaves out eight rows at each edge of a band, where error carried over from the
            // neighbouring grey would blur the share. The remaining 48 rows of 64 pixels make the
            // 3072 used as divisor.
            for (int y = band * 64 + 8; y < band * 64 + 56; ++y)
                for (int x = 0; x < 64; ++x)
                    ink += b.Image().pixelIndex(x, y) == 0;
            const double share = ink / (48.0 * 64);
            const double level = band * 25 / 255.0;
            if (method == CBitmap::kThreshold)
                EXPECT_EQ(share, level < 128 / 255.0 ? 1.0 : 0.0) << band;
            else
                EXPECT_NEAR(share, 1 - level, 0.08) << method << " band " << band;
        }
    }
}

TEST(BitmapTest, QuarterTurnsOfTwoColourPicturesAreExactAndKeepTheRegion)
{
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(5, 3, 1));
    // On a one-bit image setPixel takes an index, so 0 means ink. The two opposite corners tell a
    // turn from a mirroring.
    bitmap.Image().setPixel(0, 0, 0);
    bitmap.Image().setPixel(4, 2, 0);
    bitmap.SetPalette(0xC0C0C0, 0xFFFFFF);
    bitmap.SetTransparentRegion(true);
    // A negative angle turns counter-clockwise: (x, y) goes to (y, 4 - x), so (0, 0) lands on (0,
    // 4) and (4, 2) on (2, 0).
    ASSERT_TRUE(bitmap.Rotate(-9000));
    EXPECT_EQ(bitmap.BitsPerPixel(), 1);
    ASSERT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Image().pixelIndex(0, 4), 0); // the top-left went to the bottom-left
    EXPECT_EQ(bitmap.Image().pixelIndex(2, 0), 0);
    int ink = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            ink += bitmap.Image().pixelIndex(x, y) == 0;
    // Exactly two ink pixels may remain; a turn that smoothed or resampled the picture could add
    // or lose some.
    EXPECT_EQ(ink, 2);
    EXPECT_EQ(bitmap.Image().color(0) & 0xFFFFFF, 0xC0C0C0u);
    // The region stays with the picture through its changes.
    EXPECT_TRUE(bitmap.HasTransparentRegion());
    QImage canvas(3, 5, QImage::Format_RGB32);
    canvas.fill(QColor(0, 0, 255));
    {
        QPainter p(&canvas);
        // With the region set, only ink pixels are drawn, in the palette's grey, and paper leaves
        // the blue canvas showing.
        bitmap.Paint(p, CRect(0, 0, 3, 5), true);
    }
    EXPECT_EQ(canvas.pixel(0, 4) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(canvas.pixel(1, 1) & 0xFFFFFF, 0x0000FFu);
    // Free must also clear the region flag, or the next picture held by this object would be
    // painted with it.
    bitmap.Free();
    EXPECT_FALSE(bitmap.HasTransparentRegion());
}
