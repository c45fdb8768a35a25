#include "barcode/GS1DMatrix.h"

#include "barcode/TwoDSymbol.h"
#include "barcode/UccEanData.h"
#include "platform/Archive.h"
#include "variables/VariableList.h"

QV_IMPLEMENT_SERIAL(CGS1DMatrix, CDataMatrix)

CGS1DMatrix::CGS1DMatrix()
{
    InitSymbology(30, QStringLiteral("(00)123456789012345678"));
    CalcModuleWidths();
    Build();
}

void CGS1DMatrix::Serialize(CArchive& ar)
{
    SerializeRecord(ar);
    if (ar.IsLoading()) {
        m_symbology = &g_SymbologyTable[30];
        Build();
    }
}

void CGS1DMatrix::SetDataSource(int sourceKind, const QString& sourceName)
{
    CDataMatrix::SetDataSource(sourceKind, sourceName);
    ShowUccEanPreview();
}

void CGS1DMatrix::LeavePrintMode()
{
    EndUccEanPrint();
    CDataMatrix::LeavePrintMode();
}

bool CGS1DMatrix::ValidateAndFormat()
{
    m_data.replace(QStringLiteral("%1"), QStringLiteral("~1"));
    // Nothing to encode stays nothing: FNC1 alone is no data.
    if (!m_data.isEmpty() && !m_data.startsWith(QStringLiteral("~1")))
        m_data.prepend(QStringLiteral("~1"));
    return true;
}

void CGS1DMatrix::RenderPrintBitmap(CBitmap& bitmap)
{
    bitmap.Free();
    // No earlier symbol and no placeholder may print in place of this one.
    if (m_data.isEmpty() || IsInvalid() || !m_bitmap.IsAllocated())
        return;
    MakeSymbolPrintPicture(m_bitmap, bitmap);
}
