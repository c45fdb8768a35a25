#include "tests/printing/PrintJobFixture.h"

#include <QPainter>
#include <QRandomGenerator>

#include "app/core/Preferences.h"
#include "model/ArcText.h"
#include "model/Image.h"
#include "model/Symbol.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "printing/ZPLCompressor.h"
#include "tests/printing/ZplGraphicReader.h"

namespace
{

// A 1-bit picture (index 0 black, 1 white) with a pattern that has long runs,
// short runs, repeated rows and white rows, so that every code occurs.
CBitmap Pattern(int width, int height, quint32 seed = 7)
{
    CBitmap picture;
    picture.Create(width, height, 1);
    QImage& image = picture.Image();
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool ink = false;
            if (y % 9 == 4)
                ink = false; // a white row
            else if (y % 9 == 5 || y % 9 == 6)
                ink = x < width / 2; // the same row twice
            else
                ink = (x / 5 + y) % 3 == 0 || random.bounded(6) == 0;
            image.setPixel(x, y, ink ? 0u : 1u);
        }
    return picture;
}

// The picture as printed dots (0) and white (255).
QImage DotsOf(const CBitmap& picture)
{
    return ZplReader::Dots(picture.Image());
}

// The part of a decoded graphic that the picture covers; its padding must be white.
QImage Visible(const ZplReader::Graphic& g, int width)
{
    return g.image.copy(0, 0, width, g.image.height());
}

bool PaddingIsWhite(const ZplReader::Graphic& g, int width)
{
    for (int y = 0; y < g.image.height(); ++y)
        for (int x = width; x < g.image.width(); ++x)
            if (g.image.constScanLine(y)[x] != 255)
                return false;
    return true;
}

// A picture element with the given bitmap placed on r (tenths of a millimetre).
std::unique_ptr<CImage> MakePicture(const CBitmap& bitmap, const CRect& r, int sourceKind = kSourceFixed)
{
    auto image = std::make_unique<CImage>();
    image->m_path = QStringLiteral("pattern.png");
    image->m_bitmap.Copy(bitmap);
    image->m_sourceKind = sourceKind;
    image->SetBounds(r);
    return image;
}

// The element as it draws itself for the printer: the label rectangle r
// mapped onto width x height dots, black on white, nothing smoothed.
QImage ReferenceRendering(const CRect& r, int width, int height, const std::function<void(CDC&)>& draw)
{
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    const double scale = std::min(double(width) / r.Width(), double(height) / r.Height());
    painter.scale(scale, scale);
    painter.translate(-r.left, -r.top);
    CDC dc(&painter, true);
    draw(dc);
    painter.end();
    return ZplReader::Dots(canvas);
}

int Dots(int tenths, int dpi = 203)
{
    return int(tenths / 254.0 * dpi + 0.5);
}

} // namespace

TEST(ZPLCompressor, RowCodesAndRepeatLetters)
{
    struct Step {
        const char* row;
        const char* code;
    };
    // One picture's rows in order: each code depends on the rows before.
    const Step steps[] = {
        { "FF000000", "HF," },
        { "0F0F0F0F", "0F0F0F0F" },
        { "AAAAAAAF", "MAF" },
        { "8FFFFFFF", "8!" },
        { "8FFFFFFF", ":" },
        { "00000000", "," },
        { "00000000", ":" },
        { "F0000001", "FL01" },
        { "FFFFFFFF", "!" },
        { "0000000F", "M0F" },
    };
    g_ZPLCompression = 1;
    CZPLCompressor coder;
    coder.Clear();
    for (const Step& s : steps)
        EXPECT_EQ(coder.EncodeRow(s.row), QByteArray(s.code)) << s.row;
    // Nothing reaches across Clear: the first row is coded afresh.
    coder.Clear();
    EXPECT_EQ(coder.CompressRow("0000"), QByteArray(","));
    EXPECT_EQ(coder.CompressRow("0000"), QByteArray(":"));
    coder.Clear();
    EXPECT_EQ(coder.CompressRow("FF000000"), QByteArray("HF,"));

    const std::pair<int, const char*> counts[] = {
        { 1, "G" }, { 2, "H" }, { 19, "Y" }, { 20, "g" }, { 27, "gM" }, { 40, "h" },
        { 399, "yY" }, { 400, "z" }, { 419, "zY" }, { 450, "zhP" }, { 800, "zz" }, { 821, "zzgG" }, { 841, "zzhG" },
    };
    for (const auto& [n, letters] : counts)
        EXPECT_EQ(CZPLCompressor::CountLetters(n), QByteArray(letters)) << n;

    // Compression off: the row as it is.
    g_ZPLCompression = 0;
    coder.Clear();
    EXPECT_EQ(coder.CompressRow("FF000000"), QByteArray("FF000000"));
    EXPECT_EQ(coder.CompressRow("FF000000"), QByteArray("FF000000"));
    g_ZPLCompression = 1;
}

TEST_F(PrintJobTest, GraphicFormsAndPadding)
{
    // 12 dots wide, all black: the last byte's four padding bits print white.
    CBitmap black;
    ASSERT_TRUE(black.Create(12, 3, 1));
    black.Image().fill(0);
    struct Case {
        int graphicFields, compression;
        QByteArray expected;
    };
    const Case cases[] = {
        { 1, 0, "^FO5,7^GFA,6,6,2,FFF0FFF0FFF0\r\n" },
        { 1, 1, "^FO5,7^GFA,6,6,2,IF0::\r\n" },
        { 0, 0, "~DGR:IMAGE.GRF,6,2,FFF0FFF0FFF0^FO5,7^XGR:IMAGE.GRF,1,1^FS\r\n^IDR:IMAGE.GRF\r\n" },
        { 0, 1, "~DGR:IMAGE.GRF,6,2,IF0::^FO5,7^XGR:IMAGE.GRF,1,1^FS\r\n^IDR:IMAGE.GRF\r\n" },
    };
    for (const Case& c : cases) {
        g_UseGraphicFields = c.graphicFields;
        g_ZPLCompression = c.compression;
        EXPECT_EQ(Capture([&] { return g_Printer.WriteGraphic(black, QPoint(5, 7)); }), c.expected);
    }
    // Padding bits that a picture holds as ink print white all the same.
    CBitmap inverted;
    ASSERT_TRUE(inverted.Create(12, 1, 1));
    inverted.Image().setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    inverted.Image().fill(1);
    g_UseGraphicFields = 1;
    g_ZPLCompression = 0;
    EXPECT_EQ(Capture([&] { return g_Printer.WriteGraphic(inverted, QPoint(0, 0)); }), "^FO0,0^GFA,2,2,2,FFF0\r\n");
    // An empty picture writes nothing.
    EXPECT_EQ(Capture([&] { return g_Printer.WriteGraphic(CBitmap(), QPoint(0, 0)); }), "");
}

TEST_F(PrintJobTest, BothFormsWithAndWithoutCompressionGiveOnePicture)
{
    g_Paper.m_current.leftMargin = 0;
    const CBitmap pattern = Pattern(157, 61);
    // 157 x 61 dots at 203 dpi.
    const CRect r(100, 200, 100 + 196, 200 + 76);
    ASSERT_EQ(Dots(r.Width()), 157);
    ASSERT_EQ(Dots(r.Height()), 61);
    auto picture = MakePicture(pattern, r);
    QByteArray plainRows;
    for (int fields = 0; fields <= 1; ++fields)
        for (int compression = 0; compression <= 1; ++compression) {
            g_UseGraphicFields = fields;
            g_ZPLCompression = compression;
            const QByteArray out = Capture([&] { return g_Printer.PrintImage(*picture, 1, 0); });
            const auto graphics = ZplReader::ReadGraphics(out);
            ASSERT_EQ(graphics.size(), 1u) << out.left(80).constData();
            const auto& g = graphics[0];
            ASSERT_FALSE(g.image.isNull());
            EXPECT_EQ(g.graphicField, fields == 1);
            EXPECT_EQ(g.at, QPoint(Dots(100), Dots(200)));
            EXPECT_EQ(g.bytesPerRow, 20);
            EXPECT_EQ(g.rows, 61);
            EXPECT_EQ(Visible(g, 157), DotsOf(pattern)) << "fields " << fields << " compression " << compression;
            EXPECT_TRUE(PaddingIsWhite(g, 157));
            if (compression == 0) {
                // Plain rows of exactly two digits per byte.
                EXPECT_EQ(g.rowData.size(), 61 * 2 * 20);
                plainRows = g.rowData;
            } else {
                EXPECT_LT(g.rowData.size(), plainRows.size());
                EXPECT_TRUE(g.rowData.contains(':') && g.rowData.contains(','));
            }
        }
    // A picture from a data source prints with the variable part only.
    auto sourced = MakePicture(pattern, r, kSourceKeyboard);
    EXPECT_EQ(Capture([&] { return g_Printer.PrintImage(*sourced, 1, 0); }), "");
    EXPECT_NE(Capture([&] { return g_Printer.PrintImage(*sourced, 2, 0); }), "");
    EXPECT_EQ(Capture([&] { return g_Printer.PrintImage(*picture, 2, 0); }), "");
}

// The same pixels print the same dots whatever the file's format: a PNG of
// 256 colours, a true-colour PNG, a GIF, a BMP of 256 colours and Targa
// pictures in colour and colour-mapped (read by the reader program), all
// written by other programs. With the plain threshold each pixel prints
// where its grey (qGray) is below the middle.
TEST_F(PrintJobTest, OnePictureInEveryFormatPrintsTheSameDots)
{
    g_UseGraphicFields = 1;
    g_Paper.m_current.leftMargin = 0;
    const QString folder = TestDataPath(QStringLiteral("pictures/grey/"));
    const QImage pixels = QImage(folder + QStringLiteral("truecolour.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(pixels.size(), QSize(48, 32));
    QImage expected(pixels.size(), QImage::Format_Grayscale8);
    int printed = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const bool dot = qGray(pixels.pixel(x, y)) < 128;
            expected.scanLine(y)[x] = dot ? 0 : 255;
            printed += dot;
        }
    ASSERT_GT(printed, 300);
    ASSERT_LT(printed, 48 * 32 - 300);
    // 48 x 32 dots at 203 dpi.
    const CRect r(100, 200, 100 + 60, 200 + 40);
    ASSERT_EQ(Dots(r.Width()), 48);
    ASSERT_EQ(Dots(r.Height()), 32);
    for (const char* name :
        { "indexed.png", "truecolour.png", "picture.gif", "picture.bmp", "picture.tga", "mapped.tga" }) {
        SCOPED_TRACE(name);
        CImage raw;
        ASSERT_TRUE(raw.LoadFromFile(nullptr, folder + QLatin1String(name), CImage::kDitherNone, true));
        ASSERT_EQ(raw.GetBitmap().Image().convertToFormat(QImage::Format_RGB32), pixels) << "the same pixels";
        CImage picture;
        ASSERT_TRUE(picture.LoadFromFile(nullptr, folder + QLatin1String(name), CImage::kDitherNone, false));
        picture.SetBounds(r);
        const auto graphics = ZplReader::ReadGraphics(Capture([&] { return g_Printer.PrintImage(picture, 1, 0); }));
        ASSERT_EQ(graphics.size(), 1u);
        EXPECT_EQ(Visible(graphics[0], 48), expected);
    }
}

TEST_F(PrintJobTest, PicturesAreCutToTheLabel)
{
    g_UseGraphicFields = 1;
    const CBitmap pattern = Pattern(160, 80, 11);
    const QPoint label = g_Printer.ToLabelDots(0, 0);
    ASSERT_EQ(label, QPoint(8, 0)) << "the stock's 1 mm left margin";

    // Left of the label: cut, and the field starts at the label's left edge.
    auto left = MakePicture(pattern, CRect(-50, 100, 150, 200));
    const QPoint placed = g_Printer.ToLabelDots(-50, 100);
    const int cut = label.x() - placed.x();
    ASSERT_GT(cut, 0);
    auto graphics = ZplReader::ReadGraphics(Capture([&] { return g_Printer.PrintImage(*left, 1, 0); }));
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0].at, QPoint(label.x(), placed.y()));
    EXPECT_EQ(Visible(graphics[0], 160 - cut), DotsOf(pattern).copy(cut, 0, 160 - cut, 80));
    EXPECT_TRUE(PaddingIsWhite(graphics[0], 160 - cut));

    // Beyond the label's right and bottom edges (100 mm by 80 mm).
    auto corner = MakePicture(pattern, CRect(900, 750, 1100, 850));
    graphics = ZplReader::ReadGraphics(Capture([&] { return g_Printer.PrintImage(*corner, 1, 0); }));
    ASSERT_EQ(graphics.size(), 1u);
    const QPoint at = g_Printer.ToLabelDots(900, 750);
    const QPoint end = g_Printer.ToLabelDots(1000, 800);
    EXPECT_EQ(graphics[0].at, at);
    EXPECT_EQ(graphics[0].rows, end.y() - at.y());
    EXPECT_EQ(Visible(graphics[0], end.x() - at.x()), DotsOf(pattern).copy(0, 0, end.x() - at.x(), end.y() - at.y()));

    // Wholly outside: nothing is written, and no empty graphic either.
    auto outside = MakePicture(pattern, CRect(1200, 100, 1400, 200));
    EXPECT_EQ(Capture([&] { return g_Printer.PrintImage(*outside, 1, 0); }), "");
    // A picture whose file did not load, and one without a path.
    auto unloaded = MakePicture(CBitmap(), CRect(0, 0, 200, 100));
    EXPECT_EQ(Capture([&] { return g_Printer.PrintImage(*unloaded, 1, 0); }), "");
    auto pathless = MakePicture(pattern, CRect(0, 0, 200, 100));
    pathless->m_path.clear();
    EXPECT_EQ(Capture([&] { return g_Printer.PrintImage(*pathless, 1, 0); }), "");
}

TEST_F(PrintJobTest, TurnedLabelTurnsThePictureBeforeItIsCut)
{
    g_UseGraphicFields = 1;
    g_Paper.m_current.leftMargin = 0;
    g_Printer.SetOrientation(2);
    const CBitmap pattern = Pattern(160, 80, 3);
    // Its bottom lies 50 tenths beyond the label's width W = 1000: turned, that
    // is the part left of the label's left edge.
    auto picture = MakePicture(pattern, CRect(100, 950, 300, 1050));
    const auto graphics = ZplReader::ReadGraphics(Capture([&] { return g_Printer.PrintImage(*picture, 1, 0); }));
    ASSERT_EQ(graphics.size(), 1u);
    const QImage turned = DotsOf(pattern).transformed(QTransform().rotate(90));
    const int cut = -g_Printer.ToLabelDots(1000 - 1050, 100).x();
    ASSERT_GT(cut, 0);
    EXPECT_EQ(graphics[0].at, QPoint(0, Dots(100)));
    EXPECT_EQ(graphics[0].rows, 160);
    EXPECT_EQ(Visible(graphics[0], 80 - cut), turned.copy(cut, 0, 80 - cut, 160));
}

TEST_F(PrintJobTest, ElementsPrintAsTheyDrawThemselves)
{
    g_UseGraphicFields = 0;
    g_Paper.m_current.leftMargin = 0;
    g_TextLogFont.lfFaceName = QStringLiteral("Liberation Sans");
    g_TextLogFont.lfHeight = 60;

    // Arc text: its own rendering at one pixel per dot, placed at its square.
    CArcText arc;
    arc.m_centre = QPoint(400, 400);
    arc.m_radius = 200;
    arc.m_font.SetHeight(60, true);
    arc.m_designText = QStringLiteral("Quorvane arc text");
    arc.ApplyProperties();
    ASSERT_TRUE(arc.GetBitmap().IsAllocated());
    const CRect ar = arc.GetBounds();
    ASSERT_EQ(QSize(Dots(ar.Width()), Dots(ar.Height())), arc.GetBitmap().Image().size());
    auto graphics = ZplReader::ReadGraphics(Capture([&] { return g_Printer.PrintArcText(arc, 1, 0); }));
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0].at, g_Printer.ToLabelDots(ar.left, ar.top));
    const QImage arcDots = DotsOf(arc.GetBitmap());
    EXPECT_EQ(Visible(graphics[0], arcDots.width()), arcDots);

    // A symbol: its one run drawn into its bounds.
    CSymbol symbol;
    symbol.m_run.m_x = 200;
    symbol.m_run.m_y = 100;
    symbol.SetCharacter(QChar('Q'));
    const CRect sr = symbol.GetBounds();
    ASSERT_FALSE(sr.IsRectEmpty());
    const QImage symbolDots = ReferenceRendering(
        sr, Dots(sr.Width()), Dots(sr.Height()), [&](CDC& dc) { symbol.m_run.Draw(dc, CRect(), false); });
    graphics = ZplReader::ReadGraphics(Capture([&] { return g_Printer.PrintSymbol(symbol, 1, 0); }));
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0].at, g_Printer.ToLabelDots(sr.left, sr.top));
    EXPECT_EQ(Visible(graphics[0], symbolDots.width()), symbolDots);
    symbol.m_run.m_text.clear();
    EXPECT_EQ(Capture([&] { return g_Printer.PrintSymbol(symbol, 1, 0); }), "");

    // A text in a Windows font, turned: a picture of its turned rectangle.
    auto text = std::make_unique<CText>();
    text->m_origin = QPoint(300, 300);
    text->SetText(nullptr, QStringLiteral("Windows font\nsecond line"));
    ASSERT_FALSE(text->m_font.IsPrinterFont());
    CRect tr = text->m_textRect;
    const QImage textDots = ReferenceRendering(
        tr, Dots(tr.Width()), Dots(tr.Height()), [&](CDC& dc) { text->Draw(dc, CRect(0, 0, 1000, 800)); });
    graphics = ZplReader::ReadGraphics(Capture([&] { return g_Printer.PrintText(*text, 1, 0); }));
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0].at, g_Printer.ToLabelDots(tr.left, tr.top));
    EXPECT_EQ(Visible(graphics[0], textDots.width()), textDots);
    int ink = 0;
    for (int y = 0; y < textDots.height(); ++y)
        for (int x = 0; x < textDots.width(); ++x)
            ink += textDots.constScanLine(y)[x] == 0;
    EXPECT_GT(ink, 200) << "the text is drawn";
    EXPECT_EQ(Capture([&] { return g_Printer.PrintText(*text, 2, 0); }), "");

    // The whole picture element dot for dot, and on a turned label turned.
    const CBitmap pattern = Pattern(80, 40, 5);
    auto picture = MakePicture(pattern, CRect(500, 100, 600, 150));
    ASSERT_EQ(QSize(Dots(100), Dots(50)), QSize(80, 40));
    g_Printer.SetOrientation(2);
    graphics = ZplReader::ReadGraphics(Capture([&] { return g_Printer.PrintImage(*picture, 1, 0); }));
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0].at, g_Printer.ToLabelDots(1000 - 150, 500));
    CBitmap resized;
    resized.Copy(pattern);
    resized.Resize(80, 40);
    const QImage turned = DotsOf(resized).transformed(QTransform().rotate(90));
    EXPECT_EQ(Visible(graphics[0], turned.width()), turned);
}
