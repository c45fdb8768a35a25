#include "barcode/GS1DataBar.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CGS1DataBar, CBarcode)

void CGS1DataBar::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
