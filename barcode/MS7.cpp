#include "barcode/MS7.h"

#include <algorithm>

#include "barcode/EanUpc.h"
#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CMS7, CBarcode)

using namespace EanUpc;

namespace {

// The style's X dimension in inches; without a style, the narrow bar's width.
double XDimension(const CBarcode& b)
{
    if (b.m_style)
        return b.m_style->xDimension;
    return double(b.m_moduleWidths[kNarrowBar]) / CBarcode::GetPrinterDpiOrFallback();
}

} // namespace

CMS7::CMS7()
{
    // The base font, not the printer's OCR-B.
    InitSymbology(kSymMS7, QStringLiteral("012345"));
    CalcAndDeferBuild();
}

void CMS7::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CMS7::ValidateAndFormat()
{
    m_dataPart.clear();
    m_checkChars.clear();
    if ((m_data.size() != 6 && m_data.size() != 7) || !AllDigits(m_data))
        return false;
    // A given check digit is replaced by the computed one.
    m_dataPart = QLatin1Char('0') + m_data.left(6);
    m_checkChars = QString::number(CheckDigit(m_dataPart));
    m_encoded = m_dataPart + m_checkChars;
    m_humanReadable = m_encoded.mid(1, 4) + QLatin1Char(' ') + m_encoded.mid(5, 3);
    return true;
}

void CMS7::EncodePattern()
{
    m_pattern.clear();
    AppendModules(m_pattern, {1, 1, 1});
    for (int i = 0; i < 4; ++i)
        AppendDigit(m_pattern, m_encoded[i].unicode() - u'0', false);
    AppendModules(m_pattern, {1, 1, 1, 1, 1});
    for (int i = 4; i < 8; ++i)
        AppendDigit(m_pattern, m_encoded[i].unicode() - u'0', false);
    AppendModules(m_pattern, {1, 1, 1});
}

void CMS7::RenderBars()
{
    CalcModuleWidths();
    const int dpi = GetPrinterDpiOrFallback();
    const int ext = Round(dpi * 16.5 / 254);
    // About 12.5 modules of margin on either side.
    const int m = Round(3180 * XDimension(*this));
    const int side = Round(dpi * m / 254.0);
    // The element's height includes the text under the bars; a height below
    // the text's still keeps one dot of bars.
    const int guard = std::max(1, int(std::floor(dpi * double(m_barHeight - RunHeight(*this, 0)) / 254 + 0.5)));
    PaintRuns(*this, GetTotalWidthDots() + 2 * side, guard, side, 0, guard, std::max(0, guard - ext),
              {{0, 3, true}, {3, 16, false}, {19, 5, true}, {24, 16, false}, {40, 3, true}});
    RotateAddOnAndBitmap();
    CalcBitmapRect();
}

void CMS7::LayoutHumanReadable()
{
    if (!BeginLayout(*this, 9.5))
        return;
    const int length = LengthAlong(*this);
    SetRunText(*this, 0, QStringLiteral("M"));
    CRect box = PlaceRun(*this, 0, 0, 0);
    const int wd = SetRunText(*this, 1, m_humanReadable);
    box = CRect::Union(box, PlaceRun(*this, 1, (length - wd) / 2, 0));
    const int ws = SetRunText(*this, 2, QStringLiteral("S"));
    box = CRect::Union(box, PlaceRun(*this, 2, length - ws, 0));
    m_textRect = box;
    AnchorToOrigin(*this);
}

void CMS7::BuildFrame()
{
    if (!m_frameBox)
        m_frameBox = std::make_unique<CBox>();
    // A thin line for the standard X dimension (below 13 thousandths of an inch).
    const int lineWidth = int(XDimension(*this) * 100000) <= 1299 ? 4 : 10;
    CRect r = CRect::Union(m_barRect, m_textRect);
    r.InflateRect(lineWidth, lineWidth, lineWidth, lineWidth);
    // The rectangle first: a new box's corners all coincide, and a box
    // measured in that state takes itself for turned.
    m_frameBox->SetNoPrint(m_noPrint);
    m_frameBox->SetRect(nullptr, r);
    m_frameBox->SetLineWidth(nullptr, lineWidth);
}
