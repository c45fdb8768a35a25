#include "barcode/Telepen.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CTelepen, CBarcode)

void CTelepen::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
