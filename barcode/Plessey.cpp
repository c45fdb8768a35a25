#include "barcode/Plessey.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CPlessey, CBarcode)

void CPlessey::Serialize(CArchive& ar)
{
    CBarcode::Serialize(ar);
}
