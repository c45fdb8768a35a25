#include "barcode/Codabar.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCodabar, CBarcode)

void CCodabar::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
