#include "barcode/MS7.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CMS7, CBarcode)

void CMS7::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
