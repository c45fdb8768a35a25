#include "barcode/Ean13.h"

#include "barcode/EanUpc.h"
#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CEan13, CBarcode)

using namespace EanUpc;

CEan13::CEan13()
{
    InitSymbology(kSymEan13, QStringLiteral("501234567890"));
    GiveDigitFont(*this);
    CalcAndDeferBuild();
}

void CEan13::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CEan13::ValidateAndFormat()
{
    m_dataPart.clear();
    m_checkChars.clear();
    if (!SplitOffAddOn(*this))
        return false;
    if (m_encoded.size() != 12 && m_encoded.size() != 13)
        return false;
    // A given check digit is replaced by the computed one, as the printer does.
    const QString digits = m_encoded.left(12);
    if (!AllDigits(digits))
        return false;
    m_dataPart = digits;
    m_checkChars = QString::number(CheckDigit(digits));
    m_encoded = digits + m_checkChars;
    m_humanReadable = m_encoded;
    return true;
}

void CEan13::EncodePattern()
{
    m_pattern.clear();
    const int parity = kEan13Parity[m_encoded[0].unicode() - u'0'];
    AppendModules(m_pattern, {1, 1, 1});
    for (int i = 1; i < 7; ++i)
        AppendDigit(m_pattern, m_encoded[i].unicode() - u'0', (parity >> (i - 1)) & 1);
    AppendModules(m_pattern, {1, 1, 1, 1, 1});
    for (int i = 7; i < 13; ++i)
        AppendDigit(m_pattern, m_encoded[i].unicode() - u'0', false);
    AppendModules(m_pattern, {1, 1, 1});
    if (m_addOn)
        m_addOn->EncodePattern();
}

void CEan13::RenderBars()
{
    CalcModuleWidths();
    const int dpi = GetPrinterDpiOrFallback();
    const int w = m_moduleWidths[kNarrowSpace];
    const int ext = Round(dpi * 16.5 / 254);
    const int shortHeight = Round(dpi * double(m_barHeight) / 254);
    const int longHeight = shortHeight + ext;
    // The leading digit stands in the 11 modules before the bars; the 7 after
    // them are the trailing margin, which an add-on replaces by its own gap.
    const int leading = 11 * w;
    const int width = GetTotalWidthDots() + leading + (m_addOn ? 0 : 7 * w);
    const std::vector<int> x = PaintRuns(*this, width, GetTotalHeightDots() + ext, m_quietZones[0] + leading,
                                         m_quietZones[2], longHeight, shortHeight,
                                         {{0, 3, true}, {3, 24, false}, {27, 5, true}, {32, 24, false}, {56, 3, true}});
    m_leftCentre = DotsToTenths(x[1] + (x[2] - x[1]) / 2);
    m_rightCentre = DotsToTenths(x[3] + (x[4] - x[3]) / 2);
    if (m_addOn)
        m_addOn->RenderBars(Round(longHeight * 0.86), m_moduleWidths, m_noPrint, !DefersBars());
    RotateAddOnAndBitmap();
    CalcBitmapRect();
}

void CEan13::LayoutHumanReadable()
{
    if (!BeginLayout(*this, 10.0))
        return;
    const QString& t = m_humanReadable;
    SetRunText(*this, 0, t.left(1));
    CRect box = PlaceRun(*this, 0, 0, -13);
    int wd = SetRunText(*this, 1, t.mid(1, 6));
    box = CRect::Union(box, PlaceRun(*this, 1, m_leftCentre - wd / 2, -13));
    wd = SetRunText(*this, 2, t.mid(7, 6));
    box = CRect::Union(box, PlaceRun(*this, 2, m_rightCentre - wd / 2, -13));
    m_textRect = box;
    if (m_addOn)
        m_addOn->LayoutText(m_textRuns[1].GetFont());
    AnchorToOrigin(*this);
}

void CEan13::AdjustPrintOrigin(QPoint* origin)
{
    const int w = m_moduleWidths[kNarrowSpace];
    // With an add-on the bitmap has no trailing margin to cross.
    AdjustOrigin(*this, origin, 11 * w, m_addOn ? 0 : 7 * w);
}
