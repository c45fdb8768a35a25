// A picture of a palette or of one bit a pixel, kept smaller (decoded whole,
// then scaled down to the pixels its element prints), looks as the same
// picture in RGB kept smaller. Pillow writes each palette picture (1, 2, 4
// and 8 bits, with and without transparency) and a 1-bit grey one in
// diagonal stripes, then its own RGB reading of that file; the program keeps
// both at a third and at two thirds of their sides, as a label's picture
// reads its file and as a data picture takes the picture the print pane's
// chooser read whole. Qt scales a 1-bit picture by picking pixels, without
// averaging, and a palette's by averaging and then picking the nearest of at
// most 256 colours again, both far from the RGB picture's average.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <string>
#include <vector>

#include "model/Image.h"
#include "platform/Bitmap.h"
#include "platform/PictureWork.h"
#include "tests/common/RealPictures.h"
#include "tests/common/TestSupport.h"
#include "tests/model/PictureFixture.h"

namespace keptsmaller
{
constexpr int kWidth = 61, kHeight = 43;

struct KeptRow {
    std::string id;
    // Pillow's lines that make the picture as im, colours, a palette's
    // entries, and its alpha where it has transparency.
    QStringList picture;
    // What the file's header declares.
    int depth;
    int colourType;
    bool transparency;
};

// A palette of that depth in diagonal stripes of every entry; entry 1
// transparent and entry 2 half transparent where asked.
KeptRow Palette(int depth, bool transparency)
{
    return { QStringLiteral("Palette%1%2").arg(depth).arg(transparency ? "Transparent" : "").toStdString(),
        { QStringLiteral("w, h, n = %1, %2, %3").arg(kWidth).arg(kHeight).arg(1 << depth),
            "colours = [((i * 67 + 32) % 256, (i * 151 + 64) % 256, (i * 29 + 16) % 256) for i in range(n)]",
            "im = Image.new('P', (w, h))", "im.putpalette([v for colour in colours for v in colour])",
            "im.putdata([(x * 3 + y * 5) % n for y in range(h) for x in range(w)])",
            "alpha = bytes(0 if i == 1 else 128 if i == 2 and n > 2 else 255 for i in range(n))",
            QStringLiteral("im.save('{out}', bits=%1%2)").arg(depth).arg(transparency ? ", transparency=alpha" : "") },
        depth, 3, transparency };
}

std::vector<KeptRow> Rows()
{
    std::vector<KeptRow> rows;
    for (const int depth : { 1, 2, 4, 8 })
        rows.push_back(Palette(depth, false));
    rows.push_back(Palette(2, true));
    rows.push_back(Palette(8, true));
    rows.push_back({ "Grey1",
        { QStringLiteral("w, h = %1, %2").arg(kWidth).arg(kHeight), "im = Image.new('1', (w, h))",
            "im.putdata([255 * ((x + 2 * y) % 3 == 0) for y in range(h) for x in range(w)])", "im.save('{out}')" },
        1, 0, false });
    return rows;
}

// The picture's file and Pillow's RGB reading of it, its alpha kept.
RealPictureRecipe PictureRecipe(const KeptRow& row)
{
    return PillowRecipe(QString::fromStdString(row.id) + QStringLiteral(".png"), row.picture);
}

RealPictureRecipe RgbRecipe(const KeptRow& row)
{
    return { QString::fromStdString(row.id) + QStringLiteral("-rgb.png"),
        { { PictureTool::kPillow, row.picture, QStringLiteral("png") },
            { PictureTool::kPillow,
                { QStringLiteral("Image.open('{in}').convert('%1').save('{out}')")
                        .arg(row.transparency ? "RGBA" : "RGB") } } } };
}

// The depth and colour type a PNG's header declares, and whether it has a
// transparency chunk.
struct PngShape {
    int depth = 0;
    int colourType = -1;
    bool transparency = false;
};

PngShape ShapeOf(const QByteArray& png)
{
    PngShape shape;
    for (const auto& [type, data] : PngChunks(png)) {
        if (type == "IHDR" && data.size() == 13) {
            shape.depth = uchar(data[8]);
            shape.colourType = uchar(data[9]);
        }
        shape.transparency = shape.transparency || type == "tRNS";
    }
    return shape;
}

// The fractions of its sides a picture is kept at.
const struct {
    const char* what;
    int numerator, denominator;
} kKeeps[] = { { "a third", 1, 3 }, { "two thirds", 2, 3 } };

QSize Scaled(QSize size, int numerator, int denominator)
{
    return QSize(size.width() * numerator / denominator, size.height() * numerator / denominator);
}

class PictureKeptSmallerTest : public PictureFixture
{
protected:
    // The picture a data picture element takes from the print pane's
    // chooser, which read the file whole: the file is gone by then, so the
    // element has the chooser's read or nothing. Stretched to a design
    // rectangle of that fraction of the picture's own size at the printer's
    // resolution, it keeps the pixels that rectangle prints.
    QImage ChosenAndKept(const QString& file, int numerator, int denominator)
    {
        const QString path = Path(QStringLiteral("chosen.png"));
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(file, path));
        CBitmap whole;
        EXPECT_EQ(whole.Load(path), CBitmap::kLoadOk);
        EXPECT_TRUE(QFile::remove(path));
        const CChosenPicture chosen(path, whole);
        CImage data;
        data.SetDataSource(kSourceKeyboard, QString());
        data.m_origin = QPoint(100, 100);
        const auto tenths = [this, numerator, denominator](int pixels) {
            return pixels * numerator * 254 / denominator / m_model.resolution;
        };
        data.m_designRect = CRect(100, 100, 100 + tenths(whole.Width()), 100 + tenths(whole.Height()));
        data.m_fitMode = 1;
        data.SetInputValue(path, kSourceKeyboard, QString(), 1);
        const QImage kept = data.GetBitmap().Image();
        EXPECT_LT(kept.width(), whole.Width()) << "kept smaller";
        return kept;
    }
};

TEST_F(PictureKeptSmallerTest, APaletteOrOneBitPictureKeptSmallerLooksAsItsRgbPictureKeptSmaller)
{
    for (const KeptRow& row : Rows()) {
        SCOPED_TRACE(row.id);
        const RealPictureRecipe picture = PictureRecipe(row), rgb = RgbRecipe(row);
        if (const QString missing = MissingPictureTool(picture); !missing.isEmpty())
            GTEST_SKIP() << "needs Debian's " << missing.toStdString();
        QString why;
        const QString picturePath = MakeRealPicture(picture, why);
        ASSERT_FALSE(picturePath.isEmpty()) << why.toStdString();
        const QString rgbPath = MakeRealPicture(rgb, why);
        ASSERT_FALSE(rgbPath.isEmpty()) << why.toStdString();
        const PngShape shape = ShapeOf(ReadFileBytes(picturePath)), rgbShape = ShapeOf(ReadFileBytes(rgbPath));
        ASSERT_EQ(shape.depth, row.depth);
        ASSERT_EQ(shape.colourType, row.colourType);
        ASSERT_EQ(shape.transparency, row.transparency);
        ASSERT_EQ(rgbShape.depth, 8);
        ASSERT_EQ(rgbShape.colourType, row.transparency ? 6 : 2);

        for (const auto& keep : kKeeps) {
            SCOPED_TRACE(keep.what);
            const CBitmap::KeepSize size
                = [&keep](QSize natural) { return Scaled(natural, keep.numerator, keep.denominator); };
            // As a label's picture reads its file, in the label's work.
            {
                const CPictureWork work;
                CBitmap kept, keptRgb;
                ASSERT_EQ(kept.LoadKept(picturePath, size), CBitmap::kLoadOk);
                ASSERT_EQ(keptRgb.LoadKept(rgbPath, size), CBitmap::kLoadOk);
                const QSize natural(kWidth, kHeight);
                ASSERT_TRUE(keptRgb.Image().size() == CBitmap::CoverSize(natural, size(natural)));
                EXPECT_TRUE(PrintsAsReference(kept.Image(), keptRgb.Image(), 1)) << "read kept smaller";
            }
            // As a data picture takes the chooser's read, reduced to one bit
            // by its dithering: the same pixels, the same dots.
            EXPECT_TRUE(PrintsAsReference(ChosenAndKept(picturePath, keep.numerator, keep.denominator),
                ChosenAndKept(rgbPath, keep.numerator, keep.denominator)))
                << "the chooser's read kept smaller";
        }
    }
}
} // namespace keptsmaller
