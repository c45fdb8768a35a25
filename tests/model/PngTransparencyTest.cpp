// PNG pictures of every colour type and depth that may carry transparency of
// one colour or of palette entries (grey 1, 2, 4, 8 and 16 bits, RGB 8 and
// 16, palette 1, 2, 4 and 8), with and without it, a few interlaced, as
// ImageMagick and Pillow write them; and pictures whose transparent colour
// libpng passes over (a broken check sum, a wrong length, after the image
// data, a second one). Each is read as the program reads a picture and
// compared with ImageMagick's reading of it laid on white: whole, within a
// work, kept smaller, and on each way a PNG reaches the program (a label's
// picture, the stock's background, a label's thumbnail and the label
// browser's reading of it, the zip export's check). Pillow's reading is no
// reference here: it takes no transparent colour of 2- and 4-bit grey or of
// 16-bit RGB, and clips 16-bit grey.
//
// The rows are read in children whose fresh heap memory comes filled with
// several patterns (MALLOC_PERTURB_), as a long session's reused heap is, so
// that a pixel a decoder never wrote shows: Qt's reader leaves a quarter of
// each row of 16-bit RGB with a transparent colour unwritten.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <string>
#include <vector>

#include "model/Background.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "model/SignData.h"
#include "platform/Bitmap.h"
#include "platform/PictureWork.h"
#include "platform/ThumbListLoader.h"
#include "platform/ThumbnailReader.h"
#include "tests/common/PictureLabel.h"
#include "tests/common/PngChunk.h"
#include "tests/common/ReadGate.h"
#include "tests/common/RealPictures.h"
#include "tests/common/TestSupport.h"
#include "tests/model/PictureFixture.h"

namespace
{
struct PngShape {
    int depth;
    int colourType;
    bool interlaced = false;
};

struct PngTransparencyRow {
    std::string id;
    RealPictureRecipe recipe;
    PngShape shape;
    // Whether the file carries a transparency chunk.
    bool transparency;
};

constexpr int kWidth = 61, kHeight = 43;

QString Size()
{
    return PictureSize(kWidth, kHeight);
}

// ImageMagick's grey picture of that depth: every level the depth has, in
// diagonal stripes; of 16 bits, sevenths, which 8 bits do not hold.
QStringList MagickGrey(int depth)
{
    const QString levels = depth == 16 ? QStringLiteral("((i*3+j*5)%7)/7")
                                       : QStringLiteral("((i*3+j*5)%") + QString::number(1 << depth)
            + QStringLiteral(")/") + QString::number((1 << depth) - 1);
    return { "-size", Size(), "xc:", "-fx", levels, "-colorspace", "Gray", "-define", "png:color-type=0", "-define",
        QStringLiteral("png:bit-depth=%1").arg(depth) };
}

// The colour of a block of ImageMagick's colour picture, which the rows with
// transparency make transparent; of 16 bits, one that 8 bits do not hold.
const char* const kClearColour = "#c02040";
const char* const kClearDeepColour = "#123456789abc";

// ImageMagick's colour picture: a gradient with a block of that colour.
QStringList MagickColour(bool deep)
{
    return { "-size", Size(), deep ? "gradient:#102030405060-#f0e0d0c0b0a0" : "gradient:#203040-#f0e0d0", "-fill",
        deep ? kClearDeepColour : kClearColour, "-draw", "rectangle 10,8 30,20" };
}

// Pillow's palette picture of that depth: every entry in diagonal stripes,
// with entry 1 transparent and entry 2 half transparent where asked.
QStringList PillowPalette(int depth, bool transparency)
{
    return { QStringLiteral("w, h, n = %1, %2, %3").arg(kWidth).arg(kHeight).arg(1 << depth),
        "colours = [((i * 67 + 32) % 256, (i * 151 + 64) % 256, (i * 29 + 16) % 256) for i in range(n)]",
        "im = Image.new('P', (w, h))", "im.putpalette([v for colour in colours for v in colour])",
        "im.putdata([(x * 3 + y * 5) % n for y in range(h) for x in range(w)])",
        "alpha = bytes(0 if i == 1 else 128 if i == 2 and n > 2 else 255 for i in range(n))",
        QStringLiteral("im.save('{out}', bits=%1%2)").arg(depth).arg(transparency ? ", transparency=alpha" : "") };
}

// The file with its chunks as the change makes them: a chunk's type and
// data in, its bytes out.
QByteArray Rechunked(
    const QByteArray& png, const std::function<QByteArray(const QByteArray&, const QByteArray&)>& change)
{
    QByteArray out = png.left(8);
    for (const auto& [type, data] : PngChunks(png))
        out += change(type, data);
    return out;
}

QByteArray BrokenCheckSum(QByteArray chunk)
{
    chunk[chunk.size() - 1] = char(chunk[chunk.size() - 1] ^ 0x5A);
    return chunk;
}

// A grey transparent colour, the sample given, after the header: ImageMagick
// writes that of 2- and 4-bit grey scaled to 8 bits, which libpng refuses.
std::function<QByteArray(const QByteArray&)> WithGreyClear(int sample)
{
    return [sample](const QByteArray& png) {
        return Rechunked(png, [sample](const QByteArray& type, const QByteArray& data) {
            QByteArray chunk = PngChunk(type.constData(), data);
            if (type == "IHDR")
                chunk += PngChunk("tRNS", Be16(sample));
            return chunk;
        });
    };
}

// The transparent colour of a 16-bit RGB picture changed as given.
std::function<QByteArray(const QByteArray&)> WithClearChunk(
    const std::function<QByteArray(const QByteArray& data)>& change)
{
    return [change](const QByteArray& png) {
        return Rechunked(png, [&change](const QByteArray& type, const QByteArray& data) {
            return type == "tRNS" ? change(data) : PngChunk(type.constData(), data);
        });
    };
}

// An icon whose one entry is the PNG.
QByteArray IconOf(const QByteArray& png)
{
    const QByteArray entry
        = QByteArray::fromHex("3d2b0000") + Le16(1) + Le16(32) + Le32(quint32(png.size())) + Le32(22);
    return Le16(0) + Le16(1) + Le16(1) + entry + png;
}

const QByteArray kOtherDeepColour = QByteArray::fromHex("f0f0e0e0d0d0");

std::vector<PngTransparencyRow> Rows()
{
    const auto magick = [](const char* name, const QStringList& arguments) { return MagickRecipe(name, arguments); };
    const QStringList interlaced { "-interlace", "PNG" };
    const QStringList clear { "-transparent", kClearColour };
    const QStringList clearDeep { "-transparent", kClearDeepColour };
    const QStringList rgb16Clear = MagickColour(true) + clearDeep + QStringList { "PNG48:{out}" };
    const auto rgb16Changed = [&](const char* name, const std::function<QByteArray(const QByteArray&)>& change) {
        return RealPictureRecipe { name, { { PictureTool::kImageMagick, rgb16Clear } }, WithClearChunk(change) };
    };
    std::vector<PngTransparencyRow> rows {
        { "Grey1", magick("grey1.png", MagickGrey(1) + QStringList { "{out}" }), { 1, 0 }, false },
        { "Grey1Transparent",
            magick("grey1-clear.png", MagickGrey(1) + QStringList { "-transparent", "black", "{out}" }), { 1, 0 },
            true },
        { "Grey2", magick("grey2.png", MagickGrey(2) + QStringList { "{out}" }), { 2, 0 }, false },
        { "Grey2Transparent",
            { "grey2-clear.png", { { PictureTool::kImageMagick, MagickGrey(2) + QStringList { "{out}" } } },
                WithGreyClear(1) },
            { 2, 0 }, true },
        { "Grey4", magick("grey4.png", MagickGrey(4) + QStringList { "{out}" }), { 4, 0 }, false },
        { "Grey4Transparent",
            { "grey4-clear.png", { { PictureTool::kImageMagick, MagickGrey(4) + QStringList { "{out}" } } },
                WithGreyClear(5) },
            { 4, 0 }, true },
        { "Grey8", magick("grey8.png", MagickGrey(8) + QStringList { "{out}" }), { 8, 0 }, false },
        { "Grey8Transparent",
            magick("grey8-clear.png", MagickGrey(8) + QStringList { "-transparent", "#555555", "{out}" }), { 8, 0 },
            true },
        { "Grey8TransparentInterlaced",
            magick("grey8-clear-interlaced.png",
                MagickGrey(8) + interlaced + QStringList { "-transparent", "#555555", "{out}" }),
            { 8, 0, true }, true },
        { "Grey16", magick("grey16.png", MagickGrey(16) + QStringList { "{out}" }), { 16, 0 }, false },
        { "Grey16Transparent",
            magick("grey16-clear.png", MagickGrey(16) + QStringList { "-transparent", "#249224922492", "{out}" }),
            { 16, 0 }, true },
        { "Rgb8", magick("rgb8.png", MagickColour(false) + QStringList { "PNG24:{out}" }), { 8, 2 }, false },
        { "Rgb8Transparent", magick("rgb8-clear.png", MagickColour(false) + clear + QStringList { "PNG24:{out}" }),
            { 8, 2 }, true },
        { "Rgb8TransparentInterlaced",
            magick(
                "rgb8-clear-interlaced.png", MagickColour(false) + clear + interlaced + QStringList { "PNG24:{out}" }),
            { 8, 2, true }, true },
        { "Rgb16", magick("rgb16.png", MagickColour(true) + QStringList { "PNG48:{out}" }), { 16, 2 }, false },
        // As ImageMagick writes with PNG48: and with png:color-type=2 alike.
        { "Rgb16Transparent", magick("rgb16-clear.png", rgb16Clear), { 16, 2 }, true },
        { "Rgb16TransparentByColourType",
            magick("rgb16-clear-type.png",
                MagickColour(true) + clearDeep
                    + QStringList { "-define", "png:color-type=2", "-define", "png:bit-depth=16", "{out}" }),
            { 16, 2 }, true },
        { "Rgb16TransparentInterlaced",
            magick("rgb16-clear-interlaced.png",
                MagickColour(true) + clearDeep + interlaced + QStringList { "PNG48:{out}" }),
            { 16, 2, true }, true },
        // An icon whose one entry is such a PNG: read as a PNG.
        { "IconOfRgb16Transparent", { "rgb16-clear.ico", { { PictureTool::kImageMagick, rgb16Clear } }, IconOf },
            { 16, 2 }, true },
        { "Palette8TransparentInterlaced",
            magick("palette8-clear-interlaced.png",
                MagickColour(false) + clear + interlaced + QStringList { "PNG8:{out}" }),
            { 8, 3, true }, true },

        // Transparent colours libpng passes over, and so must the program.
        { "Rgb16TransparentColourOfBrokenCheckSum",
            rgb16Changed("rgb16-clear-check-sum.png",
                [](const QByteArray& data) { return BrokenCheckSum(PngChunk("tRNS", data)); }),
            { 16, 2 }, true },
        { "Rgb16TransparentColourOfFourBytes",
            rgb16Changed(
                "rgb16-clear-short.png", [](const QByteArray& data) { return PngChunk("tRNS", data.left(4)); }),
            { 16, 2 }, true },
        { "Rgb16TransparentColourAfterTheImageData",
            { "rgb16-clear-late.png", { { PictureTool::kImageMagick, rgb16Clear } },
                [](const QByteArray& png) {
                    QByteArray clearChunk;
                    for (const auto& [type, data] : PngChunks(png))
                        if (type == "tRNS")
                            clearChunk = PngChunk("tRNS", data);
                    return Rechunked(png, [&clearChunk](const QByteArray& type, const QByteArray& data) {
                        if (type == "tRNS")
                            return QByteArray();
                        const QByteArray chunk = PngChunk(type.constData(), data);
                        return type == "IEND" ? clearChunk + chunk : chunk;
                    });
                } },
            { 16, 2 }, true },
        { "Rgb16TwoTransparentColoursTheFirstTaken",
            rgb16Changed("rgb16-clear-two.png",
                [](const QByteArray& data) { return PngChunk("tRNS", data) + PngChunk("tRNS", kOtherDeepColour); }),
            { 16, 2 }, true },
        { "Rgb16TransparentColourAfterABrokenOne",
            rgb16Changed("rgb16-clear-second.png",
                [](const QByteArray& data) {
                    return BrokenCheckSum(PngChunk("tRNS", kOtherDeepColour)) + PngChunk("tRNS", data.left(4))
                        + PngChunk("tRNS", data);
                }),
            { 16, 2 }, true },
    };
    for (const int depth : { 1, 2, 4, 8 })
        for (const bool transparency : { false, true }) {
            rows.push_back(
                { QStringLiteral("Palette%1%2").arg(depth).arg(transparency ? "Transparent" : "").toStdString(),
                    PillowRecipe(QStringLiteral("palette%1%2.png").arg(depth).arg(transparency ? "-clear" : ""),
                        PillowPalette(depth, transparency)),
                    { depth, 3 }, transparency });
        }
    return rows;
}

// The shape a PNG's header gives, and whether it has a transparency chunk;
// of an icon, its PNG entry's.
bool HasShape(const QByteArray& file, const PngShape& shape, bool transparency)
{
    const auto chunks = PngChunks(file.startsWith(QByteArrayView("\0\0\1\0", 4)) ? file.mid(22) : file);
    if (chunks.empty() || chunks[0].first != "IHDR" || chunks[0].second.size() != 13)
        return false;
    const QByteArray& header = chunks[0].second;
    const bool hasClear = std::any_of(chunks.begin(), chunks.end(), [](const auto& c) { return c.first == "tRNS"; });
    return uchar(header[8]) == shape.depth && uchar(header[9]) == shape.colourType
        && (header[12] == 1) == shape.interlaced && hasClear == transparency;
}

// ImageMagick's reading of the picture laid on white, as 8-bit RGB.
QString ReferencePath(const QString& picture)
{
    return picture + QStringLiteral(".reference.ppm");
}

bool WriteReference(const QString& picture, QString& why)
{
    QProcess magick;
    magick.setProcessChannelMode(QProcess::MergedChannels);
    magick.start(QString::fromLatin1(ProgramOf(PictureTool::kImageMagick).program),
        { picture, "-background", "white", "-alpha", "remove", "-alpha", "off", "-depth", "8",
            QStringLiteral("ppm:") + ReferencePath(picture) });
    if (!magick.waitForFinished(300000) || magick.exitStatus() != QProcess::NormalExit || magick.exitCode() != 0) {
        why = QString::fromLocal8Bit(magick.readAll());
        return false;
    }
    return true;
}

// The rows the parent made, and where, for the children.
constexpr const char* kRowsMade = "QUORVANE_TEST_PNG_TRANSPARENCY_ROWS";
constexpr const char* kRowsFolder = "QUORVANE_TEST_PNG_TRANSPARENCY_FOLDER";
} // namespace

// Each row is made and read by ImageMagick here, then read by the program in
// a child for each of the heap's patterns (none, and the fills of three):
// a crash, a row that reads otherwise than ImageMagick's, or one not read
// fails the child.
TEST(PngTransparency, EachReadsAsImageMagickReadsItWhateverTheHeapHeld)
{
    QStringList made, skipped;
    for (const PngTransparencyRow& row : Rows()) {
        SCOPED_TRACE(row.id);
        if (const QString missing = MissingPictureTool(row.recipe); !missing.isEmpty()) {
            skipped << QStringLiteral("%1 (needs Debian's %2)").arg(QString::fromStdString(row.id), missing);
            continue;
        }
        QString why;
        const QString path = MakeRealPicture(row.recipe, why);
        ASSERT_FALSE(path.isEmpty()) << why.toStdString();
        ASSERT_TRUE(HasShape(ReadFileBytes(path), row.shape, row.transparency))
            << "the program did not write the shape the row reads";
        ASSERT_TRUE(WriteReference(path, why)) << why.toStdString();
        made << QString::fromStdString(row.id);
    }
    if (made.isEmpty())
        GTEST_SKIP() << "needs Debian's imagemagick-6.q16 and python3-pil";

    for (const char* perturb : { "0", "65", "190", "254" }) {
        SCOPED_TRACE(perturb);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MALLOC_PERTURB_"), QLatin1String(perturb));
        env.insert(QLatin1String(kRowsMade), made.join(QLatin1Char(',')));
        env.insert(QLatin1String(kRowsFolder), RealPicturesFolder());
        QByteArray output;
        EXPECT_TRUE(
            RunTestsInChild(env, QStringLiteral("PngTransparencyChild.DISABLED_EachReadsAsImageMagickReadsIt"), output))
            << output.constData();
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "rows not made: " << skipped.join(QLatin1String(", ")).toStdString();
}

// The child: each row made by the parent, read by every way a PNG reaches
// the program.
class PngTransparencyChild : public PictureFixture
{
};

TEST_F(PngTransparencyChild, DISABLED_EachReadsAsImageMagickReadsIt)
{
    if (!qEnvironmentVariableIsSet(kRowsMade))
        GTEST_SKIP() << "started by PngTransparency.EachReadsAsImageMagickReadsItWhateverTheHeapHeld";
    const QStringList made = qEnvironmentVariable(kRowsMade).split(QLatin1Char(','));
    const QString folder = qEnvironmentVariable(kRowsFolder);
    const CBitmap::KeepSize third = [](QSize natural) { return natural / 3; };
    MessageRecorder messages;
    int read = 0;
    for (const PngTransparencyRow& row : Rows()) {
        if (!made.contains(QString::fromStdString(row.id)))
            continue;
        SCOPED_TRACE(row.id);
        ++read;
        const QString path = folder + QLatin1Char('/') + row.recipe.name;
        const QImage reference(ReferencePath(path), "PPM");
        ASSERT_EQ(reference.size(), QSize(kWidth, kHeight));
        // ImageMagick and Qt round 16-bit samples to 8 bits each its own way.
        const int tolerance = row.shape.depth == 16 ? 1 : 0;

        // Read whole, as the choosers and the zip export's check read it.
        CBitmap whole;
        ASSERT_EQ(whole.Load(path), CBitmap::kLoadOk);
        EXPECT_TRUE(PrintsAsReference(whole.Image(), reference, tolerance)) << "read whole";
        EXPECT_TRUE(CBitmap::ReadsAsPicture(path));

        // Within a work, whole and kept at a third of its sides, as Qt
        // scales the reference (averaging, as it scales 32-bit colour): a
        // picture of 16-bit samples laid on white before it is scaled, one of
        // a palette or of fewer bits of grey turned into colour first.
        {
            const CPictureWork work;
            CBitmap kept;
            ASSERT_EQ(kept.LoadKept(path), CBitmap::kLoadOk);
            EXPECT_TRUE(PrintsAsReference(kept.Image(), reference, tolerance)) << "in a work";
            ASSERT_EQ(kept.LoadKept(path, third), CBitmap::kLoadOk);
            const QImage scaled = reference.scaled(CBitmap::CoverSize(reference.size(), reference.size() / 3),
                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            EXPECT_TRUE(PrintsAsReference(kept.Image(), scaled, 2)) << "kept at a third";
        }

        // A label's picture, reduced to one bit as its element reduces it.
        const QString label = Path(QStringLiteral("%1.labz").arg(QString::fromStdString(row.id)));
        ASSERT_TRUE(WritePictureLabel(label, { path }));
        {
            CSignData document;
            ASSERT_TRUE(document.OnOpenDocument(label));
            std::vector<CImage*> pictures;
            for (const auto& element : g_ElementList)
                if (auto* picture = DynamicDowncast<CImage>(element.get()))
                    pictures.push_back(picture);
            ASSERT_EQ(pictures.size(), 1u);
            CBitmap reduced;
            reduced.Image() = reference;
            ASSERT_TRUE(reduced.Reduce(pictures[0]->m_ditherMethod, 0));
            EXPECT_TRUE(PrintsAsReference(pictures[0]->GetBitmap().Image(), reduced.Image())) << "a label's picture";
            document.OnNewDocument();
        }

        // The stock's background, in its own colours.
        CBackground background;
        ASSERT_TRUE(background.CreateFromFile(nullptr, path, true));
        EXPECT_TRUE(PrintsAsReference(background.GetBitmap().Image(), reference, tolerance))
            << "the stock's background";

        // The label's thumbnail, as the designer's pickers and the label
        // browser read it: only a PNG file is one.
        if (!path.endsWith(QLatin1String(".png")))
            continue;
        ASSERT_TRUE(QFile::copy(path, LabelThumbnailPath(label)));
        CBitmap thumbnail;
        ASSERT_EQ(ReadLabelThumbnail(label, thumbnail), ThumbnailRead::Loaded);
        EXPECT_TRUE(PrintsAsReference(thumbnail.Image(), reference, tolerance)) << "a thumbnail";
        std::vector<tagTHUMBPICTURE> came;
        CThumbListLoader loader([&came](tagTHUMBPICTURE&& picture) { came.push_back(std::move(picture)); });
        loader.Start({ { 0, label } }, {});
        ASSERT_TRUE(ServeEventsUntil([&came] { return !came.empty(); }));
        ASSERT_EQ(came[0].result, ThumbnailRead::Loaded);
        EXPECT_TRUE(PrintsAsReference(came[0].picture, reference, tolerance)) << "the label browser's thumbnail";
    }
    EXPECT_EQ(read, made.size());
    EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
}
