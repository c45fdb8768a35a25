#include "barcode/UpcESys1.h"

#include "barcode/EanUpc.h"
#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CUpcESys1, CBarcode)

using namespace EanUpc;

CUpcESys1::CUpcESys1()
{
    // The base font, not the printer's OCR-B.
    InitSymbology(kSymUpcESys1, QStringLiteral("012345"));
    CalcAndDeferBuild();
}

void CUpcESys1::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CUpcESys1::ValidateAndFormat() { return ValidateUpcE(*this, 1); }

void CUpcESys1::EncodePattern() { EncodeUpcE(*this, true); }

void CUpcESys1::RenderBars() { m_dataCentre = RenderUpcE(*this); }

void CUpcESys1::LayoutHumanReadable()
{
    if (!BeginLayout(*this, 9.5))
        return;
    const QString& t = m_humanReadable;
    const int wd = SetRunText(*this, 1, t.left(6));
    CRect box = PlaceRun(*this, 1, m_dataCentre - wd / 2, 0);
    // The number system and the check digit at three quarters of the
    // digits' height, all three ending on one line.
    const int h = RunHeight(*this, 1);
    m_textRuns[0].SetHeight(h * 3 / 4);
    m_textRuns[2].SetHeight(h * 3 / 4);
    SetRunText(*this, 0, QStringLiteral("1"));
    box = CRect::Union(box, PlaceRun(*this, 0, 0, h - RunHeight(*this, 0)));
    const int wc = SetRunText(*this, 2, t.mid(6, 1));
    box = CRect::Union(box, PlaceRun(*this, 2, LengthAlong(*this) - wc, h - RunHeight(*this, 2)));
    m_textRect = box;
    AnchorToOrigin(*this);
}
