#include "barcode/UpcA.h"

#include "barcode/EanUpc.h"
#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CUpcA, CBarcode)

using namespace EanUpc;

CUpcA::CUpcA()
{
    InitSymbology(kSymUpcA, QStringLiteral("01234567890"));
    GiveDigitFont(*this);
    CalcAndDeferBuild();
}

void CUpcA::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CUpcA::ValidateAndFormat()
{
    m_dataPart.clear();
    m_checkChars.clear();
    if (!SplitOffAddOn(*this))
        return false;
    if (m_encoded.size() != 11 && m_encoded.size() != 12)
        return false;
    // A given check digit is replaced by the computed one, as the printer does.
    const QString digits = m_encoded.left(11);
    if (!AllDigits(digits))
        return false;
    m_dataPart = digits;
    m_checkChars = QString::number(CheckDigit(digits));
    m_encoded = digits + m_checkChars;
    m_humanReadable = m_encoded;
    return true;
}

void CUpcA::EncodePattern()
{
    m_pattern.clear();
    AppendModules(m_pattern, {1, 1, 1});
    for (int i = 0; i < 6; ++i)
        AppendDigit(m_pattern, m_encoded[i].unicode() - u'0', false);
    AppendModules(m_pattern, {1, 1, 1, 1, 1});
    for (int i = 6; i < 12; ++i)
        AppendDigit(m_pattern, m_encoded[i].unicode() - u'0', false);
    AppendModules(m_pattern, {1, 1, 1});
    if (m_addOn)
        m_addOn->EncodePattern();
}

void CUpcA::RenderBars()
{
    CalcModuleWidths();
    const int dpi = GetPrinterDpiOrFallback();
    const int w = m_moduleWidths[kNarrowSpace];
    const int ext = Round(dpi * 16.6 / 254);
    const int shortHeight = Round(dpi * double(m_barHeight) / 254);
    const int longHeight = shortHeight + ext;
    // The first and the check digit stand in 9 modules on either side; an
    // add-on replaces the trailing ones by its own gap.
    const int margin = 9 * w;
    const int width = GetTotalWidthDots() + margin + (m_addOn ? 0 : margin);
    const std::vector<int> x = PaintRuns(*this, width, GetTotalHeightDots() + ext, m_quietZones[0] + margin,
                                         m_quietZones[2], longHeight, shortHeight,
                                         {{0, 3, true}, {3, 24, false}, {27, 5, true}, {32, 24, false}, {56, 3, true}});
    m_leftCentre = DotsToTenths(x[1] + (x[2] - x[1]) / 2);
    m_rightCentre = DotsToTenths(x[3] + (x[4] - x[3]) / 2);
    m_checkDigitEdge = DotsToTenths(m_addOn ? x[5] + margin : width);
    if (m_addOn)
        m_addOn->RenderBars(Round(longHeight * 0.86), m_moduleWidths, m_noPrint, !DefersBars());
    RotateAddOnAndBitmap();
    CalcBitmapRect();
}

void CUpcA::LayoutHumanReadable()
{
    if (!BeginLayout(*this, 10.0))
        return;
    const QString& t = m_humanReadable;
    SetRunText(*this, 0, t.left(1));
    CRect box = PlaceRun(*this, 0, 0, -13);
    int wd = SetRunText(*this, 1, t.mid(1, 5));
    box = CRect::Union(box, PlaceRun(*this, 1, m_leftCentre - wd / 2, -13));
    wd = SetRunText(*this, 2, t.mid(6, 5));
    box = CRect::Union(box, PlaceRun(*this, 2, m_rightCentre - wd / 2, -13));
    wd = SetRunText(*this, 3, t.mid(11, 1));
    box = CRect::Union(box, PlaceRun(*this, 3, m_checkDigitEdge - wd, -13));
    m_textRect = box;
    if (m_addOn)
        m_addOn->LayoutText(m_textRuns[1].GetFont());
    AnchorToOrigin(*this);
}

void CUpcA::AdjustPrintOrigin(QPoint* origin)
{
    const int w = m_moduleWidths[kNarrowSpace];
    // With an add-on the bitmap has no trailing margin to cross.
    AdjustOrigin(*this, origin, 9 * w, m_addOn ? 0 : 9 * w);
}
