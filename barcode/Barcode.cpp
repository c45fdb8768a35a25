#include "barcode/Barcode.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CBarcode, CElement)

void CBarcode::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
}
