#include "barcode/TwoDSymbol.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "barcode/Barcode.h"
#include "model/Helpers.h"
#include "platform/Ansi.h"
#include "platform/Archive.h"
#include "platform/Bitmap.h"
#include "platform/MessageBox.h"
#include "printing/Printer.h"

void PaintModuleGrid(QImage& image, const SymbolGrid& grid, int moduleDots, const std::vector<int>& rowDots,
                     quint8 ink)
{
    if (image.format() != QImage::Format_Grayscale8)
        return;
    std::vector<quint8> line(size_t(grid.width) * size_t(moduleDots));
    int y = 0;
    for (int r = 0; r < grid.rows && r < int(rowDots.size()); ++r) {
        for (int c = 0; c < grid.width; ++c)
            std::fill_n(line.begin() + ptrdiff_t(c) * moduleDots, moduleDots, grid.Module(r, c) ? ink : quint8(255));
        const size_t n = std::min(line.size(), size_t(image.width()));
        for (int k = 0; k < rowDots[size_t(r)] && y < image.height(); ++k, ++y)
            std::memcpy(image.scanLine(y), line.data(), n);
    }
}

int ModuleDotsOf(int hundredThousandths, int dpi)
{
    return std::max(1, int(double(hundredThousandths) / 100000 * dpi + 0.5));
}

void MakeSymbolPrintPicture(const CBitmap& symbol, CBitmap& picture)
{
    if (!picture.Copy(symbol))
        return;
    picture.Reduce(CBitmap::kFloydSteinberg, 0);
    if (g_Printer.GetOrientation() == 2)
        picture.Rotate(9000);
}

int ReadRotation(CArchive& ar)
{
    const int rotation = ar.ReadInt32();
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
        CArchive::Fail(CArchiveException::BadValue, QStringLiteral("rotation %1").arg(rotation));
    return rotation;
}

void SerializeSymbolTail(CArchive& ar, CBarcode& symbol)
{
    if (ar.IsStoring()) {
        ar.WriteString(symbol.m_data);
        ar.WriteString(symbol.m_designValue);
        ar.WriteInt32(symbol.m_barOrigin.x());
        ar.WriteInt32(symbol.m_barOrigin.y());
        ar.WriteInt32(symbol.m_rotation);
        return;
    }
    symbol.m_data = ar.ReadString();
    symbol.m_designValue = ar.ReadString();
    const int x = ar.ReadLength();
    const int y = ar.ReadLength();
    symbol.m_barOrigin = QPoint(x, y);
    symbol.m_rotation = ReadRotation(ar);
}

void RebuildOnView(CBarcode& symbol, CView* view, const std::function<void()>& change)
{
    symbol.InvalidateBounds(view, true);
    change();
    symbol.Build();
    symbol.RecalcRects(view);
    symbol.InvalidateBounds(view, false);
}

bool CBarcode::BuildModuleGrid(const ModuleGridEncoder& encoder, int moduleDots, int rowDots, quint8 ink)
{
    try {
        m_bitmap.Free();
        QString copy = m_data;
        DecodeEscapes(copy);
        const QByteArray bytes = ToAnsi(copy);
        int width = 0, rows = 0;
        if (!encoder.size(bytes, &width, &rows)) {
            RenderInvalidData();
            return false;
        }
        const qint64 pixelsWide = qint64(moduleDots) * width;
        const qint64 pixelsHigh = qint64(rowDots) * rows;
        if (pixelsWide > std::numeric_limits<int>::max() || pixelsHigh > std::numeric_limits<int>::max()
            || !m_bitmap.Create(int(pixelsWide), int(pixelsHigh), 8))
            throw std::bad_alloc();
        SymbolGrid grid;
        grid.width = width;
        grid.rows = rows;
        grid.bits = QByteArray(rows * grid.BytesPerRow(), '\0');
        if (!encoder.bits(bytes, reinterpret_cast<unsigned char*>(grid.bits.data()))) {
            RenderInvalidData();
            return false;
        }
        PaintModuleGrid(m_bitmap.Image(), grid, moduleDots, std::vector<int>(size_t(rows), rowDots), ink);
        if (encoder.drawn)
            encoder.drawn(width, rows);
        SetInvalid(false);
        RotateAddOnAndBitmap();
        CalcBitmapRect();
        return true;
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000, MB_OK);
        RenderInvalidData();
        return false;
    }
}
