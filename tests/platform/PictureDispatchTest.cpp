// Which reader reads which picture: the formats the program reads itself are
// told by their mark, whatever the file's name, and read by that format's
// reader alone; a Targa picture goes to the reader program by its name; any
// other file is refused, even one that some reader of Qt's would take.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Bitmap.h"
#include "tests/common/TestSupport.h"

namespace
{
// A picture of 6 by 4 pixels, black on its left half.
QImage HalfBlackPicture()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// Counts the opens of one file from the moment it is made.
class COpenWatch
{
public:
    explicit COpenWatch(const QString& path)
        : m_fd(inotify_init1(IN_NONBLOCK))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
    ~COpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Works() const { return m_fd >= 0; }
    int Events()
    {
        alignas(inotify_event) char buffer[4096];
        int events = 0;
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;
                 p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++events;
        return events;
    }

private:
    int m_fd;
};

class PictureDispatchTest : public ::testing::Test
{
protected:
    QString Write(const QString& name, const QByteArray& bytes) { return WriteFileBytes(m_dir.path(), name, bytes); }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(PictureDispatchTest, TheProgramsOwnFormatsAreToldByTheirMarkWhateverTheName)
{
    const QImage picture = HalfBlackPicture();
    QByteArray cursor = EncodedPicture(picture, "ico");
    cursor[2] = 2;
    // A GIF of one white pixel (Qt writes none).
    const QByteArray gif
        = QByteArray::fromHex("47494638396101000100800000ffffff0000002c00000000010001000002024401003b");
    const struct {
        const char* what;
        QString name;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        { "PNG named as a bitmap", QStringLiteral("a.bmp"), EncodedPicture(picture, "png"), { 6, 4 } },
        { "JPEG named as a PNG", QStringLiteral("b.png"), EncodedPicture(picture, "jpeg"), { 6, 4 } },
        { "bitmap named as a JPEG", QStringLiteral("c.jpg"), EncodedPicture(picture, "bmp"), { 6, 4 } },
        { "TIFF named as a Targa picture", QStringLiteral("d.tga"), EncodedPicture(picture, "tiff"), { 6, 4 } },
        { "WebP without an extension", QStringLiteral("e"), EncodedPicture(picture, "webp"), { 6, 4 } },
        { "icon", QStringLiteral("f.ico"), EncodedPicture(picture, "ico"), { 6, 4 } },
        { "cursor", QStringLiteral("g.cur"), cursor, { 6, 4 } },
        { "GIF named as a TIFF", QStringLiteral("h.tif"), gif, { 1, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap bitmap;
        ASSERT_EQ(bitmap.Load(Write(c.name, c.bytes)), CBitmap::kLoadOk);
        EXPECT_EQ(QSize(bitmap.Width(), bitmap.Height()), c.size);
    }
}

// Drawings, text pictures and the formats no chooser offers are not read,
// whatever their name; nor is a Targa picture under another format's name.
TEST_F(PictureDispatchTest, OtherFormatsAreRefusedThoughQtCouldReadThem)
{
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='6' height='4'>"
                           "<rect width='3' height='4' fill='black'/></svg>";
    const QByteArray targaBytes = ReadFileBytes(TestDataPath(QStringLiteral("pictures/tga/200x32_rgb_bl_raw.tga")));
    ASSERT_FALSE(targaBytes.isEmpty());
    const struct {
        const char* what;
        QString name;
        QByteArray bytes;
    } cases[] = {
        { "SVG named as a PNG", QStringLiteral("a.png"), svg },
        { "SVG named as a bitmap", QStringLiteral("b.bmp"), svg },
        { "SVG named as a JPEG", QStringLiteral("c.jpg"), svg },
        { "SVG as itself", QStringLiteral("d.svg"), svg },
        { "XPM named as a bitmap", QStringLiteral("e.bmp"), EncodedPicture(HalfBlackPicture(), "xpm") },
        { "PPM named as a PNG", QStringLiteral("f.png"), EncodedPicture(HalfBlackPicture(), "ppm") },
        { "XBM named as a TIFF", QStringLiteral("g.tif"), EncodedPicture(HalfBlackPicture(), "xbm") },
        { "Targa named as a PNG", QStringLiteral("h.png"), targaBytes },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap bitmap;
        EXPECT_EQ(bitmap.Load(Write(c.name, c.bytes)), CBitmap::kLoadBadFormat);
        EXPECT_FALSE(bitmap.IsAllocated());
    }
    CBitmap named;
    EXPECT_EQ(named.Load(Write(QStringLiteral("i.TGA"), targaBytes)), CBitmap::kLoadOk);
}

// A drawing that names a file of the machine is refused without that file
// being opened; Qt's own drawing reader, asked directly, opens it.
TEST_F(PictureDispatchTest, ADrawingNamingALocalFileNeverReachesIt)
{
    const QString secret = Write(QStringLiteral("secret.png"), EncodedPicture(HalfBlackPicture(), "png"));
    const QByteArray url = QFile::encodeName(secret);
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                           "width='6' height='4'><image width='6' height='4' xlink:href='"
        + url + "'/></svg>";
    const QString drawing = Write(QStringLiteral("drawing.png"), svg);
    COpenWatch watch(secret);
    ASSERT_TRUE(watch.Works());

    CBitmap bitmap;
    EXPECT_EQ(bitmap.Load(drawing), CBitmap::kLoadBadFormat);
    EXPECT_EQ(watch.Events(), 0);

    EXPECT_FALSE(QImage(drawing, "svg").isNull());
    EXPECT_GT(watch.Events(), 0) << "the watch sees the drawing reader open the file";
}

// A file reads as a picture by the checks of the read itself: its mark, and
// then a header that the format's reader takes and whose size is within the
// limit; the formats told by their name alone are read whole. A mark or a
// name over other bytes is no picture, and nothing that is no regular file is.
TEST_F(PictureDispatchTest, AFileReadsAsAPictureByItsHeaderNotItsMarkOrName)
{
    const QImage picture = HalfBlackPicture();
    QByteArray cursor = EncodedPicture(picture, "ico");
    cursor[2] = 2;
    const QByteArray gif
        = QByteArray::fromHex("47494638396101000100800000ffffff0000002c00000000010001000002024401003b");
    const QByteArray targa = ReadFileBytes(TestDataPath(QStringLiteral("pictures/tga/200x32_rgb_bl_raw.tga")));
    ASSERT_FALSE(targa.isEmpty());
    const QByteArray key = "-----BEGIN OPENSSH PRIVATE KEY-----\n"
                           "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
                           "-----END OPENSSH PRIVATE KEY-----\n";
    // A bitmap whose header declares 20000 by 20000 pixels.
    QByteArray huge = EncodedPicture(picture, "bmp");
    qToLittleEndian<qint32>(20000, huge.data() + 18);
    qToLittleEndian<qint32>(20000, huge.data() + 22);
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* what;
        QString path;
        bool picture;
    } cases[] = {
        { "PNG", Write(QStringLiteral("a.png"), EncodedPicture(picture, "png")), true },
        { "JPEG", Write(QStringLiteral("b.jpg"), EncodedPicture(picture, "jpeg")), true },
        { "bitmap", Write(QStringLiteral("c"), EncodedPicture(picture, "bmp")), true },
        { "TIFF", Write(QStringLiteral("d.tif"), EncodedPicture(picture, "tiff")), true },
        { "WebP", Write(QStringLiteral("e.webp"), EncodedPicture(picture, "webp")), true },
        { "icon", Write(QStringLiteral("f.ico"), EncodedPicture(picture, "ico")), true },
        { "cursor", Write(QStringLiteral("g.cur"), cursor), true },
        { "GIF", Write(QStringLiteral("h.gif"), gif), true },
        { "Targa by its name", Write(QStringLiteral("i.tga"), targa), true },
        { "a private key", Write(QStringLiteral("id_rsa"), key), false },
        { "a private key named as a Targa picture", Write(QStringLiteral("id_rsa.tga"), key), false },
        { "a PNG's mark before a key", Write(QStringLiteral("j.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + key),
            false },
        { "a bitmap's mark before a key", Write(QStringLiteral("k.bmp"), "BM" + key), false },
        { "a GIF's mark before a key", Write(QStringLiteral("l.gif"), "GIF89a" + key), false },
        { "a bitmap beyond the limit", Write(QStringLiteral("m.bmp"), huge), false },
        { "an empty file", Write(QStringLiteral("n.png"), QByteArray()), false },
        { "a FIFO", fifo, false },
        { "a folder", m_dir.path(), false },
        { "the environment", QStringLiteral("/proc/self/environ"), false },
        { "a missing file", m_dir.filePath(QStringLiteral("missing.png")), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CBitmap::ReadsAsPicture(c.path), c.picture);
    }
}
