#include "barcode/UpcE.h"

#include "barcode/EanUpc.h"
#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CUpcE, CBarcode)

using namespace EanUpc;

CUpcE::CUpcE()
{
    InitSymbology(kSymUpcE, QStringLiteral("012345"));
    GiveDigitFont(*this);
    CalcAndDeferBuild();
}

void CUpcE::Serialize(CArchive& ar) { CBarcode::Serialize(ar); }

bool CUpcE::ValidateAndFormat() { return ValidateUpcE(*this, 0); }

void CUpcE::EncodePattern() { EncodeUpcE(*this, false); }

void CUpcE::RenderBars() { m_dataCentre = RenderUpcE(*this); }

void CUpcE::LayoutHumanReadable()
{
    if (!BeginLayout(*this, 10.0))
        return;
    const QString& t = m_humanReadable;
    SetRunText(*this, 0, QStringLiteral("0"));
    CRect box = PlaceRun(*this, 0, 0, -13);
    int wd = SetRunText(*this, 1, t.left(6));
    box = CRect::Union(box, PlaceRun(*this, 1, m_dataCentre - wd / 2, -13));
    wd = SetRunText(*this, 2, t.mid(6, 1));
    box = CRect::Union(box, PlaceRun(*this, 2, LengthAlong(*this) - wd, -13));
    m_textRect = box;
    if (m_addOn)
        m_addOn->LayoutText(m_textRuns[1].GetFont());
    AnchorToOrigin(*this);
}

void CUpcE::AdjustPrintOrigin(QPoint* origin)
{
    const int w = m_moduleWidths[kNarrowSpace];
    AdjustOrigin(*this, origin, 9 * w, 7 * w);
}
