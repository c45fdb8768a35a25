#include "barcode/UpcA.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CUpcA, CBarcode)

void CUpcA::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
