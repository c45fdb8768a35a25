#include "barcode/UpcESys1.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CUpcESys1, CBarcode)

void CUpcESys1::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
