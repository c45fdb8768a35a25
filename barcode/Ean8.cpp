#include "barcode/Ean8.h"

#include "barcode/EanUpc.h"
#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CEan8, CBarcode)

using namespace EanUpc;

CEan8::CEan8()
{
    InitSymbology(kSymEan8, QStringLiteral("1234567"));
    GiveDigitFont(*this);
    CalcAndDeferBuild();
}

void CEan8::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CEan8::ValidateAndFormat()
{
    m_dataPart.clear();
    m_checkChars.clear();
    if (!SplitOffAddOn(*this))
        return false;
    if ((m_encoded.size() != 7 && m_encoded.size() != 8) || !AllDigits(m_encoded))
        return false;
    // A given check digit is replaced by the computed one, as the printer does.
    const QString digits = m_encoded.left(7);
    m_dataPart = digits;
    m_checkChars = QString::number(CheckDigit(digits));
    m_encoded = digits + m_checkChars;
    m_humanReadable = m_encoded;
    return true;
}

void CEan8::EncodePattern()
{
    m_pattern.clear();
    AppendModules(m_pattern, {1, 1, 1});
    for (int i = 0; i < 4; ++i)
        AppendDigit(m_pattern, m_encoded[i].unicode() - u'0', false);
    AppendModules(m_pattern, {1, 1, 1, 1, 1});
    for (int i = 4; i < 8; ++i)
        AppendDigit(m_pattern, m_encoded[i].unicode() - u'0', false);
    AppendModules(m_pattern, {1, 1, 1});
    if (m_addOn)
        m_addOn->EncodePattern();
}

void CEan8::RenderBars()
{
    CalcModuleWidths();
    const int dpi = GetPrinterDpiOrFallback();
    const int ext = Round(dpi * 16.5 / 254);
    const int shortHeight = Round(dpi * double(m_barHeight) / 254);
    const int longHeight = shortHeight + ext;
    const std::vector<int> x = PaintRuns(*this, GetTotalWidthDots(), GetTotalHeightDots() + ext, m_quietZones[0],
                                         m_quietZones[2], longHeight, shortHeight,
                                         {{0, 3, true}, {3, 16, false}, {19, 5, true}, {24, 16, false}, {40, 3, true}});
    m_leftCentre = DotsToTenths(x[1] + (x[2] - x[1]) / 2);
    m_rightCentre = DotsToTenths(x[3] + (x[4] - x[3]) / 2);
    if (m_addOn)
        m_addOn->RenderBars(Round(longHeight * 0.86), m_moduleWidths, m_noPrint, !DefersBars());
    RotateAddOnAndBitmap();
    CalcBitmapRect();
}

void CEan8::LayoutHumanReadable()
{
    if (!BeginLayout(*this, 10.0))
        return;
    const QString& t = m_humanReadable;
    int wd = SetRunText(*this, 1, t.left(4));
    CRect box = PlaceRun(*this, 1, m_leftCentre - wd / 2, -13);
    wd = SetRunText(*this, 2, t.mid(4, 4));
    box = CRect::Union(box, PlaceRun(*this, 2, m_rightCentre - wd / 2, -13));
    m_textRect = box;
    if (m_addOn)
        m_addOn->LayoutText(m_textRuns[1].GetFont());
    AnchorToOrigin(*this);
}

void CEan8::AdjustPrintOrigin(QPoint* origin)
{
    // The bitmap begins and ends with the guard bars: only the text's overhang moves it.
    AdjustOrigin(*this, origin, 0, 0);
}
