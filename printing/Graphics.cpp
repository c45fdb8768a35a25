#include "printing/Printer.h"

#include <QPainter>

#include "app/core/Preferences.h"
#include "model/ArcText.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "model/Paper.h"
#include "model/Symbol.h"
#include "model/Text.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/GreyPicture.h"
#include "printing/GraphicPicture.h"

#include <algorithm>

namespace
{

int GraphicsNearest(double v)
{
    return int(v + 0.5);
}

// Bits of the last byte of a row that lie beyond the picture, by width mod 8.
constexpr unsigned char kPaddingMask[8] = { 0x00, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01 };

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool FixedPass(const CElement& element, int pass)
{
    return (element.GetSourceKind() == kSourceFixed) == (pass == 1);
}

} // namespace

namespace GraphicPicture
{

QImage ToMono(const QImage& image)
{
    if (image.format() == QImage::Format_Mono && image.colorCount() == 2)
        return image;
    const QImage grey = GreyPicture(image);
    QImage mono(grey.size(), QImage::Format_Mono);
    if (grey.isNull() || mono.isNull())
        return QImage();
    mono.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* out = mono.scanLine(y);
        std::fill(out, out + mono.bytesPerLine(), uchar(0));
        for (int x = 0; x < grey.width(); ++x)
            if (in[x] >= 128)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return mono;
}

bool Draw(CBitmap& picture, const CRect& r, int width, int height, const std::function<void(CDC&)>& draw)
{
    picture.Free();
    if (width <= 0 || height <= 0 || r.Width() <= 0 || r.Height() <= 0
        || qint64(width) * height > CBitmap::kMaxPixels)
        return false;
    QImage canvas(width, height, QImage::Format_RGB32);
    if (canvas.isNull())
        return false;
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        // Printer dots are black or white: nothing is smoothed into grey.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // One scale for both axes, the smaller, as an isotropic mapping takes it.
        const double scale = std::min(double(width) / r.Width(), double(height) / r.Height());
        painter.scale(scale, scale);
        painter.translate(-r.left, -r.top);
        CDC dc(&painter, true);
        draw(dc);
    }
    picture.Image() = ToMono(canvas);
    return picture.IsAllocated();
}

} // namespace GraphicPicture

// ------------------------------------------------------------------ graphics

bool CPrinter::BeginGraphic(int x, int y, int bytesPerRow, int rows)
{
    const int total = bytesPerRow * rows;
    QByteArray header;
    if (g_UseGraphicFields)
        header = "^FO" + QByteArray::number(x) + ',' + QByteArray::number(y) + "^GFA," + QByteArray::number(total)
            + ',' + QByteArray::number(total) + ',' + QByteArray::number(bytesPerRow) + ',';
    else
        header = "~DGR:IMAGE.GRF," + QByteArray::number(total) + ',' + QByteArray::number(bytesPerRow) + ',';
    return WriteBytes(header);
}

bool CPrinter::EndGraphic(int x, int y)
{
    if (g_UseGraphicFields)
        return WriteBytes("\r\n", 2);
    return WriteLine("^FO" + QByteArray::number(x) + ',' + QByteArray::number(y) + "^XGR:IMAGE.GRF,1,1^FS")
        && WriteLine("^IDR:IMAGE.GRF");
}

bool CPrinter::ClipToLabel(CBitmap& picture, QPoint& origin) const
{
    const QPoint labelTopLeft = ToLabelDots(0, 0);
    const QPoint labelSize = ToDots(g_Paper.m_current.width, g_Paper.m_current.height);
    const QRect label(labelTopLeft, QSize(labelSize.x(), labelSize.y()));
    const QRect placed(origin, QSize(picture.Width(), picture.Height()));
    const QRect cut = label.intersected(placed);
    if (cut.isEmpty())
        return false;
    if (cut != placed)
        picture.Image() = picture.Image().copy(cut.translated(-origin));
    origin = cut.topLeft();
    return picture.IsAllocated();
}

bool CPrinter::CodeGraphicRows(
    const QImage& image, CZPLCompressor& compressor, const std::function<bool(const QByteArray&)>& write)
{
    const int width = image.width();
    const int rows = image.height();
    const int bytesPerRow = (width + 7) / 8;
    // Which index is white decides whether a row's bits are inverted.
    const bool setIsWhite = image.colorCount() < 2 || qGray(image.color(1)) >= qGray(image.color(0));
    const unsigned char mask = kPaddingMask[width % 8];
    compressor.Clear();
    QByteArray hex(2 * bytesPerRow, '0');
    for (int y = 0; y < rows; ++y) {
        const uchar* bits = image.constScanLine(y);
        char* out = hex.data();
        for (int i = 0; i < bytesPerRow; ++i) {
            unsigned char byte = bits[i];
            // Padding prints white.
            if (i == bytesPerRow - 1)
                byte = setIsWhite ? (byte | mask) : (byte & ~mask);
            // A set bit in the field is a printed dot.
            if (setIsWhite)
                byte = static_cast<unsigned char>(~byte);
            out[2 * i] = kHexDigits[byte >> 4];
            out[2 * i + 1] = kHexDigits[byte & 0x0F];
        }
        if (!write(compressor.CompressRow(hex)))
            return false;
    }
    return true;
}

bool CPrinter::WriteGraphic(const CBitmap& picture, QPoint origin)
{
    if (!picture.IsAllocated() || picture.Width() <= 0 || picture.Height() <= 0)
        return true;
    const QImage image = GraphicPicture::ToMono(picture.Image());
    if (image.isNull())
        return true;
    if (!BeginGraphic(origin.x(), origin.y(), (image.width() + 7) / 8, image.height()))
        return false;
    if (!CodeGraphicRows(image, m_compressor, [this](const QByteArray& row) { return WriteBytes(row); }))
        return false;
    return EndGraphic(origin.x(), origin.y());
}

bool CPrinter::WriteElementPicture(CBitmap& picture, const CRect& r)
{
    if (!picture.IsAllocated())
        return true;
    QPoint at(r.left, r.top);
    if (GetOrientation() == 2) {
        at = QPoint(g_Paper.m_current.width - r.bottom, r.left);
        // The label prints turned: the picture turns with it, before it is cut.
        if (!picture.Rotate(9000))
            return true;
    }
    QPoint origin = ToLabelDots(at.x(), at.y());
    if (!ClipToLabel(picture, origin))
        return true;
    return WriteGraphic(picture, origin);
}

namespace
{

// The size in dots of a rectangle on the label.
QSize DotSize(const CRect& r, int dpi)
{
    return QSize(GraphicsNearest((r.right - r.left) / 254.0 * dpi), GraphicsNearest((r.bottom - r.top) / 254.0 * dpi));
}

} // namespace

bool CPrinter::PrintTextPicture(const CText& text)
{
    CRect r = text.m_fixedBox ? text.m_box : text.m_textRect;
    if (r.IsRectEmpty())
        return true;
    RotateRect(r, text.GetRotation());
    const QSize size = DotSize(r, GetDpiX());
    CRect printable;
    g_Paper.GetPrintableRect(printable);
    CBitmap picture;
    auto& element = const_cast<CText&>(text);
    if (!GraphicPicture::Draw(picture, r, size.width(), size.height(),
            [&](CDC& dc) { element.Draw(dc, printable); }))
        return true;
    return WriteElementPicture(picture, r);
}

bool CPrinter::PrintSymbol(const CSymbol& symbol, int pass, int)
{
    if (!FixedPass(symbol, pass) || symbol.m_run.m_text.isEmpty())
        return true;
    const CRect r = symbol.GetBounds();
    const QSize size = DotSize(r, GetDpiX());
    CBitmap picture;
    if (!GraphicPicture::Draw(picture, r, size.width(), size.height(),
            [&](CDC& dc) { symbol.m_run.Draw(dc, CRect(), false); }))
        return true;
    return WriteElementPicture(picture, r);
}

bool CPrinter::PrintArcText(const CArcText& arcText, int pass, int)
{
    if (!FixedPass(arcText, pass) || !arcText.GetBitmap().IsAllocated())
        return true;
    const CRect r = arcText.GetBounds();
    const QSize size = DotSize(r, GetDpiX());
    CBitmap picture;
    if (!picture.Copy(arcText.GetBitmap()) || !picture.Resize(size.width(), size.height()))
        return true;
    return WriteElementPicture(picture, r);
}

bool CPrinter::PrintImage(const CImage& image, int pass, int)
{
    // A picture whose file did not load has no bitmap: its own check keeps
    // the label from printing, and nothing is written for it here.
    if (!FixedPass(image, pass) || image.m_path.isEmpty() || !image.GetBitmap().IsAllocated())
        return true;
    const CRect r = image.GetBounds();
    const QSize size = DotSize(r, GetDpiX());
    CBitmap picture;
    if (!picture.Copy(image.GetBitmap()) || !picture.Resize(size.width(), size.height()))
        return true;
    return WriteElementPicture(picture, r);
}
