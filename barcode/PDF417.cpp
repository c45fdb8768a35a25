#include "barcode/PDF417.h"

#include <limits>

#include "barcode/TwoDSymbol.h"
#include "design/core/DesignWnd.h"
#include "model/Helpers.h"
#include "platform/Archive.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "printing/Printer.h"

QV_IMPLEMENT_SERIAL(CPDF417, CBarcode)

namespace {

// The printer's defaults; without a model, those of the designer's resolution.
void DefaultPdfRecord(qint32* record)
{
    if (g_Printer.GetDpiX() > 0) {
        g_Printer.GetPDF417Defaults(record);
        return;
    }
    const int dpi = CBarcode::GetPrinterDpiOrFallback();
    const int module = int(dpi * 0.01299 + 0.5);
    record[0] = 1;
    record[2] = 0;
    record[3] = 1;
    record[4] = 1;
    record[5] = 3;
    record[7] = int(double(module) / dpi * 100000 + 0.5);
    record[8] = 3;
}

} // namespace

CPDF417::CPDF417()
{
    m_symbology = &g_SymbologyTable[24];
    qint32 record[11] = {};
    std::copy(m_params.begin(), m_params.end(), record);
    record[8] = m_rowHeight;
    DefaultPdfRecord(record);
    std::copy(record, record + 8, m_params.begin());
    m_rowHeight = record[8];
    m_params[7] = SnapModuleWidth(m_params[7]);
    m_data = m_designValue = QStringLiteral("Brennicor");
    MarkStale();
}

bool CPDF417::GetPrintFieldParams(PrintFieldParams& params) const
{
    params.moduleSize = GetModuleWidth();
    params.rowHeight = m_rowHeight;
    params.securityLevel = GetSecurityLevel();
    params.dataColumns = GetColumns();
    params.rows = GetRows();
    params.truncated = GetMode() == 2;
    return true;
}

int CPDF417::GetModuleDots() const { return ModuleDotsOf(m_params[7], GetPrinterDpiOrFallback()); }

void CPDF417::RenderInvalidData()
{
    SetInvalid(true);
    Render2DPlaceholder(LoadResString(63165));
}

void CPDF417::Build()
{
    BeginBuild();
    CWaitCursor wait;
    ModuleGridEncoder encoder;
    encoder.size = [this](const QByteArray& data, int* width, int* rows) {
        return m_encoder.GetSymbolSize(m_params.data(), data, width, rows) != 0;
    };
    encoder.bits = [this](const QByteArray& data, unsigned char* bits) {
        return m_encoder.MakeSymbolBits(m_params.data(), data, bits) != 0;
    };
    encoder.drawn = [this](int width, int rows) {
        m_symbolWidth = width;
        m_symbolRows = rows;
    };
    const int m = GetModuleDots();
    // A damaged file can hold any row height: a product beyond what a bitmap
    // can be is refused by the grid's own size check, never wrapped around.
    const qint64 rowDots = qint64(m) * std::max(1, int(m_rowHeight));
    BuildModuleGrid(encoder, m, int(std::min<qint64>(rowDots, std::numeric_limits<int>::max())), m_noPrint ? 0xC0 : 0);
}

void CPDF417::RenderForPrinter(CView* view)
{
    RebuildOnView(*this, view, [this] { m_params[7] = SnapModuleWidth(m_params[7]); });
}

void CPDF417::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        for (qint32 v : m_params)
            ar.WriteInt32(v);
        ar.WriteInt32(m_rowHeight);
        ar.WriteInt32(m_spare1);
        ar.WriteInt32(m_spare2);
        SerializeSymbolTail(ar, *this);
        return;
    }
    for (qint32& v : m_params)
        v = ar.ReadInt32();
    m_rowHeight = ar.ReadInt32();
    m_spare1 = ar.ReadInt32();
    m_spare2 = ar.ReadInt32();
    SerializeSymbolTail(ar, *this);
    m_symbology = &g_SymbologyTable[24];
    MarkStale();
}
