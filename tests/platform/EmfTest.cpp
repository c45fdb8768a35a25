// Enhanced metafiles through the reader program: metafiles laid out here
// record by record, hostile ones among them, and a drawing another program
// wrote with that program's rendering of it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtEndian>

#include <initializer_list>

#include "platform/Bitmap.h"
#include "platform/DbTableReader.h"
#include "platform/DbTableStream.h"
#include "tests/common/RealPictures.h"
#include "tests/common/TestSupport.h"

namespace
{
// Every metafile here is 40 x 20 pixels of a reference device of one pixel a
// millimetre.
constexpr quint32 kEmfWidth = 40, kEmfHeight = 20;
// A header of this size names a pixel format (none here) and the device's
// size in micrometres; the description follows it.
constexpr quint32 kEmfHeaderSize = 108;

QByteArray EmfRecord(quint32 type, QByteArray body)
{
    while (body.size() % 4)
        body += '\0';
    return LittleEndianWords({ type, quint32(8 + body.size()) }) + body;
}

QByteArray EmfText(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text)
        bytes += LittleEndianWords({ c.unicode() }).left(2);
    return bytes;
}

// The header, the records and the end; the description (two texts, each
// ended by a null) after the header, within its record.
QByteArray EmfFile(const QByteArray& records, const QString& description = QStringLiteral("Test\0a.emf\0\0"))
{
    QByteArray text = EmfText(description);
    while (text.size() % 4)
        text += '\0';
    const QByteArray end = EmfRecord(14, LittleEndianWords({ 0, 16, 20 }));
    const quint32 headerSize = kEmfHeaderSize + quint32(text.size());
    QByteArray header
        = LittleEndianWords({ 1, headerSize, 0, 0, kEmfWidth - 1, kEmfHeight - 1, 0, 0, kEmfWidth * 100, kEmfHeight * 100 })
        + " EMF";
    header += LittleEndianWords({ 0x10000, quint32(headerSize + records.size() + end.size()), 3, 2 });
    header += LittleEndianWords({ quint32(description.size()), description.isEmpty() ? 0 : kEmfHeaderSize, 0 });
    header += LittleEndianWords({ 1000, 1000, 1000, 1000, 0, 0, 0, 1000000, 1000000 });
    return header + text + records + end;
}

// A bitmap of the source's size (one pixel unless given) stretched over the
// left half of the picture; its header declares the compression (0: the
// pixels as they are, 4: JPEG, 5: PNG).
QByteArray LeftHalfBitmap(quint32 compression, const QByteArray& bits, quint32 bitCount = 0, QSize source = QSize(1, 1))
{
    const auto width = quint32(source.width()), height = quint32(source.height());
    const QByteArray info
        = LittleEndianWords({ 40, width, height, 1 | (bitCount << 16), compression, quint32(bits.size()), 0, 0, 0, 0 });
    const QByteArray record = LittleEndianWords({ 0, 0, kEmfWidth / 2 - 1, kEmfHeight - 1, 0, 0, 0, 0, width, height,
        80, 40, 120, quint32(bits.size()), 0, 0x00CC0020, kEmfWidth / 2, kEmfHeight });
    return EmfRecord(81, record + info + bits);
}

// A line of text, drawn by the converter as character data of its document.
QByteArray TextLine(const QString& text)
{
    QByteArray characters = EmfText(text);
    while (characters.size() % 4)
        characters += '\0';
    QByteArray advances;
    for (qsizetype i = 0; i < text.size(); ++i)
        advances += LittleEndianWords({ 1 });
    const QByteArray record = LittleEndianWords({ 0, 0, kEmfWidth - 1, kEmfHeight - 1, 1, 0, 0, 0, 10, quint32(text.size()), 76,
        0, 0, 0, kEmfWidth, kEmfHeight, quint32(76 + characters.size()) });
    return EmfRecord(84, record + characters + advances);
}

QImage BlackPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

class EmfTest : public ::testing::Test
{
protected:
    QString Write(const QString& name, const QByteArray& bytes) { return WriteFileBytes(m_dir.path(), name, bytes); }
    QTemporaryDir m_dir;
};

int GreyAt(const QImage& image, double fx, double fy)
{
    return qGray(image.pixel(int(fx * image.width()), int(fy * image.height())));
}

// The picture of a reader program's stream: its one colour picture.
class StreamPicture : public CDbTableStreamHandler
{
public:
    bool Table(const QString&, const QList<DbColumn>&, const QStringList&) override { return false; }
    bool Row(const QList<QVariant>&) override { return false; }
    bool Sheet(const QString&) override { return false; }
    bool Cell(int, int, DbCellKind, const QVariant&) override { return false; }
    bool Picture(int width, int height, const char* rgb) override
    {
        picture = QImage(reinterpret_cast<const uchar*>(rgb), width, height, width * 3, QImage::Format_RGB888).copy();
        return picture.isNull() == false;
    }
    QImage picture;
};

// The side of a PNG that fills the left half of a metafile pixel for pixel.
constexpr int kHalfSide = int(kEmfWidth / 2);
static_assert(kHalfSide == int(kEmfHeight));

// ImageMagick's PNG of 16-bit RGB samples of that side: a gradient with a
// block of a colour that 8 bits do not hold, which the options given may
// make transparent.
RealPictureRecipe MagickRgb16(const QString& name, const QStringList& options)
{
    return MagickRecipe(name,
        QStringList { "-size", PictureSize(kHalfSide, kHalfSide), "gradient:#102030405060-#f0e0d0c0b0a0", "-fill",
            "#123456789abc", "-draw", "rectangle 3,4 12,9" }
            + options + QStringList { "PNG48:{out}" });
}
const QStringList kClearBlock { "-transparent", "#123456789abc" };

// ImageMagick's reading of a picture laid on white, as 8-bit RGB; a null
// image where it read none.
QImage MagickOnWhite(const QString& path)
{
    const QString out = path + QStringLiteral(".on-white.ppm");
    QProcess magick;
    magick.setProcessChannelMode(QProcess::MergedChannels);
    magick.start(QString::fromLatin1(ProgramOf(PictureTool::kImageMagick).program),
        { path, "-background", "white", "-alpha", "remove", "-alpha", "off", "-depth", "8", "ppm:" + out });
    if (!magick.waitForFinished(300000) || magick.exitStatus() != QProcess::NormalExit || magick.exitCode() != 0)
        return QImage();
    return QImage(out, "PPM");
}
} // namespace

// The converter's own pictures, and PNG and JPEG bitmaps the file carries,
// are drawn where the records put them.
TEST_F(EmfTest, BitmapsOfTheFileAreDrawn)
{
    const struct {
        const char* what;
        QByteArray record;
    } cases[] = {
        { "pixels as they are", LeftHalfBitmap(0, QByteArray(4, '\0'), 24) },
        { "PNG", LeftHalfBitmap(5, EncodedPicture(BlackPicture(1, 1), "PNG")) },
        { "JPEG", LeftHalfBitmap(4, EncodedPicture(BlackPicture(8, 8), "JPEG")) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap bitmap;
        ASSERT_EQ(bitmap.Load(Write(QStringLiteral("a.emf"), EmfFile(c.record))), CBitmap::kLoadOk);
        ASSERT_EQ(bitmap.Image().size(), QSize(kEmfWidth, kEmfHeight));
        EXPECT_LT(GreyAt(bitmap.Image(), 0.25, 0.5), 64);
        EXPECT_GT(GreyAt(bitmap.Image(), 0.75, 0.5), 192);
    }
}

// The records may draw beyond the frame, and the header's bounds then reach
// beyond it too: the frame is what the picture shows, at its own size, and
// the converter's document (which spans the bounds) is not squeezed into it.
TEST_F(EmfTest, TheFrameIsDrawnHoweverFarTheBoundsReach)
{
    // A solid black brush, selected with no pen, and a rectangle from 20
    // pixels beyond the frame's top left corner to the middle of the frame.
    QByteArray records = EmfRecord(39, LittleEndianWords({ 1, 0, 0, 0 })) + EmfRecord(37, LittleEndianWords({ 1 }));
    records
        += EmfRecord(37, LittleEndianWords({ 0x80000008 })) + EmfRecord(43, LittleEndianWords({ quint32(-20), quint32(-20), 20, 20 }));
    QByteArray bytes = EmfFile(records);
    bytes.replace(8, 8, LittleEndianWords({ quint32(-20), quint32(-20) }));
    CBitmap bitmap;
    ASSERT_EQ(bitmap.Load(Write(QStringLiteral("a.emf"), bytes)), CBitmap::kLoadOk);
    ASSERT_EQ(bitmap.Image().size(), QSize(kEmfWidth, kEmfHeight));
    EXPECT_LT(GreyAt(bitmap.Image(), 0.05, 0.1), 64);
    EXPECT_LT(GreyAt(bitmap.Image(), 0.45, 0.9), 64);
    EXPECT_GT(GreyAt(bitmap.Image(), 0.55, 0.5), 192);
}

// The converter's document says what the renderer loads. A bitmap declared
// PNG or JPEG goes into it as it is, and text that closes the document's
// character data becomes markup of it: either can make the renderer draw an
// SVG document of the file's that names a file here. Nothing of that file
// (black) reaches the picture, and every reference but to an inline PNG or
// JPEG or to an element of the document refuses the metafile, as does every
// processing instruction (the renderer reads the style sheet one names).
TEST_F(EmfTest, NoReferenceReachesAFile)
{
    const QString secret
        = Write(QStringLiteral("secret.png"), EncodedPicture(BlackPicture(kEmfWidth, kEmfHeight), "PNG"));
    const QByteArray nested = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                              "width='40' height='20'><image width='40' height='20' xlink:href='"
        + secret.toUtf8() + "'/></svg>";
    const auto markup = [](const QString& elements) {
        return TextLine(QStringLiteral("]]></text>") + elements + QStringLiteral("<text><![CDATA["));
    };
    const auto picture = [&](const QString& reference) {
        return markup(QStringLiteral("<image width='40' height='20' %1/>").arg(reference));
    };
    const QString base64 = QString::fromLatin1(nested.toBase64());
    const struct {
        const char* what;
        QByteArray record;
        bool refused; // else whatever the image library makes of it, but never the file
    } cases[] = {
        { "a PNG bitmap that holds an SVG document", LeftHalfBitmap(5, nested), true },
        { "a JPEG bitmap whose mark leads an SVG document", LeftHalfBitmap(4, "\xFF\xD8\xFF" + nested), false },
        { "text: a picture of the file", picture(QStringLiteral("xlink:href='%1'").arg(secret)), true },
        { "text: the file's name made of character references",
            picture(QStringLiteral("xlink:href='&#x2F;%1'").arg(secret.mid(1))), true },
        { "text: an inline SVG document",
            picture(QStringLiteral("xlink:href='data:image/svg+xml;base64,%1'").arg(base64)), true },
        { "text: an inline picture declared PNG that is an SVG document",
            picture(QStringLiteral("xlink:href='data:image/png;base64,%1'").arg(base64)), true },
        { "text: a second data part that the renderer would take",
            picture(QStringLiteral("xlink:href='data:image/png;base64,iVBORw0KGgo=,base64,%1'").arg(base64)), true },
        { "text: a reference without a namespace", picture(QStringLiteral("href='%1'").arg(secret)), true },
        { "text: a fill from another document",
            markup(QStringLiteral("<rect width='40' height='20' style='fill:url(%1#p)'/>").arg(secret)), true },
        { "text: an element of another document", markup(QStringLiteral("<use xlink:href='%1#p'/>").arg(secret)),
            true },
        { "text: a style sheet a processing instruction names",
            markup(QStringLiteral("<?xml-stylesheet type=\"text/css\" href=\"/etc/hostname\"?>")), true },
        { "text: a style sheet a processing instruction names, here",
            markup(QStringLiteral("<?xml-stylesheet type=\"text/css\" href=\"%1\"?>").arg(secret)), true },
        { "text: a processing instruction of another target", markup(QStringLiteral("<?page first?>")), true },
        { "text: a style sheet imported in capitals, which the renderer does not follow",
            markup(QStringLiteral("<style>@IMPORT \"%1\";</style>").arg(secret)), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap bitmap;
        const int result = bitmap.Load(Write(QStringLiteral("a.emf"), EmfFile(c.record)));
        if (c.refused) {
            EXPECT_EQ(result, CBitmap::kLoadBadFormat);
        }
        if (result == CBitmap::kLoadOk) {
            EXPECT_GT(GreyAt(bitmap.Image(), 0.25, 0.5), 192);
        }
    }
}

// The converter follows the header's description wherever it points and
// reads its first text up to a null character, past the end of the file if
// none comes before. A header that points outside itself is refused before
// the converter is even loaded (the dynamic loader's record of what it
// loads shows it), so that it never sees the file.
TEST_F(EmfTest, AHeaderThatPointsOutsideItselfNeverReachesTheConverter)
{
    const QByteArray good = EmfFile(LeftHalfBitmap(0, QByteArray(4, '\0'), 24));
    const auto with = [&good](std::initializer_list<std::pair<int, quint32>> fields, const QByteArray& tail = {}) {
        QByteArray bytes = good + tail;
        for (const auto& [at, value] : fields)
            bytes.replace(at, 4, LittleEndianWords({ value }));
        return bytes;
    };
    const quint32 size = quint32(good.size());
    const struct {
        const char* what;
        QByteArray bytes;
        bool converted;
    } cases[] = {
        { "a sound header", good, true },
        { "a description that runs to the end of the file without a null",
            with({ { 60, 2 }, { 64, size } }, "AAAAAAAA"), false },
        { "a description beyond the header", with({ { 60, 200 } }), false },
        { "a description whose first text has no end in it", with({ { 60, 2 } }), false },
        { "a description beyond the file", with({ { 64, 0x7FFFFFF0 } }), false },
        { "a pixel format beyond the header", with({ { 88, 40 }, { 92, kEmfHeaderSize } }), false },
    };
    const QString temporary = m_dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess reader;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        reader.setProcessEnvironment(environment);
        reader.setStandardOutputFile(QProcess::nullDevice());
        reader.start(TableReaderPath(), { QStringLiteral("picture:EMF"), Write(QStringLiteral("a.emf"), c.bytes) });
        // Above the reader's own clock.
        ASSERT_TRUE(reader.waitForFinished(120000));
        EXPECT_EQ(reader.exitCode(), c.converted ? 0 : 1);
        EXPECT_EQ(reader.readAllStandardError().contains("libemf2svg"), c.converted);
    }
}

// Another program's drawing, a circle that fills its frame: read at the size
// of its frame in pixels of its reference device, and drawn where that
// program's rendering (at a resolution of its own) has it.
TEST_F(EmfTest, AnotherProgramsDrawingMatchesItsRendering)
{
    CBitmap bitmap;
    ASSERT_EQ(bitmap.Load(TestDataPath(QStringLiteral("pictures/emf/drawing.emf"))), CBitmap::kLoadOk);
    EXPECT_EQ(bitmap.Image().size(), QSize(1370, 1370));
    const QImage reference(TestDataPath(QStringLiteral("pictures/emf/drawing_emf_ref.png")));
    ASSERT_FALSE(reference.isNull());
    // Red inside the circle, white outside; the green part tells them apart.
    constexpr int kCells = 16;
    const QImage ours = bitmap.Image().scaled(kCells, kCells, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage theirs = reference.scaled(kCells, kCells, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int inside = 0;
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x) {
            SCOPED_TRACE(testing::Message() << "cell " << x << ", " << y);
            EXPECT_NEAR(qGreen(ours.pixel(x, y)), qGreen(theirs.pixel(x, y)), 40);
            inside += qGreen(theirs.pixel(x, y)) < 64;
        }
    EXPECT_GT(inside, kCells * kCells / 2);
}

// A PNG of 16-bit RGB, as ImageMagick writes it, carried by the metafile
// pixel for pixel over its left half. The converter hands it to the SVG
// renderer as it is, and Qt's reader, which the renderer decodes it with,
// writes the rows of such a PNG with a transparent colour without their
// alpha: shifted pixels, and a quarter of each row as the heap held it. The
// reader program runs here with its fresh heap memory filled with several
// patterns, as a long session's reused heap is; whatever the pattern, the
// picture is the PNG as ImageMagick reads it laid on white, and the rest of
// the metafile white.
TEST_F(EmfTest, APngOf16BitColourReadsAsWrittenWhateverTheHeapHeld)
{
    const struct {
        const char* what;
        RealPictureRecipe recipe;
        bool transparency;
    } rows[] = {
        { "with a transparent colour", MagickRgb16(QStringLiteral("emf-rgb16-clear.png"), kClearBlock), true },
        { "with a transparent colour, interlaced",
            MagickRgb16(
                QStringLiteral("emf-rgb16-clear-interlaced.png"), kClearBlock + QStringList { "-interlace", "PNG" }),
            true },
        { "opaque", MagickRgb16(QStringLiteral("emf-rgb16.png"), {}), false },
    };
    const QString temporary = m_dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (const QString missing = MissingPictureTool(row.recipe); !missing.isEmpty())
            GTEST_SKIP() << "needs Debian's " << missing.toStdString();
        QString why;
        const QString png = MakeRealPicture(row.recipe, why);
        ASSERT_FALSE(png.isEmpty()) << why.toStdString();
        const QByteArray pngBytes = ReadFileBytes(png);
        ASSERT_EQ(pngBytes.mid(24, 2), QByteArray::fromHex("1002")) << "16-bit RGB";
        ASSERT_EQ(pngBytes.contains("tRNS"), row.transparency);
        const QImage reference = MagickOnWhite(png);
        ASSERT_EQ(reference.size(), QSize(kHalfSide, kHalfSide));
        // The block is white where that colour is transparent.
        ASSERT_EQ(reference.pixel(5, 6) == qRgb(255, 255, 255), row.transparency);

        const QString emf
            = Write(QStringLiteral("rgb16.emf"), EmfFile(LeftHalfBitmap(5, pngBytes, 0, QSize(kHalfSide, kHalfSide))));
        const auto readsAsWritten = [&reference](const QImage& read) -> ::testing::AssertionResult {
            if (read.size() != QSize(kEmfWidth, kEmfHeight))
                return ::testing::AssertionFailure() << "a picture of " << read.width() << " x " << read.height();
            // ImageMagick and Qt round 16-bit samples to 8 bits each its own
            // way.
            if (auto left = PrintsAsReference(read.copy(0, 0, kHalfSide, kEmfHeight), reference, 1); !left)
                return left << " (the PNG)";
            QImage white(kEmfWidth - kHalfSide, kEmfHeight, QImage::Format_RGB888);
            white.fill(Qt::white);
            if (auto rest = PrintsAsReference(read.copy(kHalfSide, 0, kEmfWidth - kHalfSide, kEmfHeight), white); !rest)
                return rest << " (the rest)";
            return ::testing::AssertionSuccess();
        };

        for (const char* perturb : { "0", "65", "190", "254" }) {
            SCOPED_TRACE(perturb);
            QProcess reader;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("MALLOC_PERTURB_"), QLatin1String(perturb));
            environment.insert(QStringLiteral("TMPDIR"), temporary);
            reader.setProcessEnvironment(environment);
            reader.start(TableReaderPath(), { QStringLiteral("picture:EMF"), emf });
            // Above the reader's own clock.
            ASSERT_TRUE(reader.waitForFinished(120000));
            ASSERT_EQ(reader.exitStatus(), QProcess::NormalExit);
            ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().constData();
            StreamPicture read;
            QString text;
            ASSERT_EQ(ReadDbTableStream(reader.readAllStandardOutput(), read, text), DbStreamResult::kComplete)
                << text.toStdString();
            EXPECT_TRUE(readsAsWritten(read.picture));
        }

        // And as a label's picture reads the metafile.
        CBitmap bitmap;
        ASSERT_EQ(bitmap.Load(emf), CBitmap::kLoadOk);
        EXPECT_TRUE(readsAsWritten(bitmap.Image()));
    }
}

// A PNG of 16-bit RGB that the program's own reading of it refuses, or a
// reference to one that does not stand in the converter's document as the
// converter writes it (text of the metafile made markup can write it
// otherwise), refuses the metafile: the renderer never decodes such a PNG
// itself. The same reference written plainly draws the PNG.
TEST_F(EmfTest, APngOf16BitColourNotReadAsWrittenRefusesTheMetafile)
{
    const RealPictureRecipe recipe = MagickRgb16(QStringLiteral("emf-rgb16-clear.png"), kClearBlock);
    if (const QString missing = MissingPictureTool(recipe); !missing.isEmpty())
        GTEST_SKIP() << "needs Debian's " << missing.toStdString();
    QString why;
    const QString png = MakeRealPicture(recipe, why);
    ASSERT_FALSE(png.isEmpty()) << why.toStdString();
    const QByteArray pngBytes = ReadFileBytes(png);
    ASSERT_EQ(pngBytes.mid(12, 4), "IHDR");
    QByteArray brokenHeader = pngBytes;
    // The header's check sum, which libpng checks.
    brokenHeader[32] = char(brokenHeader[32] ^ 0x5A);
    const QString base64 = QString::fromLatin1(pngBytes.toBase64());
    const auto picture = [](const QString& reference) {
        return TextLine(
            QStringLiteral("]]></text><image width='20' height='20' xlink:href='%1'/><text><![CDATA[").arg(reference));
    };
    const struct {
        const char* what;
        QByteArray record;
        bool refused;
    } cases[] = {
        { "its header's check sum broken", LeftHalfBitmap(5, brokenHeader, 0, QSize(kHalfSide, kHalfSide)), true },
        { "a reference that begins with a character reference",
            picture(QStringLiteral("&#x64;ata:image/png;base64,") + base64), true },
        { "the same reference written plainly", picture(QStringLiteral("data:image/png;base64,") + base64), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap bitmap;
        const int result = bitmap.Load(Write(QStringLiteral("a.emf"), EmfFile(c.record)));
        if (c.refused) {
            EXPECT_EQ(result, CBitmap::kLoadBadFormat);
            continue;
        }
        ASSERT_EQ(result, CBitmap::kLoadOk);
        EXPECT_TRUE(PrintsAsReference(bitmap.Image().copy(0, 0, kHalfSide, kHalfSide), MagickOnWhite(png), 1));
    }
}
