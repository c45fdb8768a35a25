// A JPEG kept at fewer pixels than it holds is decoded at the smallest of
// libjpeg's own reductions (a half, a quarter, an eighth) that covers them:
// its pixels are those that libjpeg's own scaled decoding makes, as djpeg
// writes them, not a whole decoding scaled down.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/Bitmap.h"
#include "platform/InProcessPicture.h"

namespace
{
// What djpeg makes of the file at that scale ("1/8"), or a null image.
QImage Djpeg(const QString& path, const QString& scale, const QString& out)
{
    QProcess djpeg;
    djpeg.setStandardOutputFile(out);
    djpeg.start(QStringLiteral("/usr/bin/djpeg"), { "-scale", scale, "-ppm", path });
    if (!djpeg.waitForFinished(60000) || djpeg.exitCode() != 0)
        return QImage();
    return QImage(out, "PPM").convertToFormat(QImage::Format_RGB888);
}
} // namespace

TEST(ScaledJpegTest, AJpegKeptSmallerIsDecodedByLibjpegsOwnReduction)
{
    for (const char* tool : { "/usr/bin/djpeg", "/usr/bin/convert-im6.q16" })
        if (!QFileInfo(QString::fromLatin1(tool)).isExecutable())
            GTEST_SKIP() << tool << " is missing (scripts/setup installs it)";
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    QProcess convert;
    convert.start(QStringLiteral("/usr/bin/convert-im6.q16"),
        { "-size", "1600x1200", "gradient:#204080-#e0c060", "-attenuate", "0.6", "+noise", "Gaussian", "-quality", "90",
            photo });
    ASSERT_TRUE(convert.waitForFinished(60000) && convert.exitCode() == 0);
    const struct {
        QSize kept;
        const char* scale;
    } cases[] = {
        { QSize(200, 150), "1/8" },
        { QSize(400, 300), "1/4" },
        { QSize(800, 600), "1/2" },
        { QSize(1600, 1200), "1/1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const QImage reference = Djpeg(photo, QLatin1String(c.scale), dir.filePath(QStringLiteral("reference.ppm")));
        ASSERT_EQ(reference.size(), c.kept);
        QImage image;
        QSize natural;
        ASSERT_EQ(ReadPictureInProcess(
                      photo, "jpeg", QSize(), image, [&c](QSize) { return c.kept; }, &natural),
            CBitmap::kLoadOk);
        EXPECT_EQ(natural, QSize(1600, 1200));
        EXPECT_EQ(image.convertToFormat(QImage::Format_RGB888), reference);
    }
}
