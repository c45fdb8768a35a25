#include "barcode/Msi.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CMsi, CBarcode)

void CMsi::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
