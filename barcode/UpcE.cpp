#include "barcode/UpcE.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CUpcE, CBarcode)

void CUpcE::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
