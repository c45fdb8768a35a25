#include "barcode/DataMatrix.h"

#include <new>

#include "barcode/TwoDSymbol.h"
#include "model/Helpers.h"
#include "platform/Ansi.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"

QV_IMPLEMENT_SERIAL(CDataMatrix, CBarcode)

namespace {

void DefaultRecord(qint32* record)
{
    if (g_Printer.GetDpiX() > 0) {
        g_Printer.GetDataMatrixDefaults(record);
        return;
    }
    const int dpi = CBarcode::GetPrinterDpiOrFallback();
    const int module = int(dpi * 0.02 + 0.5);
    record[0] = 26;
    record[1] = 5;
    record[2] = 0;
    record[3] = 0;
    record[4] = int(double(module) / dpi * 100000 + 0.5);
}

} // namespace

CDataMatrix::CDataMatrix()
{
    m_symbology = &g_SymbologyTable[27];
    qint32 record[5] = {m_params[0], m_params[1], m_params[2], m_params[3], m_moduleSize};
    DefaultRecord(record);
    std::copy(record, record + 4, m_params.begin());
    m_moduleSize = SnapModuleWidth(record[4]);
    m_data = m_designValue = QStringLiteral("Brennicor");
    Build();
}

int CDataMatrix::GetQualityLevel() const
{
    switch (m_params[0]) {
    case 3:
        return 50;
    case 6:
        return 80;
    case 8:
        return 100;
    case 12:
        return 140;
    case 26:
        return 200;
    default:
        return 0;
    }
}

bool CDataMatrix::GetPrintFieldParams(PrintFieldParams& params) const
{
    params.moduleSize = m_moduleSize;
    params.eccType = GetEccKind();
    params.formatValue = GetFormat();
    params.rows = GetRows();
    params.columns = GetColumns();
    return true;
}

int CDataMatrix::GetModuleDots() const { return ModuleDotsOf(m_moduleSize, GetPrinterDpiOrFallback()); }

void CDataMatrix::RenderInvalidData()
{
    SetInvalid(true);
    Render2DPlaceholder(LoadResString(63165));
}

void CDataMatrix::Build()
{
    if (!ValidateAndFormat()) {
        RenderInvalidData();
        return;
    }
    if (!IsDrawnHere()) {
        // GS1 data need ECC 200, and a GS1 symbol prints from this bitmap.
        if (IsGs1()) {
            RenderInvalidData();
            return;
        }
        // The printer encodes the older levels itself: the element prints.
        SetInvalid(false);
        Render2DPlaceholder(FormatResString(64250, {QString::number(GetQualityLevel()).rightJustified(3, QLatin1Char('0'))}));
        return;
    }
    try {
        m_bitmap.Free();
        QString copy = m_data;
        DecodeEscapes(copy);
        const QByteArray bytes = ToAnsi(copy);
        int columns = 0, rows = 0;
        if (!m_encoder.DM_GetSymbolSize(m_params.data(), bytes, &columns, &rows, IsGs1())) {
            RenderInvalidData();
            return;
        }
        const int m = GetModuleDots();
        if (!m_bitmap.Create(m * columns, m * rows, 8))
            throw std::bad_alloc();
        SymbolGrid grid;
        grid.width = columns;
        grid.rows = rows;
        grid.bits = QByteArray(rows * grid.BytesPerRow(), '\0');
        if (!m_encoder.DM_MakeSymbolBits(m_params.data(), bytes, reinterpret_cast<unsigned char*>(grid.bits.data()),
                                         IsGs1())) {
            RenderInvalidData();
            return;
        }
        PaintModuleGrid(m_bitmap.Image(), grid, m, std::vector<int>(size_t(rows), m), m_noPrint ? 0xC0 : 0);
        SetInvalid(false);
        RotateAddOnAndBitmap();
        CalcBitmapRect();
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000, MB_OK);
        RenderInvalidData();
    }
}

void CDataMatrix::RenderForPrinter(CView* view)
{
    RebuildOnView(*this, view, [this] { m_moduleSize = SnapModuleWidth(m_moduleSize); });
}

void CDataMatrix::SerializeRecord(CArchive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        for (qint32 v : m_params)
            ar.WriteInt32(v);
        ar.WriteInt32(m_moduleSize);
        SerializeSymbolTail(ar, *this);
        return;
    }
    for (qint32& v : m_params)
        v = ar.ReadInt32();
    m_moduleSize = ar.ReadInt32();
    SerializeSymbolTail(ar, *this);
}

void CDataMatrix::Serialize(CArchive& ar)
{
    SerializeRecord(ar);
    if (ar.IsLoading()) {
        m_symbology = &g_SymbologyTable[27];
        Build();
    }
}
