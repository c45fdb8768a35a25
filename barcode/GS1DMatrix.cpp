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
    MarkStale();
}

void CGS1DMatrix::Serialize(CArchive& ar)
{
    SerializeRecord(ar);
    if (ar.IsLoading()) {
        m_symbology = &g_SymbologyTable[30];
        MarkStale();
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
    // "%1" is FNC1; "%%" is a "%" of the data and stays for the escape
    // decoding, so a "%" before a "1" of a field is no FNC1.
    QString data;
    const int n = int(m_data.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = m_data[i];
        if (c == QLatin1Char('%') && i + 1 < n && (m_data[i + 1] == QLatin1Char('%') || m_data[i + 1] == QLatin1Char('1'))) {
            data += m_data[i + 1] == QLatin1Char('1') ? QStringLiteral("~1") : QStringLiteral("%%");
            ++i;
        } else {
            data += c;
        }
    }
    m_data = data;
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

bool CGS1DMatrix::OwnGs1ElementString(QString* elementString, bool* parentheses) const
{
    // The encoder's input: the data with FNC1 as "~1" and its escapes
    // decoded; FNC1 written as the one character it stands for. The encoder
    // reads a "#" as FNC1 too, and takes AIs in parentheses as such.
    QString copy = m_data;
    DecodeEscapes(copy);
    *elementString = copy.replace(QLatin1String("~1"), QString(QChar(0x1D))).replace(QLatin1Char('#'), QChar(0x1D));
    *parentheses = true;
    return true;
}
