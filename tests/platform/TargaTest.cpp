// Targa pictures, read by the reader program: the files of another imaging
// library's test suite (tests/data/pictures/tga, its licence beside them),
// each against the PNG that library gives for it, its alpha laid on white.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/Bitmap.h"
#include "tests/common/TestSupport.h"

namespace
{
QString TargaFixture(const QString& name)
{
    return TestDataPath(QStringLiteral("pictures/tga/") + name);
}

// A pixel of the reference laid on white, as every picture's transparency is.
QRgb OnWhitePaper(QRgb c)
{
    const int a = qAlpha(c);
    const auto blend = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
    return qRgb(blend(qRed(c)), blend(qGreen(c)), blend(qBlue(c)));
}

// Whether the loaded picture has the reference's pixels, each channel within
// one step of it (the reference's alpha is blended here, not by its writer).
::testing::AssertionResult HasReferencePixels(const QImage& loaded, const QImage& reference)
{
    if (loaded.size() != reference.size())
        return ::testing::AssertionFailure() << "size " << loaded.width() << "x" << loaded.height() << ", expected "
                                             << reference.width() << "x" << reference.height();
    const QImage ref = reference.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            const QRgb got = loaded.pixel(x, y), want = OnWhitePaper(ref.pixel(x, y));
            if (std::abs(qRed(got) - qRed(want)) > 1 || std::abs(qGreen(got) - qGreen(want)) > 1
                || std::abs(qBlue(got) - qBlue(want)) > 1)
                return ::testing::AssertionFailure()
                    << "pixel " << x << "," << y << " is " << std::hex << got << ", expected " << want;
        }
    return ::testing::AssertionSuccess();
}

class TargaTest : public ::testing::Test
{
protected:
    QString Write(const QString& name, const QByteArray& bytes) { return WriteFileBytes(m_dir.path(), name, bytes); }
    QTemporaryDir m_dir;
};
} // namespace

// Every variant: grey, grey with alpha, colour-mapped, colour, colour with
// alpha; rows from the bottom and from the top; raw and run-length; each
// as written (version 2, with its footer) and with the footer cut off
// (version 1). A run that crosses a row's end, a colour map of 16-bit colours
// and an image id before the map are read too.
TEST_F(TargaTest, EachVariantHasTheReferencePixels)
{
    // Each file with the reference it must give, and whether it is read
    // without its footer too: the last pixel of the file whose run crosses a
    // row is written over its footer's first byte, so cut it is short.
    struct File {
        QString name;
        QString reference;
        bool cut;
    };
    QList<File> files;
    for (const char* variant : { "bl_raw", "bl_rle", "tl_raw", "tl_rle" })
        files.append({ QStringLiteral("1x1_l_") + QLatin1String(variant), QStringLiteral("1x1_l"), true });
    for (const char* mode : { "l", "la", "p", "rgb", "rgba" })
        for (const char* variant : { "bl_raw", "bl_rle", "tl_raw", "tl_rle" })
            files.append({ QStringLiteral("200x32_%1_%2").arg(QLatin1String(mode), QLatin1String(variant)),
                QStringLiteral("200x32_") + QLatin1String(mode), true });
    files.append({ QStringLiteral("cross_scan_line"), QStringLiteral("cross_scan_line"), false });
    files.append({ QStringLiteral("p_16"), QStringLiteral("p_16"), true });
    constexpr int kFooterSize = 26;
    for (const File& file : files) {
        SCOPED_TRACE(file.name.toStdString());
        const QImage expected(TargaFixture(file.reference + QStringLiteral(".png")));
        ASSERT_FALSE(expected.isNull());
        const QByteArray version2 = ReadFileBytes(TargaFixture(file.name + QStringLiteral(".tga")));
        ASSERT_TRUE(version2.endsWith(QByteArray("TRUEVISION-XFILE.\0", 18)));
        // Version 1 ends with the pixels: before the extension area where the
        // footer names one, else before the footer.
        const quint32 extension = qFromLittleEndian<quint32>(version2.constData() + version2.size() - kFooterSize);
        QList<std::pair<const char*, QByteArray>> versions { { "version 2", version2 } };
        if (file.cut)
            versions.append({ "version 1", version2.left(extension ? extension : version2.size() - kFooterSize) });
        for (const auto& [version, bytes] : versions) {
            SCOPED_TRACE(version);
            CBitmap bitmap;
            ASSERT_EQ(bitmap.Load(Write(QStringLiteral("picture.tga"), bytes)), CBitmap::kLoadOk);
            EXPECT_TRUE(HasReferencePixels(bitmap.Image(), expected));
        }
    }
}

// A grey or true-colour picture may carry a colour map that it does not use:
// of type 1, or of a type from 128 up, which the format leaves to the
// programs that write it. The map is passed over, where its specification
// puts it and as long as it says, and the pixels are those of the picture
// without it. No other program's picture of this kind is at hand (those
// here come without one, and the Debian tools misread it: GraphicsMagick
// takes the map for pixels, ImageMagick looks the pixels up in it, Pillow
// refuses it), so the map is put into that library's files here.
TEST_F(TargaTest, AColourMapThatThePictureDoesNotUseIsPassedOver)
{
    // The map after the id, its entries of a pattern unlike any picture's.
    const auto withUnusedMap = [](const QByteArray& file, int mapType, int first, int length, int bits) {
        QByteArray bytes = file;
        const int idLength = uchar(bytes[0]);
        bytes[1] = char(mapType);
        bytes.replace(3, 5, LittleEndianWords({ quint32(first) | quint32(length) << 16 }).left(4) + char(bits));
        QByteArray map;
        for (int i = 0; i < length * ((bits + 7) / 8); ++i)
            map += char(i * 37);
        return bytes.insert(18 + idLength, map);
    };
    const struct {
        const char* what;
        const char* file;
        const char* reference;
        int mapType, first, length, bits;
    } cases[] = {
        { "colour, a map of type 1", "200x32_rgb_bl_raw", "200x32_rgb", 1, 0, 256, 24 },
        { "colour, run-length, a map of type 128", "200x32_rgb_tl_rle", "200x32_rgb", 128, 0, 16, 16 },
        { "colour with alpha, a map of type 255 from entry 5", "200x32_rgba_bl_raw", "200x32_rgba", 255, 5, 3, 32 },
        { "grey, a map of type 1", "200x32_l_tl_raw", "200x32_l", 1, 0, 2, 15 },
        { "an image id before the map", "tga_id_field", "", 1, 0, 4, 24 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = ReadFileBytes(TargaFixture(QLatin1String(c.file) + QStringLiteral(".tga")));
        ASSERT_FALSE(file.isEmpty());
        // The reference: the library's PNG, or the same file without a map.
        QImage expected;
        if (*c.reference) {
            expected = QImage(TargaFixture(QLatin1String(c.reference) + QStringLiteral(".png")));
        } else {
            CBitmap plain;
            ASSERT_EQ(plain.Load(Write(QStringLiteral("plain.tga"), file)), CBitmap::kLoadOk);
            expected = plain.Image();
        }
        ASSERT_FALSE(expected.isNull());
        CBitmap bitmap;
        ASSERT_EQ(bitmap.Load(Write(QStringLiteral("mapped.tga"),
                      withUnusedMap(file, c.mapType, c.first, c.length, c.bits))),
            CBitmap::kLoadOk);
        EXPECT_TRUE(HasReferencePixels(bitmap.Image(), expected));
    }
}

TEST_F(TargaTest, SixteenBitColourGreyWithAlphaAndAnImageId)
{
    CBitmap colour;
    ASSERT_EQ(colour.Load(TargaFixture(QStringLiteral("rgba16.tga"))), CBitmap::kLoadOk);
    ASSERT_EQ(colour.Image().size(), QSize(2, 1));
    // 0x541F: red 21, green 0, blue 31 of 31; 0x83EA is transparent.
    EXPECT_EQ(colour.Image().pixel(0, 0), qRgb(172, 0, 255));
    EXPECT_EQ(colour.Image().pixel(1, 0), qRgb(255, 255, 255));

    CBitmap grey;
    ASSERT_EQ(grey.Load(TargaFixture(QStringLiteral("la.tga"))), CBitmap::kLoadOk);
    ASSERT_EQ(grey.Image().size(), QSize(64, 64));
    const QImage& g = grey.Image();
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x)
            ASSERT_TRUE(qRed(g.pixel(x, y)) == qGreen(g.pixel(x, y)) && qGreen(g.pixel(x, y)) == qBlue(g.pixel(x, y)))
                << x << "," << y;

    CBitmap withId;
    ASSERT_EQ(withId.Load(TargaFixture(QStringLiteral("tga_id_field.tga"))), CBitmap::kLoadOk);
    EXPECT_EQ(withId.Image().size(), QSize(100, 100));
}

TEST_F(TargaTest, DamagedOrHugeFilesAreRefused)
{
    const QByteArray rgb = ReadFileBytes(TargaFixture(QStringLiteral("200x32_rgb_bl_raw.tga")));
    const QByteArray runs = ReadFileBytes(TargaFixture(QStringLiteral("200x32_rgb_bl_rle.tga")));
    const QByteArray mapped = ReadFileBytes(TargaFixture(QStringLiteral("200x32_p_bl_raw.tga")));
    ASSERT_FALSE(rgb.isEmpty() || runs.isEmpty() || mapped.isEmpty());
    const auto with = [](QByteArray bytes, int at, QByteArray value) { return bytes.replace(at, value.size(), value); };
    struct Case {
        const char* what;
        QByteArray bytes;
        int result;
    } cases[] = {
        { "a run-length picture cut short",
            ReadFileBytes(TargaFixture(QStringLiteral("cross_scan_line_truncated.tga"))), CBitmap::kLoadBadFormat },
        { "raw pixels cut short", rgb.left(18 + 200 * 32 * 3 - 1), CBitmap::kLoadBadFormat },
        { "runs cut short", runs.left(runs.size() / 2), CBitmap::kLoadBadFormat },
        { "a header alone", rgb.left(18), CBitmap::kLoadBadFormat },
        { "shorter than a header", rgb.left(10), CBitmap::kLoadBadFormat },
        { "no picture in it (kind 0)", with(rgb, 2, QByteArray(1, 0)), CBitmap::kLoadBadFormat },
        { "a compression the format's readers do not share (kind 32)", with(rgb, 2, QByteArray(1, 32)),
            CBitmap::kLoadBadFormat },
        { "colour-mapped without a map", with(mapped, 1, QByteArray(1, 0)), CBitmap::kLoadBadFormat },
        { "colour-mapped with a map of an application's own type", with(mapped, 1, QByteArray(1, char(128))),
            CBitmap::kLoadBadFormat },
        { "a colour map of a reserved type", with(rgb, 1, QByteArray(1, 2)), CBitmap::kLoadBadFormat },
        { "an unused colour map longer than the file", with(with(rgb, 1, QByteArray(1, 1)), 5, "\xFF\xFF\x20"),
            CBitmap::kLoadBadFormat },
        { "a map shorter than its pixels' indices", with(mapped, 5, QByteArray("\x10\x00", 2)),
            CBitmap::kLoadBadFormat },
        { "a map of 12-bit colours", with(mapped, 7, QByteArray(1, 12)), CBitmap::kLoadBadFormat },
        { "12 bits a pixel", with(rgb, 16, QByteArray(1, 12)), CBitmap::kLoadBadFormat },
        { "interleaved rows", with(rgb, 17, QByteArray(1, char(0x40))), CBitmap::kLoadBadFormat },
        { "no width", with(rgb, 12, QByteArray(2, 0)), CBitmap::kLoadBadFormat },
        { "40000 pixels wide", with(rgb, 12, QByteArray("\x40\x9C", 2)), CBitmap::kLoadTooLarge },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap bitmap;
        EXPECT_EQ(bitmap.Load(Write(QStringLiteral("damaged.tga"), c.bytes)), c.result);
        EXPECT_FALSE(bitmap.IsAllocated());
    }
}
