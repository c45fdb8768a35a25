#include "barcode/PDF417.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CPDF417, CBarcode)

void CPDF417::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
